/*
 * Shows and edits the logged-in user's own account in one dialog. The constructor builds the
 * widgets, binds three queries to the data module's connection and wires every handler. Each time
 * the dialog is shown, FormShow resets the tabs and loads the user row, the trainings and, when
 * there are trainings or inspections, the expert statistics. The language box and the password box
 * write through RunWrite. The trainings tab confirms or declines the current training and then
 * refreshes every query. Closing through done saves the grid layout once and closes the user
 * query.
 */
#include "admin/AccountSetting.h"

#include "admin/AccountSetting_resstrings.h"
#include "admin/LanguageFiles.h"
#include "admin/UserManager.h"
#include "admin/UserManager_lists.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainData.h"
#include "core/UserPassword.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_session.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AccountSettingTexts;
using platform::named;

// Set by the constructor and cleared by the destructor only while it still names that instance;
// AccountSettingDialog hands it to OnFirstUse.
TAccountSettingForm* AccountSettingForm = nullptr;

// Expands the text list with KARVEX_RS_POINTER, giving one pointer for each entry of
// ACCOUNTSETTING_STRINGS, in list order.
std::vector<const platform::ResourceString*> accountsetting_ResourceStrings()
{
    return {ACCOUNTSETTING_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// Sets the wait cursor for one scope and restores it in the destructor, so the cursor also comes
// back when a load throws out of LoadAccountData.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The inspections of the user with the state "closed", of one type, and the latest date among them.
QString inspectionColumns(const char* count, const char* latest, int typ, bool last)
{
    // Both subqueries share this from/where and refer to the outer alias u, so any query that uses
    // these columns must name its users table u.
    const QString from = QStringLiteral("from kontrollusers ku join kontrollen k on k.id = ku.kontroll_id "
                                        "where ku.users_id = u.id and ku.validity = 1 and k.typ = %1 and k.status = 2")
                             .arg(typ);
    // Example: ("intern", "LastIntern", 0, false) yields "(select count(*) …) as intern," followed
    // by "(select max(ku.datum) …) as LastIntern,"; passing last = true drops the final comma so
    // that the next SQL line can be "from".
    return QStringLiteral("(select count(*) ") + from + QStringLiteral(") as ") + QLatin1String(count) + QStringLiteral(",\n")
           + QStringLiteral("(select max(ku.datum) ") + from + QStringLiteral(") as ") + QLatin1String(latest)
           + (last ? QString() : QStringLiteral(","));
}

// Maps a training's confirm value to a 24-pixel standard icon: -1 question, 0 no, 1 yes, 2
// warning; any other value gives an empty pixmap, so the label shows no picture.
QPixmap statusPicture(int confirm)
{
    switch (confirm) {
    case -1: return platform::standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(24, 24);
    case 0: return platform::standardIcon(QStyle::SP_DialogNoButton).pixmap(24, 24);
    case 1: return platform::standardIcon(QStyle::SP_DialogYesButton).pixmap(24, 24);
    case 2: return platform::standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24);
    default: return {};
    }
}

}  // namespace

