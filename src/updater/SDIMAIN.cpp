/*
 * Checks the update server named in the tool's settings and fetches what is new for the caller's
 * program version. Creating the window reads the command line and, in mode "update", calls
 * DownloadFiles, which a click on the search button also does. DownloadFiles takes the update
 * lock, loads the verification key and places the signed description "update.cfg" through
 * DownloadURLToFile, which keeps the parsed manifest. UpdateExecute then lists newer program files
 * and missing extras, fetches each one through Attempt and FetchListedFile, and logs them in
 * "updatelog.ini". Refused files stay listed and logged and keep the window open.
 */
#include "updater/SDIMAIN.h"

#include "updater/ABOUT.h"
#include "platform/update/UpdateLock.h"
#include "platform/update/UpdateManifest.h"
#include "platform/update/UpdateNames.h"
#include "platform/update/UpdatePlacement.h"
#include "platform/update/UpdateSignature.h"
#include "updater/UpdriftStrings.h"
#include "platform/update/UpdateStrings.h"
#include "updater/VerifiedDownload.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/text/Translation.h"
#include "platform/text/VersionCompare.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QDate>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>


TParameter Parameter;
TSDIAppForm* SDIAppForm = nullptr;

namespace {

const QString UpdateCfg = QStringLiteral("update.cfg");
const QString UpdateLog = QStringLiteral("updatelog.ini");
const QString ExecutableDownload = QStringLiteral(".ex_");
const QString Executable = QStringLiteral(".exe");

// Swaps the ".ex_" ending for ".exe", so "setup.ex_" becomes "setup.exe". The cut goes by length
// alone, so callers pass only names that end in ".ex_".
QString executableName(const QString& downloadName)
{
    return downloadName.left(downloadName.size() - ExecutableDownload.size()) + Executable;
}

const QString ExtrasSection = QStringLiteral("Extras");

} // namespace

TSDIAppForm::TSDIAppForm(const QStringList& arguments, const DownloadLimits& limits, QWidget* parent)
    : QMainWindow(parent), m_arguments(arguments), m_limits(limits)
{
    setObjectName(QStringLiteral("SDIAppForm"));
    setWindowTitle(QStringLiteral("Updrift"));
    resize(520, 420);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 4, 4, 4);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    top->addWidget(Label1);
    top->addWidget(Label2);
    top->addStretch();
    layout->addWidget(Panel1);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabUpdate = new QWidget(PageControl1);
    TabUpdate->setObjectName(QStringLiteral("TabUpdate"));
    auto* page = new QVBoxLayout(TabUpdate);
    ListBox1 = new QListWidget(TabUpdate);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    BitBtn1 = new QPushButton(platform::standardIcon(QStyle::SP_BrowserReload), QString(), TabUpdate);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addStretch();
    searchRow->addWidget(BitBtn1);
    page->addWidget(ListBox1);
    page->addLayout(searchRow);
    PageControl1->addTab(TabUpdate, QString());
    layout->addWidget(PageControl1, 1);

    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(4, 4, 4, 4);
    BitBtn3 = new QPushButton(platform::standardIcon(QStyle::SP_DialogCloseButton), QString(), Panel2);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setDefault(true);
    bottom->addStretch();
    bottom->addWidget(BitBtn3);
    layout->addWidget(Panel2);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setAlignment(Qt::AlignCenter);
    StatusPanel0->setFixedWidth(450);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFixedWidth(50);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    setStatusBar(StatusBar1);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MenuItem1 = MainMenu1->addMenu(QString());
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    Info2 = MenuItem1->addAction(QString());
    Info2->setObjectName(QStringLiteral("Info2"));
    setMenuBar(MainMenu1);

    connect(BitBtn1, &QPushButton::clicked, this, &TSDIAppForm::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TSDIAppForm::BitBtn3Click);
    connect(Info2, &QAction::triggered, this, &TSDIAppForm::Info2Click);
    // The default button of the window answers Return, as in a dialog.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, BitBtn3, &QPushButton::click);

    // Captions are set here in the built-in texts, so the window has them even when FormCreate
    // returns before it loads a language; FormCreate sets them again after loading.
    SetCaptions();
    FormCreate();
}

