/*
 * Builds the super administrator's updates dialog and runs its two jobs: a program update and a
 * database schema upgrade. Each run sets `m_running`, disables buttons, runs its work through
 * RunGuarded, and then re-enables them. While the flag is set, closeEvent and reject keep the
 * window open. The dialog is handed to the update code as its UpdateRunView, which reports the
 * log, progress and outcome back through ShowLines, AddLine, SetProgress and ShowResult. The
 * global UpdatesForm points to the one live window.
 */
#include "admin/prg_updates.h"

#include "admin/SchemaUpgrade.h"
#include "admin/SchemaUpgrade_resstrings.h"
#include "admin/U_Updates.h"
#include "admin/UpdaterLaunch.h"
#include "admin/prg_updates_resstrings.h"

#include "core/DialogOnDemand.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_location.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Named.h"
#include "platform/ui/ScreenFit.h"
#include "platform/update/UpdateSignature.h"
#include "platform/ui/StandardIcons.h"

#include <QAction>

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

using namespace PrgUpdatesTexts;

TUpdatesForm* UpdatesForm = nullptr;

std::vector<const platform::ResourceString*> prg_updates_ResourceStrings()
{
    // Expands PRG_UPDATES_STRINGS with KARVEX_RS_POINTER, one element for each entry of the list
    // macro.
    return {PRG_UPDATES_STRINGS(KARVEX_RS_POINTER)};
}

using platform::named;

namespace {

} // namespace

TUpdatesForm::TUpdatesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdatesForm"));
    // The constructor registers itself as the global window; the destructor clears the pointer
    // only while it still points here.
    UpdatesForm = this;
    // The custom hint flags leave a title and a close box but no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(rsprogramupdates);

    auto* column = new QVBoxLayout(this);
    BitBtn_updates = named(new QPushButton(platform::standardIcon(QStyle::SP_BrowserReload), rscheckupdates, this),
                           "BitBtn_updates");
    BitBtn_dbupgrade = named(new QPushButton(platform::standardIcon(QStyle::SP_DriveHDIcon),
                                             SchemaUpgradeTexts::rsupgradedatabase, this), "BitBtn_dbupgrade");
    auto* top = new QHBoxLayout;
    top->addWidget(BitBtn_updates);
    top->addWidget(BitBtn_dbupgrade);
    top->addStretch();
    column->addLayout(top);

    GroupBox = named(new QGroupBox(this), "GroupBox");
    auto* inside = new QVBoxLayout(GroupBox);
    ListBox3 = named(new QListWidget(GroupBox), "ListBox3");
    ProgressBar1 = named(new QProgressBar(GroupBox), "ProgressBar1");
    // The progress bar and the result label stay hidden until a run uses them.
    ProgressBar1->setVisible(false);
    Label35 = named(new QLabel(GroupBox), "Label35");
    // Plain text, so a refusal message is never read as rich text.
    Label35->setTextFormat(Qt::PlainText);
    Label35->setWordWrap(true);
    QFont bold = Label35->font();
    bold.setBold(true);
    Label35->setFont(bold);
    Label35->setVisible(false);
    inside->addWidget(ListBox3, 1);
    inside->addWidget(ProgressBar1);
    inside->addWidget(Label35);
    column->addWidget(GroupBox, 1);

    BitBtn1 = named(new QPushButton(platform::standardIcon(QStyle::SP_DialogCloseButton), rsclose, this), "BitBtn1");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    column->addLayout(bottom);
    // A fixed 560 × 420 window; the list takes the spare height through its stretch factor of 1.
    setFixedSize(560, 420);

    connect(BitBtn_updates, &QPushButton::clicked, this, &TUpdatesForm::BitBtn_updatesClick);
    connect(BitBtn_dbupgrade, &QPushButton::clicked, this, &TUpdatesForm::BitBtn_dbupgradeClick);
    // The close button goes through QDialog::close, so closeEvent's running check applies to it
    // too.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
}

TUpdatesForm::~TUpdatesForm()
{
    if (UpdatesForm == this)
        UpdatesForm = nullptr;
}

TUpdatesForm& UpdatesDialog()
{
    // UpdatesDialog hands the window out through OnFirstUse on the global pointer.
    return OnFirstUse(UpdatesForm);
}

void TUpdatesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, which come from the window system, do not run FormShow again; only a show
    // requested by the program refreshes the texts.
    if (!event->spontaneous())
        FormShow();
}

void TUpdatesForm::FormShow()
{
    // Restoring an interrupted update comes before anything else, so the versions shown afterwards
    // are those of the restored state.
    RestoreInterruptedUpdate();  // an update cut short elsewhere or earlier is put back first
    setWindowTitle(rsprogramupdates);
    BitBtn_updates->setText(rscheckupdates);
    BitBtn_dbupgrade->setText(SchemaUpgradeTexts::rsupgradedatabase);
    BitBtn1->setText(rsclose);
    // The title joins both version strings as read at this show, each after a " v".
    GroupBox->setTitle(rscheckforprogramupdates.text() + QStringLiteral(" v") + AppConfig.AppVersion + u' '
                       + rsand.text() + u' ' + rsdatabaseversion.text() + QStringLiteral(" v") + AppConfig.DBVersion);
    platform::centreOnParent(*this);
}