TAccountSettingForm::TAccountSettingForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AccountSettingForm"));
    AccountSettingForm = this;
    SetHelpKeyword(this, QStringLiteral("html/Kontoeinstellungen.html"));
    // The key fields are the aliases that the SQL below selects (uid for the user and expert
    // queries, sid for the trainings); the connection is set only when DataModul exists.
    for (auto [query, name, key] : {std::tuple{&ZQuery_User, "ZQuery_User", "uid"},
                                    {&ZQuery_Schulungen, "ZQuery_Schulungen", "sid"},
                                    {&ZQuery_ExpertStatistik, "ZQuery_ExpertStatistik", "uid"}}) {
        query->setName(QLatin1String(name));
        query->setKeyField(QLatin1String(key));
        if (DataModul)
            query->setConnection(&DataModul->ZConnection);
    }

    auto* column = new QVBoxLayout(this);
    StaticText_Name = named(new QLabel(this), "StaticText_Name");
    StaticText_Name->setTextFormat(Qt::PlainText);
    QFont big = StaticText_Name->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    StaticText_Name->setFont(big);
    column->addWidget(StaticText_Name);

    // The tabs get empty titles here; SetAccountSettingCaptions fills them in the current
    // language.
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    TabSheet_Account = named(new QWidget(PageControl1), "TabSheet_Account");
    TabSheet_Schulungen = named(new QWidget(PageControl1), "TabSheet_Schulungen");
    PageControl1->addTab(TabSheet_Account, QString());
    PageControl1->addTab(TabSheet_Schulungen, QString());
    column->addWidget(PageControl1, 1);

    auto* account = new QGridLayout(TabSheet_Account);
    Label_Language = named(new QLabel(TabSheet_Account), "Label_Language");
    ComboBox_Language = named(new QComboBox(TabSheet_Account), "ComboBox_Language");
    platform::fitToContents(ComboBox_Language);
    Label_Passwort = named(new QLabel(TabSheet_Account), "Label_Passwort");
    Edit_Passwort = named(new QLineEdit(TabSheet_Account), "Edit_Passwort");
    Edit_Passwort->setEchoMode(QLineEdit::Password);
    // The filter lets eventFilter see the box losing focus, which is the only point where a typed
    // password is acted on.
    Edit_Passwort->installEventFilter(this);
    BitBtn1 = named(new QPushButton(TabSheet_Account), "BitBtn1");
    BitBtn1->setIcon(platform::standardIcon(QStyle::SP_TrashIcon));
    // Without auto-default, pressing Enter in the dialog does not choose this delete button as the
    // default.
    BitBtn1->setAutoDefault(false);
    Label_Language->setBuddy(ComboBox_Language);
    Label_Passwort->setBuddy(Edit_Passwort);
    account->addWidget(Label_Language, 0, 0);
    account->addWidget(ComboBox_Language, 0, 1);
    account->addWidget(Label_Passwort, 1, 0);
    account->addWidget(Edit_Passwort, 1, 1);
    Label_ListSettings = named(new QLabel(TabSheet_Account), "Label_ListSettings");
    Label_ListSettings->setBuddy(BitBtn1);
    account->addWidget(Label_ListSettings, 2, 0);
    account->addWidget(BitBtn1, 2, 1, Qt::AlignLeft);

    // FormShow hides this panel; only LoadAccountSchulungen shows it again, when there are
    // trainings or inspections.
    Panel_ExpertStatistik = named(new QGroupBox(TabSheet_Account), "Panel_ExpertStatistik");
    auto* stats = new QGridLayout(Panel_ExpertStatistik);
    // Plain text makes database values show literally, never as rich text.
    auto label = [this](const char* name) {
        auto* l = named(new QLabel(Panel_ExpertStatistik), name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    Label_Schulungen = label("Label_Schulungen");
    Label_SchulungenValid = label("Label_SchulungenValid");
    Schulungen = label("Schulungen");
    Label_LastSeminar = label("Label_LastSeminar");
    LastSeminar = label("LastSeminar");
    Label_Kontrollen = label("Label_Kontrollen");
    Label_Intern = label("Label_Intern");
    intern = label("intern");
    Label_LastIntern = label("Label_LastIntern");
    LastIntern = label("LastIntern");
    Label_Extern = label("Label_Extern");
    extern_ = label("extern");
    Label_LastExtern = label("Label_LastExtern");
    LastExtern = label("LastExtern");
    QFont bold = Label_Schulungen->font();
    bold.setBold(true);
    Label_Schulungen->setFont(bold);
    Label_Kontrollen->setFont(bold);
    stats->addWidget(Label_Schulungen, 0, 0, 1, 4);
    stats->addWidget(Label_SchulungenValid, 1, 0);
    stats->addWidget(Schulungen, 1, 1);
    stats->addWidget(Label_LastSeminar, 1, 2);
    stats->addWidget(LastSeminar, 1, 3);
    stats->addWidget(Label_Kontrollen, 2, 0, 1, 4);
    stats->addWidget(Label_Intern, 3, 0);
    stats->addWidget(intern, 3, 1);
    stats->addWidget(Label_LastIntern, 3, 2);
    stats->addWidget(LastIntern, 3, 3);
    stats->addWidget(Label_Extern, 4, 0);
    stats->addWidget(extern_, 4, 1);
    stats->addWidget(Label_LastExtern, 4, 2);
    stats->addWidget(LastExtern, 4, 3);
    account->addWidget(Panel_ExpertStatistik, 3, 0, 1, 2);
    // The empty stretching row below the panel keeps the rows above packed at the top.
    account->setRowStretch(4, 1);
    account->setColumnStretch(1, 1);

    auto* trainings = new QVBoxLayout(TabSheet_Schulungen);
    auto* bar = new QHBoxLayout();
    ToolBar1 = named(new QToolBar(TabSheet_Schulungen), "ToolBar1");
    ToolButton_SchulungConfirmData = usermanager::toolButton(ToolBar1, "ToolButton_SchulungConfirmData", QStyle::SP_DialogYesButton);
    ToolButton_SchulungViewFile = usermanager::toolButton(ToolBar1, "ToolButton_SchulungViewFile", QStyle::SP_FileIcon);
    ToolButton_SchulungNotConfirmData = usermanager::toolButton(ToolBar1, "ToolButton_SchulungNotConfirmData", QStyle::SP_DialogNoButton);
    bar->addWidget(ToolBar1);
    Image_Status = named(new QLabel(TabSheet_Schulungen), "Image_Status");
    Label_Status = named(new QLabel(TabSheet_Schulungen), "Label_Status");
    Label_Status->setTextFormat(Qt::PlainText);
    platform::setTextColor(Label_Status, QColor(0, 0, 255));
    bar->addWidget(Image_Status);
    bar->addWidget(Label_Status, 1);
    trainings->addLayout(bar);
    DBGrid_Schulungen = named(new platform::DBGrid(TabSheet_Schulungen), "DBGrid_Schulungen");
    // The grid id is shared with setUpGrid and the layout file that FormCloseQuery checks.
    DBGrid_Schulungen->setGridId(GridId);
    DBGrid_Schulungen->setRowSelect(true);
    DBGrid_Schulungen->setDataSet(&ZQuery_Schulungen);
    trainings->addWidget(DBGrid_Schulungen, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BitBtn2 = named(new QPushButton(this), "BitBtn2");
    BitBtn2->setIcon(platform::standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn2->setAutoDefault(false);
    buttons->addWidget(BitBtn2);
    column->addLayout(buttons);
    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // Three panels, filled by FormShow with uid, email and Area; only the third stretches.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setTextFormat(Qt::PlainText);
        StatusBar->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    column->addWidget(StatusBar);
    resize(560, 460);

    // activated comes only from a user's choice, so refilling or positioning the box in code never
    // writes a language.
    connect(ComboBox_Language, &QComboBox::activated, this, guarded(this, &TAccountSettingForm::ComboBox_LanguageChange));
    // textEdited is not emitted by setText, so putting the placeholder back never sets the flag.
    connect(Edit_Passwort, &QLineEdit::textEdited, this, [this] { m_passwordTyped = true; });
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TAccountSettingForm::BitBtn1Click));
    // Closing goes through done, which runs FormCloseQuery and FormClose before the dialog ends.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultClosed); });
    // Reloads the trainings when the user switches to that tab while the dialog is visible;
    // FormShow selects the account tab, so showing the dialog does not trigger this.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl1->widget(index) == TabSheet_Schulungen && isVisible())
            guarded(this, &TAccountSettingForm::TabSheet_SchulungenShow)();
    });
    connect(ToolButton_SchulungConfirmData, &QToolButton::clicked, this,
            guarded(this, &TAccountSettingForm::ToolButton_SchulungConfirmDataClick));
    connect(ToolButton_SchulungNotConfirmData, &QToolButton::clicked, this,
            guarded(this, &TAccountSettingForm::ToolButton_SchulungNotConfirmDataClick));
    connect(ToolButton_SchulungViewFile, &QToolButton::clicked, this, guarded(this, &TAccountSettingForm::ToolButton_SchulungViewFileClick));
    connect(DBGrid_Schulungen, &platform::DBGrid::dblClick, this, guarded(this, &TAccountSettingForm::ViewSchulungFile));
    // After every move in the trainings list, the buttons, status icon and status text follow the
    // current row.
    ZQuery_Schulungen.setAfterScroll([this](platform::DataSet&) { ZQuery_SchulungenAfterScroll(); });
    // Selected cells and an empty dataset keep the grid's own colours; every other cell is
    // coloured by the row's confirm and hasfile values.
    DBGrid_Schulungen->setPaintHook([](platform::CellPaint& cell) {
        if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
            return;
        cell.textColor = usermanager::trainingColour(cell.value(QStringLiteral("confirm")).toInt(),
                                                     cell.value(QStringLiteral("hasfile")).toInt() == 1);
    });
}