TSDIAppForm::~TSDIAppForm() = default;

QString TSDIAppForm::ToolFolder()
{
    return platform::programFolder();
}

QString TSDIAppForm::UpdatesFolder()
{
    return ToolFolder() + QStringLiteral("updates/");
}

QString TSDIAppForm::BackupFolder()
{
    return ToolFolder() + QStringLiteral("backup/");
}

void TSDIAppForm::SetCaptions()
{
    Label1->setText(rsprogramversion);
    PageControl1->setTabText(PageControl1->indexOf(TabUpdate), rsupdate);
    BitBtn1->setText(rssearchupdate);
    BitBtn3->setText(rsclose);
    MenuItem1->setTitle(rsprogram);
    Info2->setText(rsinfo);
}

// The tool speaks the language the main program hands over ("lang=<code>" after the six
// arguments), else the one configured for it (key `Sprache` of `Anwendung` in its settings file;
// empty is German), from the .po files in the program folder's "lang/" beside the configuration
// folder.
void TSDIAppForm::SetupLanguage()
{
    const platform::IniFile settings(ToolFolder() + Parameter.ConfigFile);
    QString code = settings.readString(QStringLiteral("Anwendung"), QStringLiteral("Sprache")).trimmed().toLower();
    // Arguments from the seventh on are read in order, so of two "lang=" entries the last one
    // wins. An entry of "lang= EN " gives "en".
    for (const QString& argument : m_arguments.mid(6))
        if (argument.startsWith(QLatin1String("lang=")))
            code = argument.mid(5).trimmed().toLower();
    if (code.isEmpty())
        code = QStringLiteral("de");
    // The translation folder is "lang" beside the tool folder: a tool folder of "/opt/app/tool/"
    // gives "/opt/app/lang" once cleanPath has resolved the "..".
    platform::Translation::loadLanguage(QDir::cleanPath(ToolFolder() + QStringLiteral("../lang")), code);
}

void TSDIAppForm::FormCreate()
{
    const QStringList& args = m_arguments;
    Parameter = TParameter{};
    // With no arguments the end is requested with code 0, and main returns that code before the
    // window is shown.
    if (args.isEmpty()) {
        platform::interaction().requestEnd(0);
        return;
    }
    // The positional arguments are: 0 the settings file, 1 the mode, 2 the user, 3 the version to
    // compare, and 4 the keep-open flag. value() gives an empty string for any that are missing.
    // The settings file is stored first because SetupLanguage reads it.
    Parameter.ConfigFile = args.value(0);
    SetupLanguage();
    SetCaptions();
    Parameter.rAnwender = args.value(2);
    Parameter.rVersion = args.value(3);
    bool isBoolean = false;
    Parameter.rAppVisu = platform::BooleanFromText(args.value(4), &isBoolean);
    // A flag text that BooleanFromText does not accept is reported and stops construction here, so
    // the server address stays empty and no run starts, whatever the mode.
    if (!isBoolean) {
        platform::interaction().error(rsinvalidboolean.text().arg(args.value(4)));
        return;
    }
    const QString settings = ToolFolder() + Parameter.ConfigFile;
    if (platform::fileExists(settings))
        Parameter.rDomain = platform::IniFile(settings).readString(QStringLiteral("Service"), QStringLiteral("Homepage"));
    // Only the mode "update" starts a run while the window is created; any other mode leaves the
    // run to the search button.
    if (args.value(1) == QLatin1String("update"))
        DownloadFiles();
}

void TSDIAppForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events, which come from the window system, are passed over, so the window
    // is not recentred and its list is not rebuilt each time it is restored.
    if (!event->spontaneous())
        FormShow();
}

