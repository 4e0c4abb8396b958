/*
 * Settles the interface language and applies it, then signals the session. The code comes from
 * start parameters and the configuration, is normalised, and is applied to the connection's time
 * names, the program's translations and Qt's own texts. The help base address is built from the
 * help mode, the home page and the language, and is stored both in `helpBase` and in
 * AppConfig.HelpURL. F1 is caught by one application-wide filter. The filter walks from the
 * focused widget up through its parents to a help keyword and opens that keyword under
 * AppConfig.HelpURL, so SetupHelp must have run for F1 to reach a page.
 */
#include "core/karvex_mainsys_language.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys_records.h"
#include "core/karvex_mainsys_routines.h"
#include "core/Session.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/Translation.h"
#include "platform/ui/Interaction.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTranslator>
#include <QWidget>

namespace {

// Dynamic property names: the first holds a widget's keyword string, the second holds on a window
// the QTabWidget whose shown page decides its help.
constexpr const char* HelpKeywordProperty = "karvexHelpKeyword";
constexpr const char* HelpPagesProperty = "karvexHelpPages";
// The base address already ends in "/html/", so a keyword "html/start.htm" under base
// ".../help/de/html/" becomes ".../help/de/html/start.htm".
constexpr const char* HelpKeywordPrefix = "html/";
constexpr const char* CompiledHelpFile = "Karvex-Tool.chm";

// Kept between calls and passed back as `current`, so an unknown help mode keeps the previous
// address; before any call it is empty.
QString helpBase;  // the help database's base address

// One translator, created once and owned by the application, so removing it always removes the
// language installed last.
QTranslator* qtTranslator()
{
    static QTranslator* translator = nullptr;
    if (!translator)
        translator = new QTranslator(qApp);
    return translator;
}

// Qt's own texts (buttons of message boxes, file dialogs) in the language of the program.
void loadQtTranslation(const QString& code)
{
    // The start-up sets the language twice; each change tells every widget of the program.
    static QString installed;
    QTranslator* translator = qtTranslator();
    // Asking for the language already installed does nothing.
    if (!installed.isEmpty() && installed == code)
        return;
    // The old translator is removed before loading, so a failed load leaves Qt's untranslated
    // texts rather than the previous language.
    installed.clear();
    QCoreApplication::removeTranslator(translator);
    if (translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = code;
    }
}

// Sets the connection's lc_time_names from the code, for example "de" gives "de_DE"; only for "de"
// is the character set then set to utf8mb4.
void setTimeNames(const QString& code)
{
    platform::Query timeNames(&DataModul->ZConnection);
    timeNames.sql().add(QStringLiteral("SET lc_time_names = :lcTimeNames"));
    timeNames.paramByName(QStringLiteral("lcTimeNames")).setAsString(TimeNamesForLanguage(code));
    timeNames.execSql();
    if (code == QLatin1String("de")) {
        timeNames.sql().clear();
        timeNames.sql().add(QStringLiteral("SET NAMES utf8mb4"));
        timeNames.execSql();
    }
}

class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, this filter sees every widget's key presses. F1 is consumed,
    // so the widget itself never receives it. Help starts from the focus widget, or from the
    // watched one when nothing has focus, and all other events pass on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1
            && watched->isWidgetType()) {
            ShowContextHelp(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(watched));
            return true;
        }
        return false;
    }
};

}  // namespace

QString UsableLanguageCode(const QString& code)
{
    static const QRegularExpression twoLetters(QStringLiteral("^[a-z]{2}$"));
    // The match is exact, so "EN", "deu" and "" all give "de".
    return twoLetters.match(code).hasMatch() ? code : QStringLiteral("de");
}

QString TimeNamesForLanguage(const QString& code)
{
    if (code == QLatin1String("en"))
        return QStringLiteral("en_US");
    // "fr" gives "fr_FR", and mixed case like "Fr" gives the same.
    return code.toLower() + u'_' + code.toUpper();
}

void SetupLanguage()
{
    const QString langFolder = platform::programFolder() + QStringLiteral("lang");
    HidePath(langFolder);
    // Start parameters override the configured language, and the last matching one wins.
    for (const QString& parameter : StartParameters) {
        if (parameter == QLatin1String("lang=en"))
            AppConfig.Language = QStringLiteral("en");
        else if (parameter == QLatin1String("lang=de"))
            AppConfig.Language = QStringLiteral("de");
    }
    // Normalised before use, so every later step sees a two-letter lower-case code.
    AppConfig.Language = UsableLanguageCode(AppConfig.Language);
    const QString code = AppConfig.Language;
    if (DataModul && DataModul->connected())
        RunGuarded([&code] { setTimeNames(code); });
    platform::Translation::loadLanguage(langFolder, code);
    loadQtTranslation(code);
    Q_EMIT session().languageChanged();
}

