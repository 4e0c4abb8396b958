#include "updater/SDIMAIN.h"

#include "updater/ABOUT.h"
#include "updater/UpdateNames.h"
#include "updater/UpdateSignature.h"
#include "updater/UpdriftStrings.h"
#include "updater/VerifiedDownload.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/text/Translation.h"
#include "platform/text/VersionCompare.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

TParameter Parameter;
TSDIAppForm* SDIAppForm = nullptr;

namespace {

const QString UpdateCfg = QStringLiteral("update.cfg");
const QString UpdateLog = QStringLiteral("updatelog.ini");
const QString ExecutableDownload = QStringLiteral(".ex_");
const QString Executable = QStringLiteral(".exe");

// The values of a section's lines in file order ("key=value", value after the first "=").
QStringList sectionValues(const platform::IniFile& ini, const QString& section)
{
    QStringList values;
    for (const QString& line : ini.readSectionValues(section))
        values << line.mid(line.indexOf(u'=') + 1);
    return values;
}

QString executableName(const QString& downloadName)
{
    return downloadName.left(downloadName.size() - ExecutableDownload.size()) + Executable;
}

// rename() replaces in one step, so a backup always holds the copy replaced last.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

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
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), TabUpdate);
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
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), Panel2);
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

// The tool speaks the language configured for the main program (key `Sprache`
// of `Anwendung` in its settings file; empty is German), from the .po files in
// the program folder's "lang/" beside the configuration folder.
void TSDIAppForm::SetupLanguage()
{
    const platform::IniFile settings(ToolFolder() + Parameter.ConfigFile);
    QString code = settings.readString(QStringLiteral("Anwendung"), QStringLiteral("Sprache")).trimmed().toLower();
    if (code.isEmpty())
        code = QStringLiteral("de");
    platform::Translation::loadLanguage(QDir::cleanPath(ToolFolder() + QStringLiteral("../lang")), code);
}

void TSDIAppForm::FormCreate()
{
    const QStringList& args = m_arguments;
    Parameter = TParameter{};
    if (args.isEmpty()) {
        platform::interaction().requestEnd(0);
        return;
    }
    Parameter.ConfigFile = args.value(0);
    SetupLanguage();
    SetCaptions();
    Parameter.rAnwender = args.value(2);
    Parameter.rVersion = args.value(3);
    bool isBoolean = false;
    Parameter.rAppVisu = BooleanFromText(args.value(4), &isBoolean);
    if (!isBoolean) {
        platform::interaction().error(rsinvalidboolean.text().arg(args.value(4)));
        return;
    }
    const QString settings = ToolFolder() + Parameter.ConfigFile;
    if (platform::fileExists(settings))
        Parameter.rDomain = platform::IniFile(settings).readString(QStringLiteral("Service"), QStringLiteral("Homepage"));
    if (args.value(1) == QLatin1String("update"))
        DownloadFiles();
}

void TSDIAppForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TSDIAppForm::FormShow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    StatusPanel0->setText(Parameter.rDomain);
    Label2->setText(Parameter.rVersion);
    ListBox1->clear();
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
    platform::forceDirectories(UpdatesFolder());
    ListBox1->clear();
    const QByteArray key = LoadUpdateKey(ToolFolder());
    if (key.isEmpty()) {
        platform::interaction().error(rsupdatekeymissing);
        return;
    }
    m_downloader = std::make_unique<VerifiedDownloader>(key, m_limits);
    m_failures.clear();
    const QString url = Parameter.rDomain + QStringLiteral("/updates/") + UpdateCfg;
    if (DownloadURLToFile(url, UpdatesFolder() + UpdateCfg))
        UpdateExecute();
    else
        platform::interaction().error(rsdownloaderror.text() + url);
}

