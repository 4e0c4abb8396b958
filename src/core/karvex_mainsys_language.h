#pragma once

#include <QString>

class QTabWidget;
class QWidget;

// Language of the user interface and of the connection, translations, and the help base.

// Start parameters, AppConfig.Language, the connection's time names, the translations of the
// program's modules (lang/*.<code>.po) and Qt's own dialog texts; the session signals the change.
void SetupLanguage();
// The help base address by help mode and language; the session signals the change.
void SetupHelp();
// The help files beside the program: the compiled help, and the quick-start documents (help/*.rtf).
bool HasCompiledHelp();
bool HasQuickStartDocuments();

// "de" unless the code is two lower-case letters.
QString UsableLanguageCode(const QString& code);
// The connection's lc_time_names for a code: en_US for "en", else xx_XX.
QString TimeNamesForLanguage(const QString& code);
// The help base address for a mode, home page and code; `current` when the mode is unknown.
QString HelpBaseAddress(const QString& helpMode, const QString& homepage, const QString& code,
                        const QString& programFolder, const QString& current);

// F1 help: a window or page carries a keyword "html/" and a page name.
void SetHelpKeyword(QWidget* widget, const QString& keyword);
// A window whose pages carry their own keywords: from its controls outside the pages (side bar,
// tool bar, menu) and from the window itself, help is the page shown, when it has a keyword.
void SetHelpPages(QWidget* window, QTabWidget* pages);
QString HelpKeywordOf(const QWidget* widget);  // the widget's or the nearest parent's
// The address F1 opens for a keyword under the current base address.
QString HelpAddressFor(const QString& keyword);
void ShowContextHelp(const QWidget* focused);
// Opens the compiled help file (a local copy when the program folder is on a network share).
void OpenCompiledHelp();
// Opens only http and https addresses; true when it was handed to the desktop.
bool OpenWebAddress(const QString& address);