QString HelpBaseAddress(const QString& helpMode, const QString& homepage, const QString& code,
                        const QString& programFolder, const QString& current)
{
    // The program folder is joined without a separator, so it must already end in one.
    const auto offline = [&programFolder](const QString& pages) {
        return QStringLiteral("file://") + programFolder + QStringLiteral("help/") + pages + QStringLiteral("/html/");
    };
    // Only German and English pages are shipped; any other code falls back to English.
    const QString shipped = code == QLatin1String("de") || code == QLatin1String("en") ? code : QStringLiteral("en");
    // Offline mode uses the code as given, with no fallback to a shipped language.
    if (helpMode == QLatin1String("offline"))
        return offline(code);
    if (helpMode != QLatin1String("online") && !helpMode.isEmpty())
        return current;
    // Without a web address the pages shipped in the program folder are the help.
    if (homepage.isEmpty())
        return offline(shipped);
    return homepage + QStringLiteral("/help/") + (helpMode.isEmpty() ? code : shipped) + QStringLiteral("/html/");
}

void SetupHelp()
{
    static HelpKeyFilter* filter = nullptr;
    // The filter is installed only once, however often the help is set up.
    if (!filter) {
        filter = new HelpKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
    const QString programFolder = platform::programFolder();
    const QString code = AppConfig.Language;
    // The offline folder of the language is created so the file address points at an existing
    // folder.
    if (AppConfig.HelpMode == QLatin1String("offline"))
        platform::forceDirectories(programFolder + QStringLiteral("help/") + code + QStringLiteral("/html"));
    helpBase = HelpBaseAddress(AppConfig.HelpMode, AppConfig.Homepage, code, programFolder, helpBase);
    AppConfig.HelpURL = helpBase;
    Q_EMIT session().helpChanged();
}

bool HasCompiledHelp()
{
    return platform::fileExists(platform::programFolder() + QStringLiteral("help/") + QLatin1String(CompiledHelpFile));
}

bool HasQuickStartDocuments()
{
    return !platform::findFiles(platform::programFolder() + QStringLiteral("help"), QStringLiteral("*.rtf")).isEmpty();
}

void SetHelpKeyword(QWidget* widget, const QString& keyword)
{
    widget->setProperty(HelpKeywordProperty, keyword);
}

void SetHelpPages(QWidget* window, QTabWidget* pages)
{
    window->setProperty(HelpPagesProperty, QVariant::fromValue<QObject*>(pages));
}

// At each level from the widget upward, a window's shown page keyword comes before the window's
// own keyword. A control inside a page reaches the page first and gets that page's keyword. A null
// widget or a chain without keywords gives an empty string.
QString HelpKeywordOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // Reached from outside its pages (a page's control finds the page's keyword first).
        if (const auto* pages = qobject_cast<const QTabWidget*>(w->property(HelpPagesProperty).value<QObject*>())) {
            const int shown = pages->currentIndex();
            // A tab widget without tabs reports -1; a hidden tab is passed over.
            if (shown >= 0 && pages->isTabVisible(shown)) {
                const QString page = pages->widget(shown)->property(HelpKeywordProperty).toString();
                if (!page.isEmpty())
                    return page;
            }
        }
        const QString keyword = w->property(HelpKeywordProperty).toString();
        if (!keyword.isEmpty())
            return keyword;
    }
    return {};
}

QString HelpAddressFor(const QString& keyword)
{
    QString page = keyword;
    if (page.startsWith(QLatin1String(HelpKeywordPrefix)))
        page = page.mid(int(qstrlen(HelpKeywordPrefix)));
    return AppConfig.HelpURL + page;
}

void ShowContextHelp(const QWidget* focused)
{
    // Without a focus widget the walk starts at the active window; no keyword means no help opens.
    const QWidget* start = focused ? focused : QApplication::activeWindow();
    const QString keyword = HelpKeywordOf(start);
    if (keyword.isEmpty())
        return;
    const QString address = HelpAddressFor(keyword);
    // A file address is opened as a local path after dropping its seven-character scheme. Anything
    // else goes through OpenWebAddress, which refuses schemes other than http and https.
    if (address.startsWith(QLatin1String("file://")))
        platform::interaction().openDocumentOrSay(address.mid(7));
    else
        OpenWebAddress(address);
}

void OpenCompiledHelp()
{
    const QString helpFile = platform::programFolder() + QStringLiteral("help/") + QLatin1String(CompiledHelpFile);
    // From a local folder the file opens in place; when it is missing, nothing happens.
    if (!IsNetworkPath(platform::programFolder())) {
        if (platform::fileExists(helpFile))
            platform::interaction().openDocumentOrSay(helpFile);
        return;
    }
    const QString appName = ProgramNameFromFile(QCoreApplication::applicationFilePath());
    const QString localFolder = platform::localAppDataFolder() + appName + QStringLiteral("/help");
    platform::forceDirectories(localFolder);
    const QString localCopy = localFolder + u'/' + QLatin1String(CompiledHelpFile);
    // On a network share the copy in the local application data folder is refreshed when it is
    // missing or older than the source. Whatever copy exists is then opened, even if the source
    // has gone.
    if (platform::fileExists(helpFile)) {
        const QDateTime source = platform::fileModifiedUtc(helpFile);
        const QDateTime copy = platform::fileModifiedUtc(localCopy);
        if (!platform::fileExists(localCopy) || source > copy)
            platform::copyFile(helpFile, localCopy);
    }
    if (platform::fileExists(localCopy))
        platform::interaction().openDocumentOrSay(localCopy);
}

bool OpenWebAddress(const QString& address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // An invalid address or any other scheme returns false without opening anything.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return platform::interaction().openDocumentOrSay(address);
}