TAccountSettingForm::~TAccountSettingForm()
{
    if (AccountSettingForm == this)
        AccountSettingForm = nullptr;
}

TAccountSettingForm& AccountSettingDialog()
{
    return OnFirstUse(AccountSettingForm);
}

// Runs on every show and again after a language change, so all texts follow the current language.
void TAccountSettingForm::SetAccountSettingCaptions()
{
    setWindowTitle(rsfaccountsetting);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet_Account), rsaccount);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet_Schulungen), rsschulungen);
    Label_Language->setText(rsuserlanguage);
    // Before FormShow fills the box it has no item 0; item 0 stands for "no stored language".
    if (ComboBox_Language->count() > 0)
        ComboBox_Language->setItemText(0, rsprogramlanguage);  // stores no code: the program's language applies
    Label_Passwort->setText(rsuserpasswort);
    BitBtn1->setText(rsdelete);
    Label_ListSettings->setText(rslistsettings);
    BitBtn1->setToolTip(rsdeletelistsettingshint);
    BitBtn2->setText(rsclose);
    Panel_ExpertStatistik->setTitle(rsexpertstatus);
    Label_Schulungen->setText(rsschulungen);
    Label_SchulungenValid->setText(rsvalid);
    Label_Kontrollen->setText(rskontrollen);
    Label_Intern->setText(rsintern);
    Label_Extern->setText(rsextern);
    for (QLabel* l : {Label_LastSeminar, Label_LastIntern, Label_LastExtern})
        l->setText(rsletzte);
    ToolButton_SchulungConfirmData->setToolTip(rsconfirmtraining);
    ToolButton_SchulungNotConfirmData->setToolTip(rsdeclinetraining);
    ToolButton_SchulungViewFile->setToolTip(rsshowcertificate);
}