void TSDIAppForm::FormShow()
{
    platform::centreOnScreen(*this);
    StatusPanel0->setText(Parameter.rDomain);
    Label2->setText(Parameter.rVersion);
    // The list is rebuilt from the refusals alone, so names that were fetched during construction
    // vanish, and only what was refused stays in sight once the window opens.
    ListBox1->clear();
    // What the run refused stays in sight.
    for (const Refusal& refusal : m_refusals)
        ListBox1->addItem(RefusalLine(refusal));
}

void TSDIAppForm::BitBtn1Click()
{
    ListBox1->clear();
    DownloadFiles();
}

void TSDIAppForm::BitBtn3Click()
{
    platform::interaction().requestEnd(0);
}

void TSDIAppForm::Info2Click()
{
    if (AboutBox)
        platform::interaction().execDialog(*AboutBox);
}

void TSDIAppForm::DownloadFiles()
{
    // The lock object lives until this function returns, so it covers the description download and
    // all of UpdateExecute. A lock held by another run and a lock refused for some other reason
    // get different messages, and both end the tool with code 1.
    const platform::UpdateLock lock(ToolFolder());
    if (!lock.acquired()) {
        if (lock.heldElsewhere())
            platform::interaction().error(rsupdaterunning);
        else
            platform::interaction().error(rslockrefused.text().arg(lock.problem()));
        platform::interaction().requestEnd(1);
        return;
    }
    platform::forceDirectories(UpdatesFolder());
    ListBox1->clear();
    // Each search starts afresh, because refusals, the broken-log flag and the manifest of an
    // earlier search would otherwise carry over into this run's decisions.
    m_refusals.clear();
    m_logBroken = false;
    m_manifest.reset();
    // The trailing "/" is stripped so that the folder entry itself is tested, and a linked updates
    // folder stops the run before any download.
    if (platform::IsSymbolicLink(platform::excludeTrailingPathDelimiter(UpdatesFolder()))) {
        platform::interaction().error(rsfolderislink.text().arg(UpdatesFolder()));
        return;
    }
    const QByteArray key = platform::LoadUpdateKey(ToolFolder());
    // An empty key stops the run before any network access, since nothing fetched could be
    // verified.
    if (key.isEmpty()) {
        platform::interaction().error(rsupdatekeymissing);
        return;
    }
    m_downloader = std::make_unique<VerifiedDownloader>(key, m_limits);
    const QString url = Parameter.rDomain + QStringLiteral("/updates/") + UpdateCfg;
    QString refusal;
    // A placed description goes on to UpdateExecute. A verified description that is not used shows
    // its reason. A failed download leaves the refusal empty and shows only the address, and its
    // reason is kept in lastFailure.
    if (DownloadURLToFile(url, UpdatesFolder() + UpdateCfg, &refusal))
        UpdateExecute();
    else if (!refusal.isEmpty())
        platform::interaction().error(rsdescriptionrefused.text().arg(url, refusal));
    else
        platform::interaction().error(rsdownloaderror.text() + url);
}

