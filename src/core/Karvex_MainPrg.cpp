#include "core/Karvex_MainPrg.h"

#include "core/DBConnect.h"
#include "core/SEH_RTFReader.h"
#include "core/about.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/karvex_mainresstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TKarvex_MainForm* Karvex_MainForm = nullptr;

std::vector<const platform::ResourceString*> karvex_mainprg_ResourceStrings()
{
    return {KARVEX_MAINPRG_STRINGS(KARVEX_RS_POINTER)};
}

std::vector<const platform::ResourceString*> karvex_mainresstrings_ResourceStrings()
{
    return {KARVEX_MAINRESSTRINGS_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

constexpr int StatusPanelWidths[TKarvex_MainForm::StatusPanelCount] = {60, 250, 200, 220, 50, 80, 250, 180, 180, 50};
constexpr const char* StatusPanelDesignTexts[TKarvex_MainForm::StatusPanelCount] = {
    "UID", "WinUser", "", "", "lang", "", "Mail System", "Standorte", "Systeme", ""};

// The status bar's panels at their fixed widths from the left; what does not fit is cut off at the
// window's edge, so the panels impose no minimum width on the window.
class StatusPanelRow : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {totalWidth(), panelHeight()}; }
    QSize minimumSizeHint() const override { return {1, panelHeight()}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        int x = 0;
        const auto panels = findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (int i = 0; i < panels.size() && i < TKarvex_MainForm::StatusPanelCount; ++i) {
            panels[i]->setGeometry(x, 0, StatusPanelWidths[i], height());
            x += StatusPanelWidths[i] + Gap;
        }
    }

private:
    static constexpr int Gap = 2;
    static int totalWidth()
    {
        int width = 0;
        for (int w : StatusPanelWidths)
            width += w + Gap;
        return width;
    }
    int panelHeight() const { return fontMetrics().height() + 6; }
};

}  // namespace

TKarvex_MainForm::TKarvex_MainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Karvex_MainForm"));
    Karvex_MainForm = this;
    buildLayout();
    buildMenu();
    FormCreate();
}

TKarvex_MainForm::~TKarvex_MainForm()
{
    if (Karvex_MainForm == this)
        Karvex_MainForm = nullptr;
}