// The base event runs first so that the dialog is already visible when FormShow loads and
// positions its content.
void TAccountSettingForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TAccountSettingForm::FormShow()
{
    // Grid setup runs on each show.
    usermanager::setUpGrid(DBGrid_Schulungen, GridId);
    // Tab and panel start hidden on each show, so a previous user's or visit's state never stays
    // visible.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet_Schulungen), false);
    Panel_ExpertStatistik->hide();
    PageControl1->setCurrentWidget(TabSheet_Account);
    SetAccountSettingCaptions();
    {
        // Blocking signals while refilling keeps index changes made in code from reaching any
        // handler; item 0 carries an empty string as its data.
        const QSignalBlocker block(ComboBox_Language);
        ComboBox_Language->clear();
        ComboBox_Language->addItem(rsprogramlanguage, QString());
        for (const QString& code : ProgramLanguages())
            ComboBox_Language->addItem(LanguageName(code), code);
    }
    LoadAccountData();
    const platform::Query& u = ZQuery_User;
    // With no user row, the status panels and name label stay as they were.
    if (!u.isEmpty()) {
        StatusPanels[0]->setText(u.fieldByName(QStringLiteral("uid")).asString());
        StatusPanels[1]->setText(u.fieldByName(QStringLiteral("email")).asString());
        StatusPanels[2]->setText(u.fieldByName(QStringLiteral("Area")).asString());
        StaticText_Name->setText(u.fieldByName(QStringLiteral("Mitarbeiter")).asString());
    }
    showLanguage();
    // Put after loading, so the box never holds a real password.
    Edit_Passwort->setText(QLatin1String(Placeholder));
    m_passwordTyped = false;
}

void TAccountSettingForm::LoadAccountData()
{
    // The busy cursor spans both loads, and the user row must load first because
    // LoadAccountSchulungen reads its inspection counts.
    BusyCursor busy;
    LoadAccountUser();
    LoadAccountSchulungen();
}