bool TSDIAppForm::DownloadURLToFile(const QString& URL, const QString& FileName, QString* refusal)
{
    // No downloader means no key has been loaded yet; this counts as a failed download, and the
    // refusal is left empty.
    if (!m_downloader)
        return false;
    // Files are staged in the target's own folder, so ".../updates/update.cfg" is staged in
    // ".../updates/", which is also where the last placed release is read from and recorded.
    const QString folder = QFileInfo(FileName).absolutePath() + u'/';
    QString failure;
    m_lastFailure.clear();
    try {
        // A failed fetch counts as a download failure rather than a refusal: its reason goes to
        // m_lastFailure, and the refusal is left untouched.
        const auto description = m_downloader->fetchDescription(URL, folder, &failure);
        if (!description) {
            m_lastFailure = failure;
            return false;
        }
        const platform::IniFile cfg(description->file->fileName());
        const auto manifest = platform::ReadReleaseManifest(cfg, &failure);
        if (!manifest) {
            *refusal = failure;
            return false;
        }
        QStringList versions;
        // Only keys that pass the plain-version check are tested for duplicates, which is the same
        // filter UpdateExecute applies before it reads a version section.
        for (const QString& version : platform::SectionValues(cfg, QStringLiteral("Programm Update")))
            if (platform::IsPlainVersionText(version))
                versions << version;
        if (const QString duplicate = platform::DuplicateVersionKey(cfg, versions); !duplicate.isEmpty()) {
            *refusal = duplicate;
            return false;
        }
        // The manifest is judged against the release last placed in this folder and against
        // today's date, and any reason given refuses the description before anything is placed.
        if (const QString why = platform::ManifestRefusal(*manifest, platform::LastPlacedRelease(folder), QDate::currentDate());
            !why.isEmpty()) {
            *refusal = why;
            return false;
        }
        // The signature first: a pair cut apart by a kill fails the installer's check.
        if (!platform::PlaceStaged(*description->signature, FileName + QLatin1String(platform::UpdateSignatureSuffix), 0644, &failure)
            || !platform::PlaceStaged(*description->file, FileName, 0644, &failure)
            || !platform::RecordPlacedRelease(folder, manifest->release, &failure)) {
            *refusal = failure;
            return false;
        }
        // The manifest is kept only after both files and the release record are placed; until then
        // UpdateExecute fetches nothing.
        m_manifest = *manifest;
        return true;
    } catch (const std::exception& e) {
        // An exception ends like a failed download: its text goes to m_lastFailure, the refusal
        // stays as it was, and the caller reports only the address.
        m_lastFailure = rsunexpected.text().arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        m_lastFailure = rsunexpected.text().arg(QString());
    }
    return false;
}