void TKarvex_MainForm::buildLayout()
{
    auto* central = named(new QWidget(this), "CentralWidget");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    MainTopPanel = panel(central, "MainTopPanel");
    MainTopPanel->setFixedHeight(44);
    auto* top = new QHBoxLayout(MainTopPanel);
    top->setContentsMargins(4, 2, 4, 2);
    Login_BitBtn = named(new QPushButton(MainTopPanel), "Login_BitBtn");
    Login_BitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    top->addWidget(Login_BitBtn);
    top->addStretch(1);
    Panel68 = panel(MainTopPanel, "Panel68");
    auto* tabCloseLayout = new QHBoxLayout(Panel68);
    tabCloseLayout->setContentsMargins(0, 0, 0, 0);
    Image_TabClose = named(new QLabel(Panel68), "Image_TabClose");
    Image_TabClose->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    tabCloseLayout->addWidget(Image_TabClose);
    top->addWidget(Panel68);
    Image_AppAward = named(new QLabel(MainTopPanel), "Image_AppAward");
    Image_AppAward->setMaximumSize(120, 40);
    Image_AppAward->setScaledContents(true);
    top->addWidget(Image_AppAward);
    column->addWidget(MainTopPanel);

    auto* middle = new QHBoxLayout();
    middle->setSpacing(0);
    Panel_XPMove = panel(central, "Panel_XPMove");
    Panel_XPMove->setFrameShape(QFrame::StyledPanel);
    Panel_XPMove->setFixedWidth(170);
    auto* side = new QVBoxLayout(Panel_XPMove);
    side->setContentsMargins(0, 0, 0, 0);
    ToolBar_System = named(new QToolBar(Panel_XPMove), "ToolBar_System");
    ToolBar_System->setOrientation(Qt::Vertical);
    ToolButton_Add_Inbox = named(new QToolButton(ToolBar_System), "ToolButton_Add_Inbox");
    ToolButton_Add_Inbox->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    ToolBar_System->addWidget(ToolButton_Add_Inbox);
    side->addWidget(ToolBar_System);
    side->addStretch(1);
    SpeedButton_MoveXPMenu = named(new QToolButton(Panel_XPMove), "SpeedButton_MoveXPMenu");
    SpeedButton_MoveXPMenu->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    side->addWidget(SpeedButton_MoveXPMenu);
    middle->addWidget(Panel_XPMove);

    MainPageControl = named(new QTabWidget(central), "MainPageControl");
    struct PageDef {
        QWidget** page;
        const char* name;
        const char* helpKeyword;
    };
    const PageDef pages[] = {
        {&TabSheet_Info, "TabSheet_Info", "html/Info-Board.html"},
        {&TabSheet_Kontrollen, "TabSheet_Kontrollen", "html/Kontrollen.html"},
        {&TabSheet_Anlagen, "TabSheet_Anlagen", "html/Anlagen.html"},
        {&TabSheet_Teile, "TabSheet_Teile", "html/Teile.html"},
        {&TabSheet_Reparaturen, "TabSheet_Reparaturen", "html/Reparaturen.html"},
        {&TabSheet_MailLog, "TabSheet_MailLog", ""},
    };
    for (const PageDef& def : pages) {
        *def.page = named(new QWidget(MainPageControl), def.name);
        if (*def.helpKeyword)
            SetHelpKeyword(*def.page, QLatin1String(def.helpKeyword));
        MainPageControl->addTab(*def.page, QString());
    }
    auto* infoLayout = new QVBoxLayout(TabSheet_Info);
    Panel31 = panel(TabSheet_Info, "Panel31");
    infoLayout->addStretch(1);
    infoLayout->addWidget(Panel31);
    middle->addWidget(MainPageControl, 1);
    column->addLayout(middle, 1);

    Panel3 = panel(central, "Panel3");
    Panel3->setFixedHeight(48);
    auto* bottom = new QHBoxLayout(Panel3);
    bottom->setContentsMargins(4, 2, 4, 2);
    Image_UserExpert = named(new QLabel(Panel3), "Image_UserExpert");
    Image_UserExpert->setFixedSize(40, 40);
    bottom->addWidget(Image_UserExpert);
    bottom->addStretch(1);
    Panel_ProgressBar = panel(Panel3, "Panel_ProgressBar");
    auto* progress = new QHBoxLayout(Panel_ProgressBar);
    progress->setContentsMargins(0, 0, 0, 0);
    ProgressBar = named(new QProgressBar(Panel_ProgressBar), "ProgressBar");
    Label_ProgressBar = named(new QLabel(Panel_ProgressBar), "Label_ProgressBar");
    progress->addWidget(ProgressBar);
    progress->addWidget(Label_ProgressBar);
    bottom->addWidget(Panel_ProgressBar);
    bottom->addStretch(1);
    Image_UserLogo = named(new QLabel(Panel3), "Image_UserLogo");
    Image_UserLogo->setMaximumSize(160, 44);
    Image_UserLogo->setScaledContents(true);
    bottom->addWidget(Image_UserLogo);
    column->addWidget(Panel3);
    setCentralWidget(central);

    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    auto* row = new StatusPanelRow(StatusBar);
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto* label = new QLabel(QLatin1String(StatusPanelDesignTexts[i]), row);
        label->setObjectName(QStringLiteral("StatusBar_Panel%1").arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        StatusPanels[size_t(i)] = label;
    }
    StatusBar->addWidget(row, 1);
    setStatusBar(StatusBar);
}

void TKarvex_MainForm::buildMenu()
{
    auto action = [this](QMenu* menu, const char* name) {
        QAction* item = menu->addAction(QString());
        item->setObjectName(QLatin1String(name));
        return item;
    };
    fMnu_Prg = named(menuBar()->addMenu(QString()), "fMnu_Prg");
    Mnu_Database = action(fMnu_Prg, "Mnu_Database");
    Mnu_SuperAdmin = action(fMnu_Prg, "Mnu_SuperAdmin");
    fMnu_Prg->addSeparator();
    Mnu_PrgExit = action(fMnu_Prg, "Mnu_PrgExit");
    Mnu_PrgExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    fMnu_Info = named(menuBar()->addMenu(QString()), "fMnu_Info");
    mnu_ohs = action(fMnu_Info, "mnu_ohs");
    mnu_Help = action(fMnu_Info, "mnu_Help");
    mnu_RTF_SchnellEinstieg = action(fMnu_Info, "mnu_RTF_SchnellEinstieg");
    MenuItem10 = fMnu_Info->addSeparator();
    MenuItem10->setObjectName(QStringLiteral("MenuItem10"));
    mnu_Info = action(fMnu_Info, "mnu_Info");
    mnu_About = action(fMnu_Info, "mnu_About");
    mnu_RTF_SchnellEinstieg->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
    // Shown by the help set-up once it found the files.
    for (QAction* item : {mnu_Help, mnu_RTF_SchnellEinstieg, MenuItem10})
        item->setVisible(false);

    connect(Mnu_Database, &QAction::triggered, this, [this] { RunGuarded([this] { Mnu_DatabaseClick(); }); });
    connect(Mnu_SuperAdmin, &QAction::triggered, this, [this] { Mnu_SuperAdminClick(); });
    connect(Mnu_PrgExit, &QAction::triggered, this, [this] { close(); });
    connect(mnu_ohs, &QAction::triggered, this, [] { ShowContextHelp(QApplication::focusWidget()); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_HelpClick(); });
    connect(mnu_Info, &QAction::triggered, this, [this] { mnu_InfoClick(); });
    connect(mnu_RTF_SchnellEinstieg, &QAction::triggered, this, [] { RunGuarded([] { ShowQuickStartReader(); }); });
    connect(mnu_About, &QAction::triggered, this, [] { RunGuarded([] { ShowAboutBox(); }); });
}

