#pragma once

#include "platform/text/ResourceString.h"

// Texts the ui layer shows (English in lang/platform.en.po).
namespace platform {

inline constexpr ResourceString rsinvalidcolortext{"platform_ui", "rsinvalidcolortext",
                                                   "\"%1\" ist kein gültiger Farbwert"};
inline constexpr ResourceString rsnavfirst{"platform_ui", "rsnavfirst", "Erster Datensatz"};
inline constexpr ResourceString rsnavprior{"platform_ui", "rsnavprior", "Vorheriger Datensatz"};
inline constexpr ResourceString rsnavnext{"platform_ui", "rsnavnext", "Nächster Datensatz"};
inline constexpr ResourceString rsnavlast{"platform_ui", "rsnavlast", "Letzter Datensatz"};

}  // namespace platform