bool TSDIAppForm::DownloadURLToFile(const QString& URL, const QString& FileName, QString* failure)
{
    QString why;
    if (!failure)
        failure = &why;
    if (!m_downloader)
        return false;
    try {
        const auto staged = m_downloader->fetchVerified(URL, QFileInfo(FileName).absolutePath() + u'/', failure);
        if (!staged)
            return false;
        if (!VerifiedDownloader::place(*staged, FileName)) {
            *failure = rsnotwritten.text().arg(FileName);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        *failure = rsunexpected.text().arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        *failure = rsunexpected.text().arg(QString());
    }
    return false;
}

bool TSDIAppForm::Attempt(const QString& name, bool (TSDIAppForm::*fetch)(const QString&, QString*))
{
    QString failure;
    try {
        if ((this->*fetch)(name, &failure))
            return true;
    } catch (const std::exception& e) {
        failure = rsunexpected.text().arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failure = rsunexpected.text().arg(QString());
    }
    m_failures.append({name, failure});
    return false;
}

void TSDIAppForm::UpdateExecute()
{
    platform::IniFile log(UpdatesFolder() + UpdateLog);
    const QString cfgPath = UpdatesFolder() + UpdateCfg;
    if (platform::fileExists(cfgPath)) {
        const platform::IniFile cfg(cfgPath);
        QStringList newerVersions;
        QStringList missingExtras;
        QStringList programFiles;

        for (const QString& version : sectionValues(cfg, QStringLiteral("Programm Update"))) {
            if (!IsPlainVersionText(version) || newerVersions.contains(version))
                continue;
            if (platform::isNewerVersion(version, Parameter.rVersion)) {
                newerVersions << version;
                log.writeString(QStringLiteral("Update"), QStringLiteral("Version"), version);
            }
        }
        for (const QString& name : sectionValues(cfg, QStringLiteral("Extras"))) {
            if (!IsPlainUpdateName(name, Parameter.ConfigFile) || missingExtras.contains(name) || ExtraIsPresent(name))
                continue;
            missingExtras << name;
            ListBox1->addItem(name);
        }
        for (const QString& version : newerVersions) {
            for (const QString& name : sectionValues(cfg, version)) {
                if (!IsPlainUpdateName(name, Parameter.ConfigFile) || programFiles.contains(name))
                    continue;
                programFiles << name;
                ListBox1->addItem(name);
            }
        }

        if (!Parameter.rDomain.isEmpty()) {
            int n = 0;
            for (const QString& name : programFiles)
                if (Attempt(name, &TSDIAppForm::FetchProgramFile))
                    log.writeString(QStringLiteral("Update"), QStringLiteral("Update_%1").arg(++n), name);
            int m = 0;
            for (const QString& name : missingExtras)
                if (Attempt(name, &TSDIAppForm::FetchExtra))
                    log.writeString(QStringLiteral("Extras"), QStringLiteral("Download_%1").arg(++m), name);
        }
    }
    Appterminate();
}

void TSDIAppForm::Appterminate()
{
    if (!Parameter.rAppVisu)
        platform::interaction().requestEnd(0);
}

// An extra stays in "updates/" once fetched; a package among them is unpacked
// into the program folder by the main program, which deletes the archive and
// records it as unzipped in the update log it keeps in "updates/".
bool TSDIAppForm::ExtraIsPresent(const QString& name) const
{
    QStringList names{name};
    if (name.endsWith(ExecutableDownload))
        names << executableName(name);
    for (const QString& n : names)
        if (platform::fileExists(ToolFolder() + n) || platform::fileExists(UpdatesFolder() + n))
            return true;
    if (name.endsWith(QStringLiteral(".zip"))) {
        QStringList logs = platform::listFiles(UpdatesFolder(), QStringLiteral("updatelog_*.log"));
        logs << UpdateLog;
        const QString unzipped = name + QStringLiteral(" ... unzip");
        for (const QString& logName : logs)
            if (sectionValues(platform::IniFile(UpdatesFolder() + logName), QStringLiteral("Extras")).contains(unzipped))
                return true;
    }
    return false;
}

namespace {

void moveToBackup(const QString& folder, const QString& backupFolder, const QString& name)
{
    if (!platform::fileExists(folder + name) || !platform::forceDirectories(backupFolder))
        return;
    replaceFile(folder + name, backupFolder + name); // a failed move leaves the old copy to be overwritten
}

// Gives a downloaded ".ex_" file its ".exe" name (an existing ".exe" is not
// replaced, the ".ex_" file then stays) and the run bit.
void renameExecutable(const QString& folder, const QString& name)
{
    const QString target = folder + executableName(name);
    if (QFile::rename(folder + name, target))
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace

bool TSDIAppForm::FetchProgramFile(const QString& name, QString* failure)
{
    const QString folder = ToolFolder();
    if (QFileInfo(folder + name).isDir()) {
        *failure = rsnotwritten.text().arg(folder + name);
        return false;
    }
    const auto staged =
        m_downloader->fetchVerified(Parameter.rDomain + QStringLiteral("/updates/") + name, folder, failure);
    if (!staged)
        return false;
    moveToBackup(folder, BackupFolder(), name);
    if (!VerifiedDownloader::place(*staged, folder + name)) {
        *failure = rsnotwritten.text().arg(folder + name);
        return false;
    }
    if (name.endsWith(ExecutableDownload)) {
        moveToBackup(folder, BackupFolder(), executableName(name));
        renameExecutable(folder, name);
    }
    return true;
}

bool TSDIAppForm::FetchExtra(const QString& name, QString* failure)
{
    const QString folder = UpdatesFolder();
    const auto staged =
        m_downloader->fetchVerified(Parameter.rDomain + QStringLiteral("/updates/") + name, folder, failure);
    if (!staged)
        return false;
    if (!VerifiedDownloader::place(*staged, folder + name)) {
        *failure = rsnotwritten.text().arg(folder + name);
        return false;
    }
    if (name.endsWith(ExecutableDownload))
        renameExecutable(folder, name);
    return true;
}
