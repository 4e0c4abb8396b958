/*
 * Builds and runs the user management dialog: a tab window over users, experts, groups and areas,
 * with each tab backed by a platform::Query on the shared connection and limited to the
 * installation's location id. Showing the dialog loads the saved list settings, opens every tab's
 * data and then shows the users tab. Switching tabs runs the exit handler of the tab left and the
 * show handler of the tab entered; closing leaves the shown tab the same way, then saves grid
 * layouts and list settings. The rights table pairs each shared user right with its user and group
 * check boxes and drives the columns read, the captions and the unsaved-change watching.
 */
#include "admin/UserManager.h"

#include "admin/Schulung.h"
#include "admin/UserManager_lists.h"
#include "admin/UserManager_resstrings.h"

#include "core/AccountApply.h"
#include "core/DialogOnDemand.h"
#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/SortDirectionToggle.h"
#include "platform/ui/StandardIcons.h"

#include <QAction>

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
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

using namespace UserManagerTexts;
using platform::named;
using usermanager::toolButton;

// Set by the constructor and cleared by the destructor only while it still points at that form;
// UserManagerDialog reaches the dialog through it.
TUserManagerForm* UserManagerForm = nullptr;

// Pointers to every text of the USERMANAGER_STRINGS list, expanded through KARVEX_RS_POINTER in
// list order.
std::vector<const platform::ResourceString*> usermanager_ResourceStrings()
{
    return {USERMANAGER_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// Shows the wait cursor for as long as the object lives. The destructor restores it even when the
// work in between throws; Qt stacks override cursors, so each set needs exactly one restore.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The fields the users list sorts by, in the order of its sort box.
const char* const UserSortFields[] = {"login", "vorname", "nachname", "AreaName", "GroupName", "lastlogin"};
// The fields the users and experts lists search in, in the order of their search-field boxes.
const char* const SearchFields[] = {"login", "vorname", "nachname"};


}  // namespace

// Builds the table once, on the first call, because it is a function-local static. Rows follow the
// order of UserRights(), and each entry's member is looked up in the local boxes array. Every
// member UserRights() lists needs a row in boxes, because the found row is dereferenced without a
// check.
const std::vector<TUserManagerForm::Right>& TUserManagerForm::rights()
{
    using F = TUserManagerForm;
    // One right: its member pointer into TUser, the form members holding its user-tab and
    // group-tab check boxes, and the object names of those boxes.
    struct Boxes {
        UserRight right;
        QCheckBox* F::*userBox;
        QCheckBox* F::*groupBox;
        const char* userBoxName;
        const char* groupBoxName;
    };
    // Keyed by the TUser member. The order here does not matter, because the table takes its order
    // from UserRights().
    static const Boxes boxes[] = {
        {&TUser::radmin, &F::CheckBox_U_admin, &F::CheckBox_UG_gadmin, "CheckBox_U_admin", "CheckBox_UG_gadmin"},
        {&TUser::rstamm, &F::CheckBox_U_System, &F::CheckBox_UG_gsystem, "CheckBox_U_System", "CheckBox_UG_gsystem"},
        {&TUser::ruserm, &F::CheckBox_U_usermanager, &F::CheckBox_UG_UserManager, "CheckBox_U_usermanager", "CheckBox_UG_UserManager"},
        {&TUser::rfrmdsgn, &F::CheckBox_U_FormDesigner, &F::CheckBox_UG_FormDesigner, "CheckBox_U_FormDesigner", "CheckBox_UG_FormDesigner"},
        {&TUser::rmailtempl, &F::CheckBox_U_MailTemplate, &F::CheckBox_UG_MailTemplate, "CheckBox_U_MailTemplate", "CheckBox_UG_MailTemplate"},
        {&TUser::rauditv, &F::CheckBox_U_AuditsV, &F::CheckBox_UG_AuditsV, "CheckBox_U_AuditsV", "CheckBox_UG_AuditsV"},
        {&TUser::raudite, &F::CheckBox_U_AuditsE, &F::CheckBox_UG_AuditsE, "CheckBox_U_AuditsE", "CheckBox_UG_AuditsE"},
        {&TUser::rrepv, &F::CheckBox_U_RepV, &F::CheckBox_UG_RepV, "CheckBox_U_RepV", "CheckBox_UG_RepV"},
        {&TUser::rrepe, &F::CheckBox_U_RepE, &F::CheckBox_UG_RepE, "CheckBox_U_RepE", "CheckBox_UG_RepE"},
        {&TUser::rinbox, &F::CheckBox_U_Checkin, &F::CheckBox_UG_CheckIn, "CheckBox_U_Checkin", "CheckBox_UG_CheckIn"},
        {&TUser::remptyd, &F::CheckBox_U_EmptyD, &F::CheckBox_UG_EmptyD, "CheckBox_U_EmptyD", "CheckBox_UG_EmptyD"},
        {&TUser::rconstrv, &F::CheckBox_U_AnlagenV, &F::CheckBox_UG_AnlagenV, "CheckBox_U_AnlagenV", "CheckBox_UG_AnlagenV"},
        {&TUser::rconstre, &F::CheckBox_U_AnlagenE, &F::CheckBox_UG_AnlagenE, "CheckBox_U_AnlagenE", "CheckBox_UG_AnlagenE"},
        {&TUser::rpartsv, &F::CheckBox_U_TeileV, &F::CheckBox_UG_TeileV, "CheckBox_U_TeileV", "CheckBox_UG_TeileV"},
        {&TUser::rpartse, &F::CheckBox_U_TeileE, &F::CheckBox_UG_TeileE, "CheckBox_U_TeileE", "CheckBox_UG_TeileE"},
    };
    // The shared rights table in its order, each with its check boxes.
    static const std::vector<Right> table = [] {
        std::vector<Right> rows;
        for (const UserRightEntry& entry : UserRights()) {
            // A linear search, run only once per right while the static table is being built.
            const Boxes& b = *std::find_if(std::begin(boxes), std::end(boxes),
                                           [&](const Boxes& candidate) { return candidate.right == entry.member; });
            // The shared entry comes first, then the two box members and their names;
            // withRightColumns and the captions read their columns and text from these rows.
            rows.push_back({entry, b.userBox, b.groupBox, b.userBoxName, b.groupBoxName});
        }
        return rows;
    }();
    return table;
}

namespace {

// The columns of the users table's or the groups table's rights after `first`.
QStringList withRightColumns(QStringList first, bool groups)
{
    // Appends one column per right in rights() order: the group column name for the groups table
    // and the user column name otherwise. For example, {"group_id"} with groups false becomes
    // group_id followed by every user right column.
    for (const TUserManagerForm::Right& right : TUserManagerForm::rights())
        first << QLatin1String(groups ? right.groupColumn : right.userColumn);
    return first;
}

}  // namespace

// Each kind maps to a 24x24 pixmap of a standard style icon. None, and any value outside the enum,
// gives an empty pixmap.
QPixmap TUserManagerForm::picture(Picture kind)
{
    switch (kind) {
    case Picture::AccountPending:
        return platform::standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24);
    case Picture::AccountActive:
        return platform::standardIcon(QStyle::SP_DialogApplyButton).pixmap(24, 24);
    case Picture::ExpertActive:
        return platform::standardIcon(QStyle::SP_DialogYesButton).pixmap(24, 24);
    case Picture::ExpertInactive:
        return platform::standardIcon(QStyle::SP_DialogNoButton).pixmap(24, 24);
    case Picture::None:
        break;
    }
    return {};
}

