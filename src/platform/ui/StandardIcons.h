#pragma once

#include <QIcon>
#include <QStyle>

namespace platform {

// The application style's standard icon of that kind, made once and shared: each new QIcon from the
// style decodes every size of its built-in pictures again. Its pictures are made on first use
// (platform/ui/DeferredIcon.h). The dialog buttons' kinds (OK, Cancel, Apply, ...), the arrows and
// the message kinds (information, warning, error, question) show Qt's own pictures whatever the
// desktop's icon theme: the ones the style shows where the theme has none (for the message kinds
// the style's own drawn pictures). So a message kind has one picture in every message box and
// wherever else it stands. They are painted legibly on the palette of the moment
// (platform/ui/Legibility.h).
QIcon standardIcon(QStyle::StandardPixmap kind);

} // namespace platform