void TAccountSettingForm::LoadAccountUser()
{
    platform::Query& q = ZQuery_User;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select u.id as uid, u.vorname as Vorname, u.nachname as Nachname,"));
    // coalesce turns a null name part into an empty string, so the name is built from whatever
    // part exists.
    q.sql().add(QStringLiteral("concat(coalesce(u.vorname,''),' ', coalesce(u.nachname,'')) as Mitarbeiter,"));
    q.sql().add(QStringLiteral("u.login, u.Lastlogin, u.email, u.ulanguage, a.name as Area,"));
    // intern comes first with a trailing comma; extern is last, without one, because "from"
    // follows.
    q.sql().add(inspectionColumns("intern", "LastIntern", 0, false));
    q.sql().add(inspectionColumns("extern", "LastExtern", 1, true));
    q.sql().add(QStringLiteral("from users u"));
    // A left join keeps a user without an area, with Area null.
    q.sql().add(QStringLiteral("left join areas a on a.id = u.area_id"));
    q.sql().add(QStringLiteral("where u.id = :uid"));
    q.paramByName(QStringLiteral("uid")).setAsInteger(CurrentUser.Id);
    q.open();
}

void TAccountSettingForm::LoadAccountSchulungen()
{
    platform::Query& t = ZQuery_Schulungen;
    t.close();
    usermanager::setTrainingsSql(t, QStringLiteral("u.id = :userid"));
    t.paramByName(QStringLiteral("userid")).setAsInteger(CurrentUser.Id);
    t.open();
    const bool inspections = !ZQuery_User.isEmpty()
                             && (ZQuery_User.fieldByName(QStringLiteral("intern")).asInteger() != 0
                                 || ZQuery_User.fieldByName(QStringLiteral("extern")).asInteger() != 0);
    // With neither trainings nor inspections, the tab and the panel stay hidden and the expert
    // query is not reopened.
    if (t.isEmpty() && !inspections)
        return;

    platform::Query& e = ZQuery_ExpertStatistik;
    e.close();
    e.sql().clear();
    e.sql().add(QStringLiteral("select u.id as uid, u.login, u.vorname, u.nachname, u.disact, ex.ex_active as expert,"));
    // count(confirm) with confirm = 1 counts only confirmed trainings of this expert.
    e.sql().add(QStringLiteral("(select count(confirm) from schulungen s where ex.user_id = s.expert_id and confirm = 1) as schulungen,"));
    e.sql().add(QStringLiteral("(select max(sdatum) from schulungen s where ex.user_id = s.expert_id) as LastSeminar,"));
    e.sql().add(inspectionColumns("intern", "LastIntern", 0, false));
    e.sql().add(inspectionColumns("extern", "LastExtern", 1, true));
    e.sql().add(QStringLiteral("from experts ex"));
    // The condition on u.id keeps only experts rows of this user; a user without one gets an empty
    // result, shown by showStatistics as 0 trainings.
    e.sql().add(QStringLiteral("left join users u on ex.user_id = u.id"));
    e.sql().add(QStringLiteral("where u.id = :userid"));
    e.paramByName(QStringLiteral("userid")).setAsInteger(CurrentUser.Id);
    e.open();
    // Example: no trainings but 3 internal inspections hides the tab and still shows the panel.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet_Schulungen), !t.isEmpty());
    Panel_ExpertStatistik->show();
    showStatistics();
}

void TAccountSettingForm::showStatistics()
{
    const platform::Query& e = ZQuery_ExpertStatistik;
    // The training figures come only from an open, non-empty expert query; otherwise they show "0"
    // and no date.
    const bool expert = e.active() && !e.isEmpty();
    Schulungen->setText(expert ? e.fieldByName(QStringLiteral("schulungen")).asString() : QStringLiteral("0"));
    const auto date = [](const platform::Field& f) { return f.asDate().toString(QStringLiteral("dd.MM.yyyy")); };
    LastSeminar->setText(expert ? date(e.fieldByName(QStringLiteral("LastSeminar"))) : QString());
    // The inspections count for every user, also one without an experts row.
    const platform::Query& u = ZQuery_User;
    const bool loaded = !u.isEmpty();
    intern->setText(loaded ? u.fieldByName(QStringLiteral("intern")).asString() : QString());
    extern_->setText(loaded ? u.fieldByName(QStringLiteral("extern")).asString() : QString());
    LastIntern->setText(loaded ? date(u.fieldByName(QStringLiteral("LastIntern"))) : QString());
    LastExtern->setText(loaded ? date(u.fieldByName(QStringLiteral("LastExtern"))) : QString());
}