void TKarvex_MainForm::SetStatusPanel(int index, const QString& text)
{
    if (index >= 0 && index < StatusPanelCount)
        StatusPanels[size_t(index)]->setText(text);
}

QString TKarvex_MainForm::StatusPanelText(int index) const
{
    return index >= 0 && index < StatusPanelCount ? StatusPanels[size_t(index)]->text() : QString();
}

void TKarvex_MainForm::SetPageShown(QWidget* page, bool shown)
{
    MainPageControl->setTabVisible(MainPageControl->indexOf(page), shown);
}

bool TKarvex_MainForm::PageShown(QWidget* page) const
{
    return MainPageControl->isTabVisible(MainPageControl->indexOf(page));
}

void TKarvex_MainForm::FormCreate()
{
    SetHelpKeyword(this, QStringLiteral("html/Programm.html"));
    setWindowTitle(rsdesigncaption);
    resize(1260, 690);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowState(windowState() | Qt::WindowMaximized);
    MainPageControl->setCurrentIndex(0);
    Panel68->hide();
    Panel_ProgressBar->hide();
    Panel31->hide();
    DataModul->MemDataset.open();
    RunGuarded([] { LoadConfigAndConnect(); });
    SetMainFormCaptions();
}

void TKarvex_MainForm::FormShow()
{
    RunGuarded([] { StartMainSystem(); });
}

bool TKarvex_MainForm::FormCloseQuery()
{
    if (!platform::interaction().confirm(rsuc_exitapplication, platform::Answer::Yes))
        return false;
    return RunGuarded([] {
        if (DataModul->connected())
            DataModul->ZConnection.disconnect();
    });
}

void TKarvex_MainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FormShow();
}

void TKarvex_MainForm::closeEvent(QCloseEvent* event)
{
    // An end requested during start-up or by a dialog asks nothing more.
    if (platform::interaction().endRequested() || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TKarvex_MainForm::Mnu_DatabaseClick()
{
    if (!CurrentUser.SuperAdmin)
        AskSuperAdminPassword();
    if (!CurrentUser.SuperAdmin)
        return;
    ShowDBConnectForm();
}

void TKarvex_MainForm::Mnu_SuperAdminClick()
{
    ChangeSuperAdminPassword();
}

void TKarvex_MainForm::mnu_HelpClick()
{
    OpenCompiledHelp();
}

void TKarvex_MainForm::mnu_InfoClick()
{
    if (!AppConfig.Homepage.isEmpty())
        OpenWebAddress(AppConfig.Homepage);
}

void SetMainFormCaptions()
{
    TKarvex_MainForm* form = Karvex_MainForm;
    if (!form)
        return;
    form->fMnu_Prg->setTitle(rsmnuapplication);
    form->Mnu_Database->setText(rsmnudatabase);
    form->Mnu_SuperAdmin->setText(rsmnusuperadmin);
    form->Mnu_PrgExit->setText(rsmnuprgexit);
    form->fMnu_Info->setTitle(rsmnuinfo);
    form->mnu_ohs->setText(rsmnuohs.text() + QString(10, u' ') + QStringLiteral("F1"));
    form->mnu_Help->setText(rsmnuhelp);
    form->mnu_RTF_SchnellEinstieg->setText(rsmnuseh);
    form->mnu_Info->setText(rsmnuservice);
    form->mnu_About->setText(rsmnuabout.text() + QStringLiteral(" Karvex-Tool  v.") + ProgramVersionText());
    form->Image_TabClose->setToolTip(rstabclose);
    form->ToolButton_Add_Inbox->setToolTip(rsmnuaddinbox);
    form->Image_AppAward->setToolTip(rsaward);
    const QWidget* pages[] = {form->TabSheet_Info,  form->TabSheet_Kontrollen,  form->TabSheet_Anlagen,
                              form->TabSheet_Teile, form->TabSheet_Reparaturen, form->TabSheet_MailLog};
    const platform::ResourceString* captions[] = {&rsinfo, &rsaudits, &rsanlagen, &rsteile, &rsreparaturen, &rsmaillog};
    for (size_t i = 0; i < std::size(pages); ++i)
        form->MainPageControl->setTabText(form->MainPageControl->indexOf(const_cast<QWidget*>(pages[i])), captions[i]->text());
    if (!CurrentUser.LoggedIn)
        form->Login_BitBtn->setText(rslogin);
}
