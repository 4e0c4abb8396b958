#pragma once

#include <QString>
#include <QStringList>

// The language codes of the translation files "Karvex-Tool.<code>.po" in the folder, in the order
// of the file list. A name gives its code only when a second "." follows the first one and the two
// characters after the first "." are lower-case letters; each code once.
QStringList LanguageCodesInFolder(const QString& folder);

// The codes of the program folder's "lang/".
QStringList ProgramLanguageCodes();

// Every language the program speaks: "de", its source language (which has no translation file),
// then the codes of the program folder's "lang/".
QStringList ProgramLanguages();

// The language's own name ("Deutsch", "English", "Français"); the code itself for one unknown.
QString LanguageName(const QString& code);