// The trainings refresh first, the statistics only if they were ever opened, and the user row for
// the inspection counts; the labels and status are then rebuilt from the new rows.
void TAccountSettingForm::RefreshAccountSchulungen()
{
    ZQuery_Schulungen.refresh();
    if (ZQuery_ExpertStatistik.active())
        ZQuery_ExpertStatistik.refresh();
    ZQuery_User.refresh();
    showStatistics();
    ZQuery_SchulungenAfterScroll();
}

void TAccountSettingForm::showLanguage()
{
    const platform::Query& u = ZQuery_User;
    // Cleared first, so that with no user row the snapshot stays empty and ComboBox_LanguageChange
    // writes nothing.
    m_languageRead.clear();
    if (u.isEmpty())
        return;
    // Records the language as read, keyed by the user id, for the later write.
    m_languageRead.take(u, u.fieldByName(QStringLiteral("uid")).asInteger());
    const QSignalBlocker block(ComboBox_Language);
    // Example: a stored code that is not among ProgramLanguages gives findData -1, which qMax
    // turns into item 0.
    ComboBox_Language->setCurrentIndex(qMax(0, ComboBox_Language->findData(u.fieldByName(QStringLiteral("ulanguage")).asString())));
}

void TAccountSettingForm::ComboBox_LanguageChange()
{
    // An empty code, from item 0, is written as NULL below.
    const QString code = ComboBox_Language->currentData().toString();
    // With nothing read, RunWrite is never called and saved is false; otherwise saved is
    // RunWrite's result.
    const bool saved = !m_languageRead.isEmpty() && RunWrite([&] {
        // Inside one write, the snapshot's check comes before the update, and keepWritten records
        // the stored value only after execSql.
        m_languageRead.lockUnchanged();
        platform::Query store(&DataModul->ZConnection);
        store.sql().add(QStringLiteral("update users set ulanguage = :ulanguage where id = :uid"));
        store.paramByName(QStringLiteral("ulanguage")).setValue(code.isEmpty() ? QVariant() : QVariant(code));
        store.paramByName(QStringLiteral("uid")).setAsInteger(CurrentUser.Id);
        store.execSql();
        m_languageRead.keepWritten();
    });
    // The refresh runs in both cases, so showLanguage and adoptWritten see the row as it is now
    // stored.
    ZQuery_User.refresh();
    // Refused: the box shows the language stored at another workstation meanwhile.
    if (!saved) {
        showLanguage();
        return;
    }
    // The box keeps the language this save wrote, as read under its lock.
    m_languageRead.adoptWritten();

    // The program switches at once; the info board comes back as the only page.
    if (Karvex_MainForm)
        Karvex_MainForm->HideAllPages();
    // The program language changes first, then this dialog's own texts are set again in it.
    ChangeLanguage(code);
    SetAccountSettingCaptions();
    if (Karvex_MainForm)
        Karvex_MainForm->ShowPage(Karvex_MainForm->TabSheet_Info);
}

void TAccountSettingForm::Edit_PasswortExit()
{
    const QString typed = Edit_Passwort->text();
    // An emptied box gets the placeholder back and changes nothing.
    if (typed.isEmpty()) {
        Edit_Passwort->setText(QLatin1String(Placeholder));
        m_passwordTyped = false;
        return;
    }
    // Entering and leaving the box without typing changes nothing.
    if (!m_passwordTyped || userpassword::CheckUserPassword(CurrentUser.Id, typed))
        return;
    // The text typed in the box only starts the dialogs; the password stored is the one entered in
    // them.
    platform::Interaction& ui = platform::interaction();
    // Here the caption is the short "Eingabe Passwort" and the question is the prompt.
    const platform::InputResult old = ui.input({rsinsertpasswort, rsinsertoldpasswort, {}, true});
    // A cancelled input ends the change silently; every other outcome is said.
    if (!old.accepted)
        return;
    if (!userpassword::CheckUserPassword(CurrentUser.Id, old.text)) {
        ui.warning(rswrongoldpassword);
        return;
    }
    // The new password is asked only after the old one has been checked.
    const platform::InputResult first = ui.input({rsinsertpasswort, rsrsinsertnewpasswort, {}, true});
    if (!first.accepted)
        return;
    if (first.text.isEmpty()) {
        ui.warning(rsemptypasswordrefused);
        return;
    }
    // The title of the repeat prompt joins the two texts with two spaces.
    const platform::InputResult second =
        ui.input({rsinsertpasswort.text() + QStringLiteral("  ") + rsrepeat.text(), rspleaserepeatpasswordforsecurity, {}, true});
    if (!second.accepted)
        return;
    if (first.text != second.text) {
        ui.warning(rspasswordmismatch);
        return;
    }
    // Stored only over the old password just checked: a change or reset at another workstation
    // meanwhile refuses it.
    const bool stored = RunWrite([&] { userpassword::ReplaceUserPassword(CurrentUser.Id, old.text, first.text); });
    // The box and flag are reset whether or not the password was stored, so leaving the box again
    // without typing does nothing.
    Edit_Passwort->setText(QLatin1String(Placeholder));
    m_passwordTyped = false;
    ZQuery_User.refresh();
    if (stored)
        ui.information(rspasswordsaved);
}

