#pragma once

#include "core/karvex_mainsys.h"

#include <QString>

#include <initializer_list>
#include <vector>

namespace platform {
struct ResourceString;
}

// A right of the current user: granted when its value is 1.
using UserRight = int TUser::*;

// A right as the user manager lists it on its rights pages and stores it.
struct UserRightEntry {
    UserRight member;
    const char* userColumn;   // column of "users"
    const char* groupColumn;  // column of "groups"
    const platform::ResourceString* text;
    int page;       // 0 "Admin", 1 "Module", 2 "Stammdaten"
    int viewRight;  // for an edit right: the index of its view right; -1 otherwise
};
// In the order the rights pages show them.
const std::vector<UserRightEntry>& UserRights();
// The captions of the rights pages, by UserRightEntry::page.
QString UserRightPageText(int page);

// The right as the user manager shows it, in the user's language: "Module > Reparaturen > bearbeiten".
QString UserRightShownName(UserRight right);
// The same in quotes, as the messages name a right: "„Admin > Formular Designer“".
QString UserRightQuoted(UserRight right);

// The refusal of a command for a missing right: the no-right line ("Sie haben keine Berechtigung für
// diese Funktion"), the rights that would allow it, and where they are granted.
QString NoRightMessage(std::initializer_list<UserRight> rights, bool expertMayToo = false);
// The same for a command of the super administrator: names his password and where it is kept.
QString NoSuperAdminMessage();

std::vector<const platform::ResourceString*> userrights_ResourceStrings();