void TSDIAppForm::UpdateExecute()
{
    // The log is opened once for the whole run, and every write goes through WriteLog, so each
    // later step returns as soon as one write has failed.
    platform::IniFile log(UpdatesFolder() + UpdateLog);
    const QString cfgPath = UpdatesFolder() + UpdateCfg;
    // Without the placed description and its manifest, nothing is listed or fetched, and with no
    // refusals the tool then ends unless the window is meant to stay open.
    if (platform::fileExists(cfgPath) && m_manifest) {
        const platform::IniFile cfg(cfgPath);
        QStringList newerVersions;
        QList<ListedFile> missingExtras;
        QList<ListedFile> programFiles;
        QHash<QString, QListWidgetItem*> lines;
        QStringList badNames;
        const auto listed = [&](const QList<ListedFile>& files, const QString& name) {
            return std::any_of(files.begin(), files.end(), [&](const ListedFile& f) { return f.name == name; });
        };
        // A name that fails the plain-name check gets one list row however often it appears, and
        // it is refused later, while an empty name is dropped without a row. The map lines links
        // each shown name to its row so that a refusal can rewrite that row.
        const auto plainOrRefused = [&](const QString& name) {
            if (platform::IsPlainUpdateName(name, Parameter.ConfigFile))
                return true;
            if (!name.isEmpty() && !badNames.contains(name)) {
                badNames << name;
                ListBox1->addItem(name);
                lines.insert(name, ListBox1->item(ListBox1->count() - 1));
            }
            return false;
        };

        // Versions are taken in section order, skipping texts that are not plain versions as well
        // as repeats, so a "2.1" listed twice is logged once. Each version newer than the caller's
        // is logged before any file is fetched, and a failed log write ends the run.
        for (const QString& version : platform::SectionValues(cfg, QStringLiteral("Programm Update"))) {
            if (!platform::IsPlainVersionText(version) || newerVersions.contains(version))
                continue;
            if (platform::isNewerVersion(version, Parameter.rVersion)) {
                newerVersions << version;
                if (!WriteLog(log, QStringLiteral("Update"), QStringLiteral("Version"), version))
                    return;
            }
        }
        // An extra is fetched only when ExtraIsPresent finds no copy of it, so a run after a
        // successful one does not list it again.
        for (const QString& name : platform::SectionValues(cfg, ExtrasSection)) {
            if (!plainOrRefused(name) || listed(missingExtras, name) || ExtraIsPresent(name))
                continue;
            missingExtras.append({ExtrasSection, name});
            ListBox1->addItem(name);
            lines.insert(name, ListBox1->item(ListBox1->count() - 1));
        }
        // A name listed under several newer versions is fetched once, under the first version that
        // lists it, so that version's manifest line is the one it is checked against.
        for (const QString& version : newerVersions) {
            for (const QString& name : platform::SectionValues(cfg, version)) {
                if (!plainOrRefused(name) || listed(programFiles, name))
                    continue;
                programFiles.append({version, name});
                ListBox1->addItem(name);
                lines.insert(name, ListBox1->item(ListBox1->count() - 1));
            }
        }

        // Records the refusal, rewrites the name's row as a refusal line and logs it under
        // "Abgelehnt", with keys numbered by the refusals so far, so the third refusal is
        // "Datei_3". It returns the result of the log write, so the caller stops when that write
        // fails.
        const auto refuse = [&](const QString& name, const QString& reason) {
            const Refusal refusal{name, reason};
            m_refusals.append(refusal);
            if (QListWidgetItem* line = lines.value(name))
                line->setText(RefusalLine(refusal));
            return WriteLog(log, QStringLiteral("Abgelehnt"), QStringLiteral("Datei_%1").arg(m_refusals.size()),
                            name + QStringLiteral(": ") + reason);
        };
        // Bad names are refused before any file is downloaded.
        for (const QString& name : badNames)
            if (!refuse(name, platform::rsbadname))
                return;
        // Without a server address no listed file is fetched, while the refusals of bad names
        // still stand.
        if (!Parameter.rDomain.isEmpty()) {
            int n = 0;
            // Program files go into the tool folder, with the old copy backed up first. Successes
            // are numbered on their own as "Update_1", "Update_2" and so on, apart from the
            // refusals.
            for (const ListedFile& file : programFiles) {
                QString failure;
                const bool ok = Attempt(file, ToolFolder(), true, &failure)
                                    ? WriteLog(log, QStringLiteral("Update"), QStringLiteral("Update_%1").arg(++n),
                                               file.name)
                                    : refuse(file.name, failure);
                if (!ok)
                    return;
            }
            int m = 0;
            // Extras are fetched into the updates folder without a backup, and logged under
            // "Extras" as "Download_1", "Download_2" and so on.
            for (const ListedFile& file : missingExtras) {
                QString failure;
                const bool ok = Attempt(file, UpdatesFolder(), false, &failure)
                                    ? WriteLog(log, ExtrasSection, QStringLiteral("Download_%1").arg(++m), file.name)
                                    : refuse(file.name, failure);
                if (!ok)
                    return;
            }
        }
    }
    // Refused files keep the window open, so they are seen.
    if (m_refusals.isEmpty())
        Appterminate();
}

void TSDIAppForm::Appterminate()
{
    // When rAppVisu is true the window stays open after a clean run, for the user to close.
    if (!Parameter.rAppVisu)
        platform::interaction().requestEnd(0);
}

QString TSDIAppForm::RefusalLine(const Refusal& refusal)
{
    return rsrefusedline.text().arg(refusal.name, refusal.reason);
}

bool TSDIAppForm::WriteLog(platform::IniFile& log, const QString& section, const QString& key, const QString& value)
{
    // After one failed write, every later call fails at once without another message, so each
    // caller in UpdateExecute returns and the run stops at the first lost entry.
    if (m_logBroken)
        return false;
    if (log.writeString(section, key, value))
        return true;
    m_logBroken = true;
    // The file's own error names the path and the reason.
    platform::interaction().error(rslognotwritten.text().arg(log.lastError().isEmpty() ? log.fileName() : log.lastError()));
    return false;
}