// After confirmation, removes the user's layout files, then the user's usersets rows, then reopens
// the user sets so the program drops the deleted settings.
void TAccountSettingForm::BitBtn1Click()
{
    if (!platform::interaction().confirm(rsuc_deletefiles))
        return;
    // The user's layout files of every language and grid: "<id>_??_dbg*.inc".
    DeleteFiles(AppConfig.UsersDir, QString::number(CurrentUser.Id) + QStringLiteral("_??_dbg*.inc"));
    platform::Query sets(&DataModul->ZConnection);
    sets.sql().add(QStringLiteral("delete from usersets where users_id = :uid"));
    sets.paramByName(QStringLiteral("uid")).setAsInteger(CurrentUser.Id);
    sets.execSql();
    // Reopened after the delete, so the loaded user sets match the now-empty table.
    DataModul->Open_UserSets();
}

// Reloads the rows before setting the buttons, so the buttons match fresh data.
void TAccountSettingForm::TabSheet_SchulungenShow()
{
    ZQuery_Schulungen.refresh();
    setTrainingButtons();
    // With no saved layout, the grid gets two default columns: date, 100 wide, and name, 320 wide.
    if (!LoadGridLayout(DBGrid_Schulungen))
        DBGrid_Schulungen->setColumns({{"sdatum", rsdate, 100, true}, {"name", rsbezeichnung, 320, true}});
}

// Enables the toolbar from the current training row.
void TAccountSettingForm::setTrainingButtons()
{
    const platform::Query& t = ZQuery_Schulungen;
    const bool any = t.active() && !t.isEmpty();
    // With no row, confirm is 2 and any is false, so all three buttons are disabled. With a row,
    // confirm is enabled for -1 or 0 and decline only for -1; for example, a declined row (0) can
    // still be confirmed, while a row with 1 allows neither.
    const int confirm = any ? t.fieldByName(QStringLiteral("confirm")).asInteger() : 2;
    ToolButton_SchulungConfirmData->setEnabled(any && (confirm == -1 || confirm == 0));
    ToolButton_SchulungNotConfirmData->setEnabled(any && confirm == -1);
    ToolButton_SchulungViewFile->setEnabled(any && t.fieldByName(QStringLiteral("hasfile")).asInteger() == 1);
}

void TAccountSettingForm::ZQuery_SchulungenAfterScroll()
{
    setTrainingButtons();
    const platform::Query& t = ZQuery_Schulungen;
    // With no open row, the status text and icon are cleared instead of showing a stale training.
    if (!t.active() || t.isEmpty()) {
        Label_Status->clear();
        Image_Status->clear();
        return;
    }
    Image_Status->setPixmap(statusPicture(t.fieldByName(QStringLiteral("confirm")).asInteger()));
    Label_Status->setText(usermanager::trainingStatusText(t));
}

// The enabled check keeps a click from writing when the current row doesn't allow it; the refresh
// runs either way.
void TAccountSettingForm::ToolButton_SchulungConfirmDataClick()
{
    if (ToolButton_SchulungConfirmData->isEnabled())
        SetSchulungConfirm(1);
    RefreshAccountSchulungen();
}

void TAccountSettingForm::ToolButton_SchulungNotConfirmDataClick()
{
    if (ToolButton_SchulungNotConfirmData->isEnabled())
        SetSchulungConfirm(0);
    RefreshAccountSchulungen();
}