// Each reader names a table and the columns it reads. The user and group readers add the rights
// columns after their leading fields, so they follow rights() without a separate list.
TUserManagerForm::TUserManagerForm(QWidget* parent)
    : QDialog(parent),
      m_userDetailsRead(QStringLiteral("users"), withRightColumns({QStringLiteral("login"), QStringLiteral("vorname"),
                                                                   QStringLiteral("nachname"), QStringLiteral("email")},
                                                                  false)),
      m_userAreaRead(QStringLiteral("users"), {QStringLiteral("area_id")}),
      // Putting a user into a group gives him its rights.
      m_userGroupRead(QStringLiteral("users"), withRightColumns({QStringLiteral("group_id")}, false)),
      m_groupNameRead(QStringLiteral("groups"), {QStringLiteral("name")}),
      // The rights are saved for the group the list names.
      m_groupRightsRead(QStringLiteral("groups"), withRightColumns({QStringLiteral("name")}, true)),
      m_areaNameRead(QStringLiteral("areas"), {QStringLiteral("name")}),
      m_trainingRead(QStringLiteral("schulungen"), {QStringLiteral("confirm")})
{
    setObjectName(QStringLiteral("UserManagerForm"));
    // From here on, UserManagerDialog returns this form.
    UserManagerForm = this;
    SetHelpKeyword(this, QStringLiteral("html/Benutzerverwaltung.html"));
    // Each query gets its object name. It gets the shared connection only when DataModul exists;
    // otherwise it stays unconnected.
    for (auto [query, name] : {std::pair{&ZQuery_Users, "ZQuery_Users"}, {&ZQuery_Experts, "ZQuery_Experts"},
                               {&ZQuery_Schulungen, "ZQuery_Schulungen"}, {&ZQuery_Groups, "ZQuery_Groups"},
                               {&ZQuery_Areas, "ZQuery_Areas"}}) {
        query->setName(QLatin1String(name));
        if (DataModul)
            query->setConnection(&DataModul->ZConnection);
    }
    // The key fields are the aliases the select lists give the ids, for example "u.id as uid" in
    // OpenUserList.
    ZQuery_Users.setKeyField(QStringLiteral("uid"));
    ZQuery_Experts.setKeyField(QStringLiteral("exid"));
    ZQuery_Schulungen.setKeyField(QStringLiteral("sid"));
    ZQuery_Groups.setKeyField(QStringLiteral("gid"));
    ZQuery_Areas.setKeyField(QStringLiteral("aid"));

    auto* column = new QVBoxLayout(this);
    PageControl = named(new QTabWidget(this), "PageControl");
    TabSheet_User = named(new QWidget(PageControl), "TabSheet_User");
    TabSheet_Experts = named(new QWidget(PageControl), "TabSheet_Experts");
    TabSheet_Groups = named(new QWidget(PageControl), "TabSheet_Groups");
    TabSheet_Areas = named(new QWidget(PageControl), "TabSheet_Areas");
    // Tabs are added with empty texts. SetUserManagerCaptions fills them later by looking each tab
    // up with indexOf.
    for (QWidget* tab : {TabSheet_User, TabSheet_Experts, TabSheet_Groups, TabSheet_Areas})
        PageControl->addTab(tab, QString());
    column->addWidget(PageControl, 1);
    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    column->addWidget(StatusBar);
    // The four builders create the widgets that SetUserManagerCaptions and the watchers below
    // dereference, so they must run before both.
    buildUserTab();
    buildExpertTab();
    buildGroupTab();
    buildAreaTab();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BitBtn1 = named(new QPushButton(this), "BitBtn1");
    BitBtn1->setIcon(platform::standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn1->setAutoDefault(false);
    buttons->addWidget(BitBtn1);
    column->addLayout(buttons);
    // The close button always goes through done(), which may refuse to close when changes are
    // unsaved; BitBtn1Click itself does nothing.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        done(QDialog::Accepted);
    });
    // Every tab switch runs tabChanged through RunGuarded.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) { RunGuarded([&] { tabChanged(index); }); });
    resize(900, 680);
    SetUserManagerCaptions();

    // The list titles follow the rows at once, after every change of a list.
    auto countLink = [](platform::Query* list, QGroupBox* box) {
        // While the list is closed, the title counts 0 rows instead of asking the query.
        auto link = std::make_unique<platform::FieldLink>([list, box] {
            box->setTitle(usermanager::recordCountCaption(list->active() ? list->recordCount() : 0));
        });
        link->setDataSet(list);
        return link;
    };
    // The user detail fields and each right's two boxes feed the two unsaved-change trackers that
    // done() consults before closing.
    for (QWidget* w : std::initializer_list<QWidget*>{Edit_Login, Edit_Vorname, Edit_Nachname, Edit_Email})
        m_unsavedUser.watch(w);
    for (const Right& right : rights()) {
        m_unsavedUser.watch(this->*right.userBox);
        m_unsavedGroup.watch(this->*right.groupBox);
    }
    // The links are held in members so they live exactly as long as the form.
    m_userCount = countLink(&ZQuery_Users, GroupBox_UserList);
    m_expertCount = countLink(&ZQuery_Experts, GroupBox_ExpertList);
}