// An extra stays in "updates/" once fetched; a package among them is unpacked
// into the program folder by the main program, which deletes the archive and
// records it as unzipped in the update log it keeps in "updates/".
bool TSDIAppForm::ExtraIsPresent(const QString& name) const
{
    // For "tool.ex_" both "tool.ex_" and "tool.exe" are looked for, each in the tool folder and in
    // "updates/", and any one of these four files counts as present.
    QStringList names{name};
    if (name.endsWith(ExecutableDownload))
        names << executableName(name);
    for (const QString& n : names)
        if (platform::fileExists(ToolFolder() + n) || platform::fileExists(UpdatesFolder() + n))
            return true;
    // An archive that has been unpacked is gone from disk, so for a ".zip" the Extras sections of
    // "updatelog.ini" and of each "updatelog_*.log" in "updates/" are searched for the value
    // "<name> ... unzip", for example "fonts.zip ... unzip".
    if (name.endsWith(QStringLiteral(".zip"))) {
        QStringList logs = platform::listFiles(UpdatesFolder(), QStringLiteral("updatelog_*.log"));
        logs << UpdateLog;
        const QString unzipped = name + QStringLiteral(" ... unzip");
        for (const QString& logName : logs)
            if (platform::SectionValues(platform::IniFile(UpdatesFolder() + logName), ExtrasSection).contains(unzipped))
                return true;
    }
    return false;
}

bool TSDIAppForm::Attempt(const ListedFile& file, const QString& folder, bool keepBackup, QString* failure)
{
    try {
        return FetchListedFile(file, folder, keepBackup, failure);
    } catch (const std::exception& e) {
        *failure = rsunexpected.text().arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        *failure = rsunexpected.text().arg(QString());
    }
    return false;
}

// A ".ex_" file is placed under its ".exe" name, or, where that cannot take it, under the name
// it was listed with.
bool TSDIAppForm::FetchListedFile(const ListedFile& file, const QString& folder, bool keepBackup, QString* failure)
{
    // The manifest is always set when UpdateExecute reaches this point. A name without a line in
    // its section of the manifest is refused before any download.
    const platform::ManifestEntry* entry = m_manifest->find(file.section, file.name);
    if (!entry) {
        *failure = platform::rsnotlisted.text();
        return false;
    }
    const bool executable = file.name.endsWith(ExecutableDownload);
    // For "tool.ex_" the targets are "tool.exe" and then "tool.ex_"; any other name is its only
    // target.
    QStringList targets{executable ? executableName(file.name) : file.name};
    if (executable)
        targets << file.name;
    // A symbolic link at any target, even the fallback name, refuses the file before it is
    // downloaded.
    for (const QString& target : targets)
        if (platform::IsSymbolicLink(folder + target)) {
            *failure = platform::rslinkrefused.text();
            return false;
        }
    const auto staged =
        m_downloader->fetchListed(Parameter.rDomain + QStringLiteral("/updates/") + file.name, folder, *entry, failure);
    if (!staged)
        return false;
    // The first target that is not a directory receives the file and the loop returns there, so
    // "tool.ex_" is used only when a directory named "tool.exe" is in the way. If every target is
    // a directory, the file is refused as not written.
    for (const QString& target : targets) {
        const QString path = folder + target;
        if (QFileInfo(path).isDir())
            continue;
        // Only program files are backed up, and only when an old copy exists.
        if (keepBackup && platform::fileExists(path)) {
            QString ignored; // without a backup the new file still replaces the old one
            platform::KeepBackup(path, BackupFolder(), &ignored);
        }
        // The file is marked executable when its listed name ends in ".ex_" or its target ends in
        // ".exe".
        return platform::PlaceStaged(*staged, path, platform::PlacementMode(path, executable || target.endsWith(Executable)), failure);
    }
    *failure = platform::rsnotwritten.text().arg(folder + targets.first());
    return false;
}
