#pragma once

#include "core/Hooks.h"
#include "core/UserRights.h"

#include "platform/ui/DBGrid.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace platform {
class DBGrid;
class SideBar;
class SideBarGroup;
}  // namespace platform

// The main window: top panel with the login button, side bar, the six tab pages, bottom panel,
// status bar and main menu. Controls are members whose Qt object names are their names here.
class TKarvex_MainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TKarvex_MainForm(QWidget* parent = nullptr);
    ~TKarvex_MainForm() override;

    // Top panel.
    QFrame* MainTopPanel = nullptr;
    QPushButton* Login_BitBtn = nullptr;
    QFrame* Panel68 = nullptr;  // holds the tab-close image; shown while a page is active
    QLabel* Image_TabClose = nullptr;
    QLabel* Image_AppAward = nullptr;

    // Side bar, collapsed or expanded to one of its two widths; collapsed at least this wide, and as
    // wide as the buttons it keeps showing (CollapsedSideBarWidth).
    static constexpr int SideBarCollapsedWidth = 22;
    static constexpr int SideBarExpandedWidth = 170;
    QFrame* Panel_XPMove = nullptr;
    QToolBar* ToolBar_System = nullptr;
    QToolButton* ToolButton_Add_Inbox = nullptr;
    platform::SideBar* SideBar = nullptr;
    platform::SideBarGroup* JvXPBar2 = nullptr;  // never shown
    platform::SideBarGroup* JvXPBar3 = nullptr;  // "Module"
    platform::SideBarGroup* JvXPBar4 = nullptr;  // "Stammdaten"
    platform::SideBarGroup* JvXPBar1 = nullptr;  // "Funktionen"
    QToolButton* SpeedButton_MoveXPMenu = nullptr;

    // Pages, in their index order.
    QTabWidget* MainPageControl = nullptr;
    QWidget* TabSheet_Info = nullptr;
    QWidget* TabSheet_Kontrollen = nullptr;
    QWidget* TabSheet_Anlagen = nullptr;
    QWidget* TabSheet_Teile = nullptr;
    QWidget* TabSheet_Reparaturen = nullptr;
    QWidget* TabSheet_MailLog = nullptr;
    QFrame* Panel31 = nullptr;  // notice panel on the info board
    // Inner pages of the repairs page and of its order details.
    QTabWidget* PageControl_Reparaturen = nullptr;
    QWidget* TabSheet_Mandate = nullptr;
    QWidget* TabSheet_CallList = nullptr;
    QTabWidget* PageControl_MandatDetails = nullptr;
    QWidget* TabSheet_MandatDetailsListen = nullptr;
    QWidget* TabSheet_MandatDetailsParts = nullptr;

    // The grids of the pages; each main list's grid carries its grid id.
    platform::DBGrid* DBGrid_Inbox = nullptr;
    platform::DBGrid* DBGrid_InboxEmptying = nullptr;
    platform::DBGrid* DBGrid_AdminInfo = nullptr;
    platform::DBGrid* DBGrid_Kontrollen = nullptr;
    platform::DBGrid* DBGrid_KontrollAnlagen = nullptr;
    platform::DBGrid* DBGrid_KontrollUsers = nullptr;
    platform::DBGrid* DBGrid_KontrollList = nullptr;
    platform::DBGrid* DBGrid_Anlagen = nullptr;
    platform::DBGrid* DBGrid_AnlagenRows = nullptr;
    platform::DBGrid* DBGrid_Teile = nullptr;
    platform::DBGrid* DBGrid_Mandate = nullptr;
    platform::DBGrid* DBGrid_MandatParts = nullptr;
    platform::DBGrid* DBGrid_MandatListen = nullptr;
    platform::DBGrid* DBGrid_RepStatusMeldeList = nullptr;
    platform::DBGrid* DBGrid_RepStatusMeldeListEntry = nullptr;
    platform::DBGrid* DBGrid_MailLog = nullptr;

    // A control of a page's tool bars and filters by its name (null when there is none). Those the
    // frame made are found at once; a search of every page is slow and the modules ask often.
    template <typename T>
    T* PageControl(const char* name) const
    {
        const QString wanted = QLatin1String(name);
        if (QWidget* made = m_pageControls.value(wanted); made && made->objectName() == wanted)
            if (T* control = qobject_cast<T*>(made))
                return control;
        return MainPageControl->findChild<T*>(wanted);
    }

    // The grids of a page whose layouts its show and leave handlers load and store.
    QList<platform::DBGrid*> PageGrids(QWidget* page) const;
    QList<platform::DBGrid*> MainGrids() const;

    // Bottom panel.
    QFrame* Panel3 = nullptr;  // the bottom panel: expert image, progress, logo
    QLabel* Image_UserExpert = nullptr;
    QFrame* Panel_ProgressBar = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* Label_ProgressBar = nullptr;
    QLabel* Image_UserLogo = nullptr;

    QStatusBar* StatusBar = nullptr;
    // The status bar's panels, left to right.
    enum class StatusPanel {
        UserId,            // id of the explicitly logged-in user
        UserName,          // his display name, else the Windows user name
        ChosenSite,        // the chosen site's name when it is not the configured one
        ActiveInspection,  // the user's active inspection
        Language,          // the language code
        Unused,
        MailSystem,        // the mail system's state
        Sites,             // the sites of this system id, from two on
        Systems,           // the system ids of the database, from two on
        DeveloperMode,     // "dev" in developer mode
    };
    static constexpr int StatusPanelCount = 10;
    std::array<QLabel*, StatusPanelCount> StatusPanels{};
    QLabel* StatusBar_Note = nullptr;  // the note beside the panels
    // Shows the note for a while beside the panels; an empty text takes it away.
    void showStatusNote(const QString& text);

    // Main menu. Submenus are reached through their menu actions (Mnu_SystemData, Mnu_admin).
    QMenu* fMnu_Prg = nullptr;
    QAction* MnuLogin = nullptr;
    QAction* MnuLogout = nullptr;
    QAction* Mnu_AddEntry = nullptr;
    QAction* MenuItem7 = nullptr;  // separator before the account items
    QAction* MnuAccountSetting = nullptr;
    QAction* Mnu_UserManager = nullptr;
    QAction* MnuAccountApply = nullptr;
    QAction* MenuItem8 = nullptr;  // separator before "Systemdaten"
    QMenu* Mnu_SystemDataMenu = nullptr;
    QAction* Mnu_SystemData = nullptr;
    QAction* MnuAreas = nullptr;
    QAction* MnuLocations = nullptr;
    QAction* MenuItem4 = nullptr;  // separator before the administration menu
    QMenu* Mnu_adminMenu = nullptr;
    QAction* Mnu_admin = nullptr;
    QAction* Mnu_FormDesigner = nullptr;
    QAction* Mnu_MailTemplates = nullptr;
    QAction* MenuItem2 = nullptr;  // separator before the database items
    QAction* Mnu_Database = nullptr;
    QAction* mnu_PrgSetup = nullptr;
    QAction* Mnu_SuperAdmin = nullptr;
    QAction* MenuItem5 = nullptr;  // separator before the SQL viewer and updates
    QAction* MnuSQLViewer = nullptr;
    QAction* Mnu_Updates = nullptr;
    QAction* MenuItem3 = nullptr;  // separator before the change of site
    QAction* Mnu_ChangeLocid = nullptr;
    QAction* MenuItem1 = nullptr;  // separator after the change of site
    QAction* Mnu_PrgExit = nullptr;
    QMenu* fMnu_Info = nullptr;
    QAction* mnu_ohs = nullptr;
    QAction* mnu_Help = nullptr;
    QAction* mnu_RTF_SchnellEinstieg = nullptr;
    QAction* MenuItem10 = nullptr;  // separator after the help items
    QAction* mnu_Info = nullptr;
    QAction* mnu_About = nullptr;

    void SetStatusPanel(StatusPanel panel, const QString& text);
    QString StatusPanelText(StatusPanel panel) const;

    // What the window shows for the session (the reaction to the session's signals).
    void ShowSessionStatus();
    void ApplySessionMenus();
    void ApplyRightMenus();
    void ApplySideBarRights();
    void ApplyServiceMenus();
    // The help items of the info menu by the help files beside the program.
    void ApplyHelpMenus();
    void ToggleSideBar();
    void CollapseSideBar();  // narrow, the button's arrow and hint offer to show it
    int CollapsedSideBarWidth() const;

    // Hidden pages keep their place; only the tab is hidden.
    void SetPageShown(QWidget* page, bool shown);
    bool PageShown(QWidget* page) const;
    // The page's tab made visible and active, with the tab-close image.
    void ShowPage(QWidget* page);
    // Every tab hidden; the active page is hidden last, so no other page becomes active on the way.
    void HideAllPages();

    // Handlers. The constructor runs FormCreate (the window's own set-up); the program entry runs
    // LoadConfigAndConnect after it and FormShow once the window is shown.
    void FormCreate();
    // StartMainSystem, then the subsystems' start steps (the hook `started`).
    void FormShow();
    bool FormCloseQuery();
    // The window's keys that are no menu command's (those are their items' shortcuts); true when
    // the key was one of them.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void MainPageControlChange();
    void Image_TabCloseClick();
    void Login_BitBtnClick();
    void JvXPBar3Items0Click();
    void JvXPBar3Items1Click();
    void JvXPBar4Items0Click();
    void JvXPBar4Items1Click();
    void JvXPBar1Items0Click();
    void SpeedButton_MoveXPMenuClick();

    // Menu commands.
    void Mnu_AddEntryClick();
    void MnuAccountSettingClick();
    void Mnu_UserManagerClick();
    void MnuAccountApplyClick();
    void MnuLocationsClick();
    void Mnu_FormDesignerClick();
    void Mnu_MailTemplatesClick();
    void Mnu_DatabaseClick();
    void mnu_PrgSetupClick();
    // What saved program options (the options dialog's result 10) end in: the explicit login.
    bool LogoutForChangedSettings();
    void Mnu_SuperAdminClick();
    void MnuSQLViewerClick();
    void Mnu_UpdatesClick();
    void Mnu_ChangeLocidClick();
    void mnu_ohsClick();
    void mnu_HelpClick();
    void mnu_InfoClick();
    void mnu_AboutClick();
    void mnu_RTF_SchnellEinstiegClick();

    // Page show and leave: the page's grids load their layout files when shown and store them
    // when left; the tab modules add their lists to these.
    void PageShow(QWidget* page);
    void PageExit(QWidget* page);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildSideBar(QFrame* side);
    void buildPages(QWidget* central);
    void buildMenu();
    void connectSession();
    bool sideBarGroupShown() const;
    void showSiteCounts();
    void activateNextPage();
    void pageActivated();
    MainPage mainPageOf(QWidget* page) const;
    void storePageGrids(QWidget* page);
    // The layout a grid had when its page was shown, and whether that was for an automatic login.
    struct ShownLayout {
        bool automatic = false;
        QList<platform::DBGrid::Column> columns;
    };
    // A leaving page writes its grids' layouts; in an automatic login only those the user changed.
    bool layoutToStore(const platform::DBGrid* grid) const;
    QHash<const platform::DBGrid*, ShownLayout> m_shownLayouts;
    QHash<QString, QPointer<QWidget>> m_pageControls;  // the page rows' controls by name
    QWidget* m_currentPage = nullptr;
    int m_siteCount = 0;    // sites of this system id, as ShowSessionStatus counted them
    int m_systemCount = 0;  // system ids of the database
    QWidget* m_statusRow = nullptr;
    QTimer m_noteTimer;
};

extern TKarvex_MainForm* Karvex_MainForm;

// Writes the captions of the main window from their resource strings.
void SetMainFormCaptions();

// Where a command of the program menu is found, as the menus name it in the user's language:
// "Programm > Admistration > Formular Manager", "Programm > Benutzer Verwaltung".
enum class AdminMenuItem { FormManager, Database, SuperAdminPassword, UserManager };
QString AdminMenuPath(AdminMenuItem item);

// The refusal of a command the user has no right for, naming the rights that allow it (NoRightMessage).
void ShowNoRightMessage(std::initializer_list<UserRight> rights, bool expertMayToo = false);
// The refusal of a command of the super administrator.
void ShowNoSuperAdminMessage();
// "keine Verbindung zur Datenbank" and where the connection is set up.
QString NoConnectionText();
// The refusal of a command that needs the connection: the no-right line and NoConnectionText().
void ShowNoConnectionRefusal();

// A line in the main window's status bar saying what a command just stored; it shows for a while
// beside the panels. An empty text takes it away. Nothing without a main window.
void ShowStatusNote(const QString& text);
// The line shown now, empty when none.
QString StatusNote();