TUserManagerForm::~TUserManagerForm()
{
    // Only clears the global when it still names this form, so a different form registered there
    // later is kept.
    if (UserManagerForm == this)
        UserManagerForm = nullptr;
}

TUserManagerForm& UserManagerDialog()
{
    return OnFirstUse(UserManagerForm);
}

// Wraps a member handler in a lambda that runs it through RunGuarded, for use as a slot. The
// lambda captures this; the connections pass this as their context, so Qt drops them together with
// the form.
std::function<void()> TUserManagerForm::guarded(void (TUserManagerForm::*handler)())
{
    return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
}

void TUserManagerForm::buildUserTab()
{
    auto* column = new QVBoxLayout(TabSheet_User);
    GroupBox_UserList = named(new QGroupBox(TabSheet_User), "GroupBox_UserList");
    auto* listColumn = new QVBoxLayout(GroupBox_UserList);

    auto* bar = new QHBoxLayout();
    ToolBar_Users = named(new QToolBar(GroupBox_UserList), "ToolBar_Users");
    ToolButton_UserNew = toolButton(ToolBar_Users, "ToolButton_UserNew", QStyle::SP_FileDialogNewFolder);
    ToolButton_UserAccount = toolButton(ToolBar_Users, "ToolButton_UserAccount", QStyle::SP_DialogApplyButton);
    ToolButton_UserExpert = toolButton(ToolBar_Users, "ToolButton_UserExpert", QStyle::SP_DialogYesButton);
    ToolButton_UserSave = toolButton(ToolBar_Users, "ToolButton_UserSave", QStyle::SP_DialogSaveButton);
    ToolButton_UserRefresh = toolButton(ToolBar_Users, "ToolButton_UserRefresh", QStyle::SP_BrowserReload);
    bar->addWidget(ToolBar_Users);
    bar->addStretch(1);
    Label_UserSearch = named(new QLabel(GroupBox_UserList), "Label_UserSearch");
    ComboBox_UserSearchField = named(new QComboBox(GroupBox_UserList), "ComboBox_UserSearchField");
    SearchUser_Edit = named(new QLineEdit(GroupBox_UserList), "SearchUser_Edit");
    ComboBox_UserSort = named(new QComboBox(GroupBox_UserList), "ComboBox_UserSort");
    CheckBox_UserSortOption = named(new QCheckBox(GroupBox_UserList), "CheckBox_UserSortOption");
    platform::showAsSortDirectionToggle(CheckBox_UserSortOption);
    ComboBox_UserFilter = named(new QComboBox(GroupBox_UserList), "ComboBox_UserFilter");
    platform::fitToContents(ComboBox_UserSearchField);
    platform::fitToContents(ComboBox_UserSort);
    platform::fitToContents(ComboBox_UserFilter);
    CheckBox_ViewID = named(new QCheckBox(GroupBox_UserList), "CheckBox_ViewID");
    // Search beside the tool bar, sort and filter in a row of their own below: in one row they
    // are wider than the dialog in German.
    for (QWidget* w : std::initializer_list<QWidget*>{Label_UserSearch, ComboBox_UserSearchField, SearchUser_Edit})
        bar->addWidget(w);
    // The label's mnemonic moves the focus to the search-field box.
    Label_UserSearch->setBuddy(ComboBox_UserSearchField);
    listColumn->addLayout(bar);
    auto* order = new QHBoxLayout();
    order->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_UserSort, CheckBox_UserSortOption, ComboBox_UserFilter, CheckBox_ViewID})
        order->addWidget(w);
    listColumn->addLayout(order);
    DBGrid_Users = named(new platform::DBGrid(GroupBox_UserList), "DBGrid_Users");
    DBGrid_Users->setDataSet(&ZQuery_Users);
    listColumn->addWidget(DBGrid_Users, 1);
    // Stretch factors 3 and 2 give the list three fifths of the tab's height and the detail pages
    // the rest.
    column->addWidget(GroupBox_UserList, 3);

    PageControl_UserDetails = named(new QTabWidget(TabSheet_User), "PageControl_UserDetails");
    TabSheet_UDetails = named(new QWidget(PageControl_UserDetails), "TabSheet_UDetails");
    TabSheet_UAdmin = named(new QWidget(PageControl_UserDetails), "TabSheet_UAdmin");
    TabSheet_UMods = named(new QWidget(PageControl_UserDetails), "TabSheet_UMods");
    TabSheet_UStamm = named(new QWidget(PageControl_UserDetails), "TabSheet_UStamm");
    PageControl_UserDetails->addTab(TabSheet_UDetails, QString());
    // Only the details page is added here. buildRightPages receives the three right pages, and
    // false selects the user side.
    buildUserDetails(TabSheet_UDetails);
    buildRightPages(PageControl_UserDetails, TabSheet_UAdmin, TabSheet_UMods, TabSheet_UStamm, false);
    column->addWidget(PageControl_UserDetails, 2);

    // Every move of the users list cursor refreshes the detail pages through
    // ZQuery_UsersAfterScroll.
    ZQuery_Users.setAfterScroll([this](platform::DataSet&) { ZQuery_UsersAfterScroll(); });
    connect(SearchUser_Edit, &QLineEdit::textChanged, this, guarded(&TUserManagerForm::SearchUser_EditChange));
    // Changing the search field only clears and focuses the search box. Clearing a non-empty box
    // emits textChanged, which reapplies the search with empty text.
    connect(ComboBox_UserSearchField, &QComboBox::currentIndexChanged, this, [this] { ComboBox_UserSearchFieldChange(); });
    connect(ComboBox_UserSort, &QComboBox::currentIndexChanged, this, guarded(&TUserManagerForm::ComboBox_UserSortChange));
    connect(CheckBox_UserSortOption, &QCheckBox::toggled, this, guarded(&TUserManagerForm::CheckBox_UserSortOptionChange));
    connect(ComboBox_UserFilter, &QComboBox::currentIndexChanged, this, guarded(&TUserManagerForm::ComboBox_UserFilterChange));
    // Not guarded: this only changes the id column's visibility and the box's symbol.
    connect(CheckBox_ViewID, &QCheckBox::toggled, this, [this] { CheckBox_ViewIDChange(); });
    connect(ToolButton_UserRefresh, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_UserRefreshClick));

    // Colours each unselected row of a non-empty list from its values. Later rules override
    // earlier ones, so a deactivated user (disact 1) always shows in the palette's dark colour.
    // Example: account 0 first gives red, but an expert row with ex_active 1 and a schulungen
    // count of 0 turns brown.
    DBGrid_Users->setPaintHook([](platform::CellPaint& cell) {
        if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
            return;
        // account -1 is black, 0 red and 1 blue; any other value keeps the grid's colour.
        switch (cell.value(QStringLiteral("account")).toInt()) {
        case -1: cell.textColor = QColor(0, 0, 0); break;
        case 0: cell.textColor = QColor(255, 0, 0); break;
        case 1: cell.textColor = QColor(0, 0, 255); break;
        default: break;
        }
        // An expert who is inactive, or active with no counted training, is brown; an active
        // expert with trainings is green. Any other ex_active value keeps the account colour.
        if (cell.value(QStringLiteral("expert")).toInt() > 0) {
            const int active = cell.value(QStringLiteral("ex_active")).toInt();
            const bool trained = cell.value(QStringLiteral("schulungen")).toInt() != 0;
            if (active == 0 || (active == 1 && !trained))
                cell.textColor = QColor(0x80, 0x40, 0x00);
            else if (active == 1)
                cell.textColor = QColor(0x00, 0x80, 0x00);
        }
        if (cell.value(QStringLiteral("disact")).toInt() == 1)
            cell.textColor = QApplication::palette().color(QPalette::Dark);
    });
}