void TAccountSettingForm::SetSchulungConfirm(int value)
{
    // With no current training, nothing is written and the caller's refresh still runs.
    if (!ZQuery_Schulungen.active() || ZQuery_Schulungen.isEmpty())
        return;
    const int sid = ZQuery_Schulungen.fieldByName(QStringLiteral("sid")).asInteger();
    // What the user confirms or declines: the own training with its data and certificate as the
    // list showed them, in the same state.
    RecordSnapshot shown(QStringLiteral("schulungen"),
                         {QStringLiteral("expert_id"), QStringLiteral("sdatum"), QStringLiteral("expired"),
                          QStringLiteral("cancelexpired"), QStringLiteral("name"), QStringLiteral("confirm")});
    // Taken before the write from the row the list shows, keyed by its sid.
    shown.take(ZQuery_Schulungen, sid);
    // The snapshot check and the certificate requirement both run before the two updates, inside
    // the same RunWrite.
    RunWrite([&] {
        shown.lockUnchanged();
        usermanager::requireShownCertificate(ZQuery_Schulungen);
        platform::Query training(&DataModul->ZConnection);
        training.sql().add(QStringLiteral("update schulungen set confirm = :confirm where id = :sid"));
        training.paramByName(QStringLiteral("confirm")).setAsInteger(value);
        training.paramByName(QStringLiteral("sid")).setAsInteger(sid);
        training.execSql();
        // Confirming or declining makes the expert active; being qualified also needs a confirmed training.
        platform::Query expert(&DataModul->ZConnection);
        expert.sql().add(QStringLiteral("update experts set"));
        expert.sql().add(QStringLiteral("ex_active = 1"));
        expert.sql().add(QStringLiteral("where user_id = :UserID"));
        expert.paramByName(QStringLiteral("UserID")).setAsInteger(CurrentUser.Id);
        expert.execSql();
    });
}

void TAccountSettingForm::ToolButton_SchulungViewFileClick()
{
    ViewSchulungFile();
}

void TAccountSettingForm::ViewSchulungFile()
{
    const platform::Query& t = ZQuery_Schulungen;
    // The user row is needed as well, because the certificate file name includes the user's first
    // and last name.
    if (!t.active() || t.isEmpty() || t.fieldByName(QStringLiteral("hasfile")).asInteger() != 1 || ZQuery_User.isEmpty())
        return;
    const int sid = t.fieldByName(QStringLiteral("sid")).asInteger();
    usermanager::saveAndOpenCertificate(
        sid, TUserManagerForm::CertificateFileName(sid, ZQuery_User.fieldByName(QStringLiteral("Vorname")).asString(),
                                                   ZQuery_User.fieldByName(QStringLiteral("Nachname")).asString(),
                                                   t.fieldByName(QStringLiteral("name")).asString(),
                                                   t.fieldByName(QStringLiteral("sdatum")).asDate()));
}

// Saves the layout only when the trainings tab is shown and no layout file exists yet, so a saved
// layout is never overwritten here.
void TAccountSettingForm::FormCloseQuery()
{
    if (PageControl1->isTabVisible(PageControl1->indexOf(TabSheet_Schulungen)) && !QFile::exists(GridLayoutFile(GridId)))
        SaveGridLayout(DBGrid_Schulungen);
}

// The user query closes on every close; FormShow reopens it on the next show.
void TAccountSettingForm::FormClose()
{
    ZQuery_User.close();
}

// The close handlers run only for a visible dialog; QDialog::done runs in every case.
void TAccountSettingForm::done(int result)
{
    if (isVisible())
        RunGuarded([this] {
            FormCloseQuery();
            FormClose();
        });
    QDialog::done(result);
}

bool TAccountSettingForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the password box for another control of the window, not the window losing its focus.
    if (watched == Edit_Passwort && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or to a popup doesn't count, so switching applications
        // doesn't start the password dialogs.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RunGuarded([this] { Edit_PasswortExit(); });
    }
    // Returning the base result lets the focus event continue to the box.
    return QDialog::eventFilter(watched, event);
}

int ShowAccountSettingForm()
{
    // Without a login, the user is warned and 0 is returned without showing the dialog.
    if (!CurrentUser.LoggedIn) {
        platform::interaction().warning(rsloginneeded);
        return 0;
    }
    return platform::interaction().execDialog(AccountSettingDialog());
}
