/*
 * X-macro list of the site dialog's texts. Each X(name, text) entry becomes an inline
 * ResourceString in LocationEditTexts under the group "locationedit", and
 * locationedit_ResourceStrings expands the same list into pointers. The 255 in rsstandortzulang
 * matches TLocationEditForm::NameLength.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the site dialog.
#define LOCATIONEDIT_STRINGS(X) \
    X(rsflocationedit, "Standort bearbeiten") \
    X(rsflocationneu, "Standort erstellen") \
    X(rscancel, "Abbrechen") \
    X(rslocation, "Standort") \
    X(rsemail, "Mail Adresse") \
    X(rsmailaddr, "Mail Adressen") \
    X(rspleaseinsertvalidmailadress, "Bitte geben Sie eine gültige email Adresse ein") \
    X(rsderstandortdarfnichtleersein, "Der Standort darf nicht leer sein") \
    X(rsstandortexistiertbereits, "Standort existiert bereits") \
    X(rsstandortzulang, "Der Standort darf höchstens 255 Zeichen lang sein") \

namespace LocationEditTexts {
// #name makes the identifier its own key, so rscancel is stored under the key "rscancel".
#define LOCATIONEDIT_DECLARE(name, text) inline constexpr platform::ResourceString name{"locationedit", #name, text};
LOCATIONEDIT_STRINGS(LOCATIONEDIT_DECLARE)
#undef LOCATIONEDIT_DECLARE
}  // namespace LocationEditTexts

std::vector<const platform::ResourceString*> locationedit_ResourceStrings();