void TUserManagerForm::SetUserManagerCaptions()
{
    // Sets every visible text from the current resource strings. It runs at construction and again
    // on each show, so the texts are refreshed at every opening.
    setWindowTitle(rsfusermanager);
    BitBtn1->setText(rsclose);
    PageControl->setTabText(PageControl->indexOf(TabSheet_User), rstabuser);
    PageControl->setTabText(PageControl->indexOf(TabSheet_Experts), rstabexperts);
    PageControl->setTabText(PageControl->indexOf(TabSheet_Groups), rstabgroups);
    PageControl->setTabText(PageControl->indexOf(TabSheet_Areas), rstabareas);
    // The details tabs use all four texts, while the group tabs use the three right-page texts
    // shifted by one. The loops rely on at most four detail tabs and three group tabs, which is
    // the size of pageTexts.
    const QString pageTexts[] = {rsdetails, UserRightPageText(0), UserRightPageText(1), UserRightPageText(2)};
    for (int i = 0; i < PageControl_UserDetails->count(); ++i)
        PageControl_UserDetails->setTabText(i, pageTexts[i]);
    for (int i = 0; i < PageControl_UserGroups->count(); ++i)
        PageControl_UserGroups->setTabText(i, pageTexts[i + 1]);
    GroupBox2->setTitle(rsdetails);
    GroupBox1->setTitle(rsdataentry);
    GroupBox_ExpertList->setTitle(rstabexperts);
    GroupBox3->setTitle(rstrainings);
    GroupBox_UserFunctions->setTitle(rsfunctions);
    Label_Login->setText(rslogin);
    Label_Vorname->setText(rsfirstname);
    Label_Nachname->setText(rslastname);
    Label_email->setText(rsemail);
    Label_Area->setText(rsarea);
    Label_Group->setText(rsgroup);
    Label_Schulungen->setText(rstrainings);
    Label_Letzte->setText(rslatest);
    for (QLabel* label : {Label_UserSearch, Label_ExpertSearch, Label_GroupSearch, Label_AreaSearch})
        label->setText(rssearch);
    for (QWidget* box : std::initializer_list<QWidget*>{ComboBox_UserSearchField, ComboBox_ExpertSearchField})
        box->setToolTip(rssearchby);
    for (QWidget* box : std::initializer_list<QWidget*>{ComboBox_UserSort, ComboBox_ExpertSort})
        box->setToolTip(rssortby);
    for (QWidget* box : std::initializer_list<QWidget*>{CheckBox_UserSortOption, CheckBox_ExpertSortOption})
        box->setToolTip(rsreversesort);
    for (QWidget* box : std::initializer_list<QWidget*>{ComboBox_UserFilter, ComboBox_ExpertFilter})
        box->setToolTip(rsfilterdata);
    CheckBox_ViewID->setToolTip(rsshowindexcolumn);
    for (QToolButton* b : {ToolButton_UserNew, ToolButton_SchulungNew, ToolButton_GroupNew, ToolButton_AreaNew})
        b->setToolTip(rsadd);
    ToolButton_UserSave->setToolTip(rssave);
    ToolButton_GroupSave->setToolTip(rssave);
    ToolButton_UserRefresh->setToolTip(rsrefresh);
    for (QToolButton* b : {ToolButton_SchulungEdit, ToolButton_GroupEdit, ToolButton_AreaEdit})
        b->setToolTip(rsedit);
    for (QToolButton* b : {SpeedButton_DeleteExperte, ToolButton_SchulungDelete, ToolButton_GroupDelete, ToolButton_AreaDel})
        b->setToolTip(rsdelete);
    ToolButton_UserAccount->setToolTip(rsactivateaccount);
    ToolButton_UserExpert->setToolTip(rsactivateexpert);
    ToolButton_ExpertDisable->setToolTip(rsswitchexpert);
    ToolButton_SchulungAddFile->setToolTip(rsaddfile);
    ToolButton_SchulungDownloadFile->setToolTip(rsshowfile);
    ToolButton_SchulungRemoveFile->setToolTip(rsdeletefile);
    SpeedButton_DelUserSettings->setToolTip(rsdeletesettings);
    SpeedButton_DelUserPasswort->setToolTip(rsresetpassword);
    // Both boxes of a right show the right's own text, in rights() order.
    for (const Right& right : rights()) {
        (this->*right.userBox)->setText(right.text->text());
        (this->*right.groupBox)->setText(right.text->text());
    }
}

void TUserManagerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base show event, so the window is already showing when FormShow opens the
    // data.
    RunGuarded([this] { FormShow(); });
}

void TUserManagerForm::FormShow()
{
    StatusBar->clearMessage();  // a save of an earlier opening is no news now
    SetUserManagerCaptions();
    for (auto [grid, id] : {std::pair{DBGrid_Users, UsersGridId}, {DBGrid_Experts, ExpertsGridId},
                            {DBGrid_Schulung, TrainingsGridId}, {DBGrid_Groups, GroupsGridId}, {DBGrid_Areas, AreasGridId}})
        usermanager::setUpGrid(grid, id);

    // Makes sure the current user has a settings row for the users grid. Without one, SaveUserSet
    // with zeros writes it; with one, the settings query is reopened. Either way, the second
    // locate puts the cursor back on that row.
    platform::Query& sets = DataModul->ZQuery_UserSets;
    if (sets.active()) {
        if (!sets.locate(QStringLiteral("users_id;dbg"), QVariantList{CurrentUser.Id, UsersGridId}))
            SaveUserSet(UsersGridId, 0, 0, 0, 0, 0);  // refreshes the settings
        else
            DataModul->Open_UserSets();
        sets.locate(QStringLiteral("users_id;dbg"), QVariantList{CurrentUser.Id, UsersGridId});
    }

    // While m_showing is set, tabChanged ignores the tab changes made below, so no exit or show
    // handler runs twice. m_shownTab is null until the users tab is recorded at the end.
    const platform::FlagGuard showingGuard(m_showing);
    m_shownTab = nullptr;
    // Opens the data of all four tabs at once, so every grid is filled whichever tab the user
    // picks.
    OpenUserManagerTabs();
    // The experts tab is hidden when this location has no expert.
    PageControl->setTabVisible(PageControl->indexOf(TabSheet_Experts), HasExperts());
    PageControl->setCurrentWidget(TabSheet_User);
    PageControl_UserDetails->setCurrentWidget(TabSheet_UDetails);
    PageControl_UserGroups->setCurrentIndex(0);
    m_shownTab = TabSheet_User;
}

