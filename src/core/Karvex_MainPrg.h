#pragma once

#include <QMainWindow>

#include <array>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;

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
    QFrame* Panel68 = nullptr;
    QLabel* Image_TabClose = nullptr;
    QLabel* Image_AppAward = nullptr;

    // Side bar.
    QFrame* Panel_XPMove = nullptr;
    QToolBar* ToolBar_System = nullptr;
    QToolButton* ToolButton_Add_Inbox = nullptr;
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

    // Bottom panel.
    QFrame* Panel3 = nullptr;
    QLabel* Image_UserExpert = nullptr;
    QFrame* Panel_ProgressBar = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* Label_ProgressBar = nullptr;
    QLabel* Image_UserLogo = nullptr;

    QStatusBar* StatusBar = nullptr;
    static constexpr int StatusPanelCount = 10;
    std::array<QLabel*, StatusPanelCount> StatusPanels{};

    // Main menu.
    QMenu* fMnu_Prg = nullptr;
    QAction* Mnu_Database = nullptr;
    QAction* Mnu_SuperAdmin = nullptr;
    QAction* Mnu_PrgExit = nullptr;
    QMenu* fMnu_Info = nullptr;
    QAction* mnu_ohs = nullptr;
    QAction* mnu_Help = nullptr;
    QAction* mnu_RTF_SchnellEinstieg = nullptr;
    QAction* MenuItem10 = nullptr;
    QAction* mnu_Info = nullptr;
    QAction* mnu_About = nullptr;

    void SetStatusPanel(int index, const QString& text);
    QString StatusPanelText(int index) const;

    // Hidden pages keep their place; only the tab is hidden.
    void SetPageShown(QWidget* page, bool shown);
    bool PageShown(QWidget* page) const;

    // Handlers.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void Mnu_DatabaseClick();
    void Mnu_SuperAdminClick();
    void mnu_HelpClick();
    void mnu_InfoClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildMenu();
    bool shownOnce_ = false;
};

extern TKarvex_MainForm* Karvex_MainForm;

// Writes the captions of the main window from their resource strings.
void SetMainFormCaptions();