void TUpdatesForm::closeEvent(QCloseEvent* event)
{
    // During a run the close request is ignored instead of accepted.
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TUpdatesForm::reject()
{
    // Escape does nothing during a run.
    if (!m_running)
        QDialog::reject();
}

void TUpdatesForm::ShowResult(const QString& text, const QString& color)
{
    Label35->setText(text);
    // An empty colour string gives an invalid QColor, which the call receives as its default
    // colour.
    platform::setTextColor(Label35, color.isEmpty() ? QColor() : QColor::fromString(color));
    Label35->setVisible(true);
}

void TUpdatesForm::ClearResult()
{
    Label35->clear();
    platform::setTextColor(Label35, QColor());
    Label35->setVisible(false);
}

void TUpdatesForm::ShowLines(const QStringList& lines)
{
    ListBox3->clear();
    ListBox3->addItems(lines);
}

void TUpdatesForm::AddLine(const QString& line)
{
    ListBox3->addItem(line);
}

void TUpdatesForm::ShowProgressRange(int steps)
{
    ProgressBar1->setMaximum(steps);
    ProgressBar1->setVisible(true);
}

void TUpdatesForm::SetProgress(int done)
{
    ProgressBar1->setValue(done);
}

// Copies the list's texts in order, so the update code can read back what it logged.
QStringList TUpdatesForm::Lines() const
{
    QStringList lines;
    for (int i = 0; i < ListBox3->count(); ++i)
        lines << ListBox3->item(i)->text();
    return lines;
}

void TUpdatesForm::BitBtn_updatesClick()
{
    // Both a run already under way and a failed super-admin check end the click here.
    if (m_running || !RequireSuperAdmin())
        return;
    m_running = true;
    // A result belongs to one run: the last run's never stands beside this one's.
    ClearResult();
    // Disabling the close button as well as the update button keeps a second click or a close from
    // starting during the run.
    BitBtn_updates->setEnabled(false);
    BitBtn1->setEnabled(false);
    RunGuarded([this] {
        try {
            ReadUpdateVersions();
            if (AppConfig.AppVersion.isEmpty() || AppConfig.AppVersion == QLatin1String("Update"))
                platform::interaction().error(rsthecurrentversioncouldnotbedetermined);
            const QString question = rsworksinwartungsmodus.text() + QStringLiteral("\n\r") + rswillstopeddownloadmanger.text();
            // Each "Wartung" start argument after the first argument asks once and, if confirmed,
            // starts the tool with `true`. The launch with `false` that follows happens in every
            // case.
            for (const QString& argument : StartParameters.mid(1))
                if (argument == QLatin1String("Wartung") && platform::interaction().confirm(question, platform::Answer::Yes))
                    LaunchUpdater(QStringLiteral("update"), QStringLiteral("_"), AppConfig.AppVersion, true, QStringLiteral("xxx"));
            LaunchUpdater(QStringLiteral("update"), QStringLiteral("_"), AppConfig.AppVersion, false, QStringLiteral("xxx"));

            const UpdatePaths paths = CurrentUpdatePaths();
            // No description file means the tool fetched nothing; the outcome line says so and the
            // installation is skipped.
            if (!QFile::exists(paths.description())) {
                ShowResult(rsnodownloadsavailable);
                return;
            }
            InstallFetchedUpdate(*this);
            // The description, its signature file and any log are removed after installing, so the
            // next run starts from a clean state.
            QFile::remove(paths.description());
            QFile::remove(paths.description() + QLatin1String(platform::UpdateSignatureSuffix));
            if (QFile::exists(paths.log()))
                QFile::remove(paths.log());
        } catch (const UpdateRefused& refused) {
            // A refused update shows in three places: the outcome line, the log and an error
            // message.
            ShowResult(refused.text(), QStringLiteral("#c00000"));
            AddLine(refused.text());
            platform::interaction().error(refused.text());
        }
    });
    // The flag and buttons are reset once RunGuarded returns.
    m_running = false;
    BitBtn_updates->setEnabled(true);
    BitBtn1->setEnabled(true);
}

void TUpdatesForm::BitBtn_dbupgradeClick()
{
    if (m_running)
        return;
    m_running = true;
    // All three buttons are disabled during the schema upgrade, including the program-update
    // button.
    for (QPushButton* button : {BitBtn_updates, BitBtn_dbupgrade, BitBtn1})
        button->setEnabled(false);
    RunGuarded([this] { RunSchemaUpgrade(*this); });
    m_running = false;
    for (QPushButton* button : {BitBtn_updates, BitBtn_dbupgrade, BitBtn1})
        button->setEnabled(true);
}

void ReadUpdateVersions()
{
    AppConfig.DBVersion = GreatestVersionOf(QStringLiteral("select dbv.version from dbversion dbv"));
    // Only `appversion` values containing a dot take part in the greatest-version choice.
    AppConfig.AppVersion = GreatestVersionOf(QStringLiteral("select appv.appversion from appversion appv where appv.appversion like '%.%'"));
}

void ShowUpdatesForm()
{
    // No database module, no connection or no super-admin session ends the call without opening
    // the window.
    if (!DataModul || !DataModul->connected() || !CurrentUser.SuperAdmin)
        return;
    platform::interaction().execDialog(UpdatesDialog());
}

void RegisterUpdatesCommand(TKarvex_MainForm& mainForm)
{
    // The handler runs ShowUpdatesForm through RunGuarded.
    QObject::connect(mainForm.Mnu_Updates, &QAction::triggered, &mainForm, [] { RunGuarded([] { ShowUpdatesForm(); }); });
}