void TUserManagerForm::OpenUserManagerTabs()
{
    // Opens each tab's data in turn under a wait cursor.
    BusyCursor busy;
    TabSheet_AreasShow();
    TabSheet_GroupsShow();
    TabSheet_ExpertsShow();
    TabSheet_UserShow();
}

bool TUserManagerForm::HasExperts()
{
    // Counts the experts whose user belongs to this location. The where clause on u.locid also
    // drops experts that have no user row, because their joined locid is null.
    platform::Query q(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select count(ex.id) as count_experts from experts ex"));
    q.sql().add(QStringLiteral("left join users u on u.id = ex.user_id"));
    q.sql().add(QStringLiteral("where u.locid = :locid"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
    return q.fieldByName(QStringLiteral("count_experts")).asInteger() > 0;
}

void TUserManagerForm::tabChanged(int index)
{
    // Returns early in three cases: while FormShow sets up the tabs, on a signal for the tab
    // already recorded, and when the users tab is being left with an address CheckEmail rejects.
    // In that last case m_shownTab stays the users tab.
    if (m_showing)
        return;
    QWidget* next = PageControl->widget(index);
    if (next == m_shownTab)
        return;
    // The users tab is left only with an address that can be stored.
    if (m_shownTab == TabSheet_User && !CheckEmail())
        return;
    // The tab being left runs its exit handler first, so it stores its position and settings
    // before the next tab opens its data.
    runTabExit(m_shownTab);
    m_shownTab = next;
    runTabShow(next);
}

void TUserManagerForm::runTabShow(QWidget* tab)
{
    // Dispatches by widget; null or any other widget does nothing.
    if (tab == TabSheet_User)
        TabSheet_UserShow();
    else if (tab == TabSheet_Experts)
        TabSheet_ExpertsShow();
    else if (tab == TabSheet_Groups)
        TabSheet_GroupsShow();
    else if (tab == TabSheet_Areas)
        TabSheet_AreasShow();
}

void TUserManagerForm::runTabExit(QWidget* tab)
{
    // The same dispatch for the exit handlers; null, as after closing, does nothing.
    if (tab == TabSheet_User)
        TabSheet_UserExit();
    else if (tab == TabSheet_Experts)
        TabSheet_ExpertsExit();
    else if (tab == TabSheet_Groups)
        TabSheet_GroupsExit();
    else if (tab == TabSheet_Areas)
        TabSheet_AreasExit();
}

void TUserManagerForm::BitBtn1Click() {}

void TUserManagerForm::done(int result)
{
    // Only a visible dialog asks. When mayDiscard returns false the close is cancelled and the
    // dialog stays open; otherwise FormCloseQuery stores the layouts and settings.
    if (isVisible()) {
        if (!platform::UnsavedChanges::mayDiscard({&m_unsavedUser, &m_unsavedGroup}))
            return;
        RunGuarded([this] { FormCloseQuery(); });
    }
    // Both trackers are reset, so the next opening starts without pending changes.
    m_unsavedUser.forget();
    m_unsavedGroup.forget();
    QDialog::done(result);
}

void TUserManagerForm::FormCloseQuery()
{
    BusyCursor busy;
    // The tab shown is left with the window, so its position is there at the next opening.
    if (m_shownTab)
        runTabExit(m_shownTab);
    m_shownTab = nullptr;
    // Each grid's layout is stored, so LoadGridLayout finds it at the next opening.
    for (platform::DBGrid* grid : {DBGrid_Users, DBGrid_Experts, DBGrid_Schulung, DBGrid_Groups, DBGrid_Areas})
        SaveGridLayout(grid);
    saveUserListSettings();
    saveExpertListSettings();
    CheckAccountApplications();
}

// Users list.

void TUserManagerForm::TabSheet_UserShow()
{
    using namespace usermanager;
    {
        // Signals are blocked while the saved settings are restored, so restoring a value does not
        // reopen the list; OpenUserList below opens it once with all of them.
        const QSignalBlocker block(CheckBox_UserSortOption);
        // A stored srto of 1 checks the box, and OpenUserList turns a checked box into DESC.
        CheckBox_UserSortOption->setChecked(userSetValue(UsersGridId, "srto") == 1);
        setSortDirectionCaption(CheckBox_UserSortOption);
    }
    fillIdBox(ComboBox_Areas, QStringLiteral("areas"));
    // groups is written in backticks, the way OpenUserList writes it, so that the name is taken as
    // an identifier.
    fillIdBox(ComboBox_Groups, QStringLiteral("`groups`"));
    {
        const QSignalBlocker b1(ComboBox_UserSearchField), b2(ComboBox_UserSort), b3(ComboBox_UserFilter);
        ComboBox_UserSearchField->clear();
        // These items must keep the order of SearchFields, because the index selects the field
        // name; the sort items below must likewise match UserSortFields.
        ComboBox_UserSearchField->addItems({rslogin, rsfirstname, rslastname});
        selectSavedIndex(ComboBox_UserSearchField, userSetValue(UsersGridId, "src"));
        ComboBox_UserSort->clear();
        ComboBox_UserSort->addItems({rslogin, rsfirstname, rslastname, rsarea, rsgroup, rscollastlogin});
        selectSavedIndex(ComboBox_UserSort, userSetValue(UsersGridId, "srt"));
        ComboBox_UserFilter->clear();
        // Filter indices: 0 shows all rows, 1 shows rows with account = 0, and 2 shows rows with
        // disact = 1, as ComboBox_UserFilterChange maps them.
        ComboBox_UserFilter->addItems({rsallrecords, rsmarkedforaccount, rsdeactivatedusers});
        selectSavedIndex(ComboBox_UserFilter, userSetValue(UsersGridId, "flt"));
    }
    OpenUserList();

    // Without a stored layout, the default columns are set and then stored after the id visibility
    // is applied, so the next opening loads them.
    const bool hadLayout = LoadGridLayout(DBGrid_Users);
    if (!hadLayout)
        DBGrid_Users->setColumns({{"uid", rscolid, 50, false}, {"login", rslogin, 120, true},
                                  {"vorname", rsfirstname, 120, true}, {"nachname", rslastname, 120, true},
                                  {"AreaName", rsarea, 120, true}, {"GroupName", rsgroup, 120, true},
                                  {"lastlogin", rscollastlogin, 130, true}});
    {
        const QSignalBlocker block(CheckBox_ViewID);
        CheckBox_ViewID->setChecked(userSetValue(UsersGridId, "idx") == 1);
    }
    // Called directly because the check box's signal was blocked. It applies the stored id-column
    // visibility to whichever layout is in place.
    CheckBox_ViewIDChange();
    if (!hadLayout)
        SaveGridLayout(DBGrid_Users);
    // m_userId, stored by TabSheet_UserExit, brings the cursor back to that user when it is
    // positive.
    if (m_userId > 0)
        ZQuery_Users.locate(QStringLiteral("uid"), m_userId);
    // Refreshes the details even when locate did not move the cursor.
    ZQuery_UsersAfterScroll();
}

void TUserManagerForm::fillIdBox(QComboBox* box, const QString& table)
{
    // Signals stay blocked while the box is filled. The box gets an empty item with id 0 first,
    // then this location's rows sorted by name, with each id as item data.
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString(), 0);
    platform::Query q(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select id, name from ") + table);
    q.sql().add(QStringLiteral("where locid = :locid"));
    q.sql().add(QStringLiteral("order by name"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
    for (q.first(); !q.eof(); q.next())
        box->addItem(q.fieldByName(QStringLiteral("name")).asString(), q.fieldByName(QStringLiteral("id")).asInteger());
}

void TUserManagerForm::OpenUserList()
{
    // The select is rebuilt each time because its order by clause depends on the sort box and the
    // direction box. An index outside UserSortFields, such as -1 for an empty box, leaves the rows
    // unsorted. Example: index 3 with the box checked gives "order by AreaName DESC".
    platform::Query& q = ZQuery_Users;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select u.id as uid, u.vorname, u.nachname, u.login, u.email, u.ulanguage,"));
    q.sql().add(QStringLiteral("u.account, u.disact, u.passwrd, u.lastlogin,"));
    q.sql().add(QStringLiteral("u.area_id, a.name as AreaName, u.group_id, g.name as GroupName,"));
    q.sql().add(QStringLiteral("u.radmin, u.rstamm, u.ruserm, u.rfrmdsgn, u.rmailtempl, u.rauditv, u.raudite,"));
    q.sql().add(QStringLiteral("u.rrepv, u.rrepe, u.rinbox, u.remptyd, u.rconstrv, u.rconstre, u.rpartsv, u.rpartse,"));
    q.sql().add(QStringLiteral("ex.id as exid, ex.user_id as expert, ex.ex_active,"));
    // schulungen counts the confirm values of the expert's trainings whose fanlage is set or whose
    // confirm is 1. For a user without an expert row, ex.user_id is null and the count is 0, which
    // the paint hook treats as untrained.
    q.sql().add(QStringLiteral("(select count(confirm) from schulungen s where ex.user_id = s.expert_id "
                               "and (fanlage is not null or confirm = 1)) as schulungen"));
    q.sql().add(QStringLiteral("from users u"));
    q.sql().add(QStringLiteral("left join experts ex on ex.user_id = u.id"));
    q.sql().add(QStringLiteral("left join areas a on a.id = u.area_id"));
    q.sql().add(QStringLiteral("left join `groups` g on g.id = u.group_id"));
    q.sql().add(QStringLiteral("where u.locid = :locid"));
    const int sort = ComboBox_UserSort->currentIndex();
    if (sort >= 0 && sort < int(std::size(UserSortFields)))
        q.sql().add(QStringLiteral("order by ") + QLatin1String(UserSortFields[sort])
                    + (CheckBox_UserSortOption->isChecked() ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
    // A chosen filter is applied again to the newly opened rows; index 0 skips this step.
    if (ComboBox_UserFilter->currentIndex() > 0)
        ComboBox_UserFilterChange();
}

void TUserManagerForm::ComboBox_UserFilterChange()
{
    // Maps the filter index to a filter text and moves to the first row. Index 0, or -1, sets an
    // empty filter with filtering switched on.
    const int index = ComboBox_UserFilter->currentIndex();
    ZQuery_Users.setFilter(index == 1   ? QStringLiteral("account = 0")
                           : index == 2 ? QStringLiteral("disact = 1")
                                        : QString());
    ZQuery_Users.setFiltered(true);
    ZQuery_Users.first();
}

void TUserManagerForm::SearchUser_EditChange()
{
    // An index outside 0 to 2, such as -1 for an empty box, searches the login field.
    const int field = ComboBox_UserSearchField->currentIndex();
    usermanager::applySearch(ZQuery_Users, QLatin1String(SearchFields[field >= 0 && field < 3 ? field : 0]),
                             SearchUser_Edit->text());
}

void TUserManagerForm::ComboBox_UserSearchFieldChange()
{
    SearchUser_Edit->clear();
    SearchUser_Edit->setFocus();
}

void TUserManagerForm::ComboBox_UserSortChange()
{
    OpenUserList();
}

void TUserManagerForm::CheckBox_UserSortOptionChange()
{
    usermanager::setSortDirectionCaption(CheckBox_UserSortOption);
    OpenUserList();
}

void TUserManagerForm::CheckBox_ViewIDChange()
{
    // The box's text is a symbol: U+2261 while the id column is shown and U+2026 while it is
    // hidden. A layout without a uid column is left unchanged.
    const bool shown = CheckBox_ViewID->isChecked();
    CheckBox_ViewID->setText(shown ? QString(QChar(0x2261)) : QString(QChar(0x2026)));
    const int column = GetGridColumnIndex(QStringLiteral("uid"), DBGrid_Users);
    if (column >= 0)
        DBGrid_Users->setColumnVisible(column, shown);
}

void TUserManagerForm::ToolButton_UserRefreshClick()
{
    // Refreshes only an open list, then redisplays the current row's details either way.
    if (ZQuery_Users.active())
        ZQuery_Users.refresh();
    ZQuery_UsersAfterScroll();
}

void TUserManagerForm::TabSheet_UserExit()
{
    // An empty or closed list keeps the id stored earlier.
    if (ZQuery_Users.active() && !ZQuery_Users.isEmpty())
        m_userId = ZQuery_Users.fieldByName(QStringLiteral("uid")).asInteger();
    saveUserListSettings();
}

void TUserManagerForm::saveUserListSettings()
{
    using usermanager::savedIndex;
    // After the grid id, the values are passed in this order: id column shown, search field, sort
    // field, sort direction and filter. The check boxes give 0 or 1, and the combo boxes give
    // whatever savedIndex returns for them.
    SaveUserSet(UsersGridId, CheckBox_ViewID->isChecked() ? 1 : 0, savedIndex(ComboBox_UserSearchField),
                savedIndex(ComboBox_UserSort), CheckBox_UserSortOption->isChecked() ? 1 : 0, savedIndex(ComboBox_UserFilter));
}

bool TUserManagerForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the mail box for another control of the window, not the window losing its focus.
    // Checked once the click that took the focus (a tab, a button) has done its work, so the tab
    // shown and the page shown stay one.
    if (watched == Edit_Email && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, [this] {
                // Not when the cursor is back in the box (a check on the way put it there).
                if (isVisible() && QApplication::focusWidget() != Edit_Email)
                    Edit_EmailExit();
            }, Qt::QueuedConnection);
    }
    // The event is always passed on; the filter never consumes it.
    return QDialog::eventFilter(watched, event);
}

void RegisterUserManager(TKarvex_MainForm& mainForm)
{
    // The menu opens the dialog only for users whose ruserm is 1, and ShowUserManagerForm checks
    // the right again through RequireRight.
    QObject::connect(mainForm.Mnu_UserManager, &QAction::triggered, &mainForm, [] {
        if (CurrentUser.ruserm == 1)
            RunGuarded([] { ShowUserManagerForm(); });
    });
}

int ShowUserManagerForm()
{
    // Returns Rejected without opening anything when the right is missing; otherwise it returns
    // the result of the form UserManagerDialog hands out.
    if (!RequireRight(&TUser::ruserm))
        return QDialog::Rejected;
    return platform::interaction().execDialog(UserManagerDialog());
}
