/*
 * Builds and runs the program's main window: a top panel, a collapsible side bar, six tab pages of
 * data grids with their rows of controls, the menu, and a status bar of fixed panels with a timed
 * note. The constructor publishes the window in Karvex_MainForm, lays out the widgets, builds the
 * menu and installs an application-wide event filter for keys. FormShow later starts the main
 * system and applies the connected state. Every change of page goes through pageActivated, which
 * runs the leave and show hooks and loads or stores each grid's layout for the user. Menu commands
 * run inside RunGuarded, and SetMainFormCaptions applies the texts of the current language to
 * every item.
 */
#include "core/Guarded.h"
#include "core/Karvex_MainPrg.h"
#include "core/MainWindowKeys.h"
#include "core/WriteGuard.h"
#include "core/ToolIcons.h"

#include "core/AccountApply.h"
#include "core/DBConnect.h"
#include "core/Hooks.h"
#include "core/Login.h"
#include "core/SEH_RTFReader.h"
#include "core/about.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/UserRights.h"
#include "core/karvex_mainresstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_location.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/karvex_mainsys_session.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QSplitter>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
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

#include <algorithm>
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

using platform::named;

void loadPicture(QLabel* image, const QString& path, bool hideWhenMissing)
{
    // A missing or unloadable file clears the label; only with hideWhenMissing is the label hidden
    // as well.
    QPixmap picture;
    if (platform::fileExists(path) && picture.load(path)) {
        image->setPixmap(picture);
        image->show();
    } else {
        image->clear();
        if (hideWhenMissing)
            image->hide();
    }
}

// Panels start without a frame; callers that want one set another shape, as Panel_XPMove does.
QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// Design widths in pixels, indexed like StatusPanel. Their sum is 1520, and adding 2 pixels of gap
// per panel gives the row's preferred width of 1540.
constexpr int StatusPanelWidths[TKarvex_MainForm::StatusPanelCount] = {60, 250, 200, 220, 50, 80, 250, 180, 180, 50};

// What each panel shows, its text until the panel is first written.
const platform::ResourceString* const StatusPanelNames[TKarvex_MainForm::StatusPanelCount] = {
    &rsstatususerid, &rsstatussystemuser, nullptr, nullptr, &rsstatuslanguage, nullptr, &rsstatusmailsystem,
    &rssites, &rssystems, nullptr};
// A dynamic property marking a panel whose text is still its name. SetStatusPanel clears it, and
// SetMainFormCaptions retranslates only the marked panels.
constexpr const char* NamesItsContent = "namesItsContent";

// A note disappears 15 seconds after it was last set.
constexpr int StatusNoteMilliseconds = 15000;

// The status bar's panels from the left, each at least as wide as its text, at its design width
// where the row has room; a shown note stands at the right beside them, so it never hides a panel.
// The panels impose no minimum width on the window: what the row cannot hold is cut off at its edge.
class StatusPanelRow : public QWidget {
public:
    // The hidden twin copies the note's text format, frame, margin and indent, so its size hint is
    // what the note would need for its whole text.
    StatusPanelRow(QWidget* parent, QLabel* note) : QWidget(parent), m_note(note), m_measure(new QLabel(this))
    {
        note->setParent(this);
        m_measure->setTextFormat(note->textFormat());
        m_measure->setFrameShape(note->frameShape());
        m_measure->setMargin(note->margin());
        m_measure->setIndent(note->indent());
        m_measure->hide();
    }
    // The preferred size is the design widths at one line's height. A minimum width of 1 lets the
    // window become narrower than the panels.
    QSize sizeHint() const override { return {totalWidth(), panelHeight()}; }
    QSize minimumSizeHint() const override { return {1, panelHeight()}; }
    void addPanel(QLabel* panel)
    {
        panel->setParent(this);
        m_panels.append(panel);
    }
    // The note's whole text, also its tool tip; an empty one hides it.
    void setNote(const QString& text)
    {
        m_noteText = text;
        m_note->setToolTip(text);
        m_note->setHidden(text.isEmpty());
        layoutPanels();
    }
    void layoutPanels()
    {
        // Room goes first to every panel's text, then to the note's text, then to the panels'
        // design widths alike. A note that still does not fit is shortened in the middle, its
        // whole text in its tool tip.
        const int count = int(m_panels.size());
        QList<int> widths;
        int needed = 0;
        int extra = 0;
        for (int i = 0; i < count; ++i) {
            // An empty panel needs no width. extra adds up how far each design width exceeds what
            // the panel's text needs.
            const int need = m_panels[i]->text().isEmpty() ? 0 : m_panels[i]->minimumSizeHint().width();
            widths << need;
            needed += need;
            extra += std::max(0, StatusPanelWidths[i] - need);
        }
        // room is what is left after the texts and one gap per panel. For example, width 1000 with
        // 10 panels whose texts need 600 leaves 1000 - 20 - 600 = 380.
        int room = std::max(0, width() - count * Gap - needed);
        if (!m_note->isHidden()) {
            // The whole text is measured on a hidden twin: each change of the shown label's text
            // asks this row for a layout again, so that one is set once, and only when it differs.
            m_measure->setFont(m_note->font());
            m_measure->setText(m_noteText);
            const QFontMetrics metrics = m_note->fontMetrics();
            // frame is the label's own overhead beyond the text (frame, margin, indent). It is
            // taken off before eliding, so the shortened text fits inside the label.
            const int whole = m_measure->minimumSizeHint().width();
            const int frame = whole - metrics.horizontalAdvance(m_noteText);
            // The note gets at most its whole width and at most the room left after its gap.
            // Continuing the example, a note needing 500 gets 378 and is shortened in the middle.
            const int noteWidth = std::min(whole, std::max(0, room - Gap));
            const QString shown = noteWidth < whole
                                      ? metrics.elidedText(m_noteText, Qt::ElideMiddle, std::max(0, noteWidth - frame))
                                      : m_noteText;
            if (m_note->text() != shown)
                m_note->setText(shown);
            room -= noteWidth + Gap;
            // The note is aligned to the row's right edge, and the panels are placed from the
            // left.
            m_note->setGeometry(width() - noteWidth, 0, noteWidth, height());
        }
        // share is the fraction of each panel's surplus that the remaining room can pay, capped at
        // 1, and 0 when no panel has a surplus. Room 0 after the note leaves every panel at its
        // text width; room 190 with extra 380 gives each panel half its surplus.
        const double share = extra > 0 ? std::min(1.0, double(std::max(0, room)) / extra) : 0.0;
        int x = 0;
        for (int i = 0; i < count; ++i) {
            // A panel needing 40 with a design width of 60 gets 40 + int(20 × share), for example
            // 50 at share 0.5; the cast rounds down.
            const int w = widths[i] + int(std::max(0, StatusPanelWidths[i] - widths[i]) * share);
            m_panels[i]->setGeometry(x, 0, w, height());
            x += w + Gap;
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutPanels(); }
    bool event(QEvent* event) override
    {
        // A panel's new text asks its parent for room.
        if (event->type() == QEvent::LayoutRequest)
            layoutPanels();
        return QWidget::event(event);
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
    // The height is the font's line height plus 6 pixels.
    int panelHeight() const { return fontMetrics().height() + 6; }

    QLabel* m_note;
    QLabel* m_measure;  // never shown: measures the note's whole text
    // The full note, kept apart from m_note's text, which may hold the shortened form.
    QString m_noteText;
    QList<QLabel*> m_panels;
};

}  // namespace


TKarvex_MainForm::TKarvex_MainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Karvex_MainForm"));
    // Published before the build steps, so FormCreate and free functions such as ShowStatusNote
    // reach the window while it is being set up.
    Karvex_MainForm = this;
    buildLayout();
    buildMenu();
    AddMainWindowKeys(*this);
    connectSession();
    // Installed on the whole application, so a key pressed in any child widget reaches
    // FormKeyDown; the destructor removes it again.
    qApp->installEventFilter(this);
    SEHReaderSaveUserSet = SaveUserSet;
    // FormCreate comes after the build steps because it hides panels made there and opens the
    // notice table.
    FormCreate();
}

TKarvex_MainForm::~TKarvex_MainForm()
{
    // The first step undoes the constructor's application-wide filter.
    qApp->removeEventFilter(this);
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
    Login_BitBtn->setIcon(platform::standardIcon(QStyle::SP_DialogApplyButton));
    top->addWidget(Login_BitBtn);
    top->addStretch(1);
    // Panel68 holds the tab-close image; MainPageControlChange shows it only while a visible page
    // is current.
    Panel68 = panel(MainTopPanel, "Panel68");
    auto* tabCloseLayout = new QHBoxLayout(Panel68);
    tabCloseLayout->setContentsMargins(0, 0, 0, 0);
    Image_TabClose = named(new QLabel(Panel68), "Image_TabClose");
    Image_TabClose->setPixmap(platform::standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    // Clicks on the image are caught by this window's eventFilter, because a QLabel has no clicked
    // signal.
    Image_TabClose->installEventFilter(this);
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
    Panel_XPMove->setFixedWidth(SideBarExpandedWidth);
    buildSideBar(Panel_XPMove);
    middle->addWidget(Panel_XPMove);
    // buildPages creates MainPageControl, so it must run before that widget is added to the row.
    buildPages(central);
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
    // Status labels show plain text, so markup in a panel text or a note is never rendered.
    const auto plainLabelNamed = [this](const QByteArray& name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::StyledPanel);
        return label;
    };
    StatusBar_Note = plainLabelNamed("StatusBar_Note");
    // The note starts hidden; setNote shows it only for a non-empty text.
    StatusBar_Note->hide();
    // The row takes the note and, through addPanel, every panel as its children; the status bar
    // itself holds only the row.
    auto* row = new StatusPanelRow(StatusBar, StatusBar_Note);
    for (int i = 0; i < StatusPanelCount; ++i) {
        QLabel* panel = plainLabelNamed("StatusBar_Panel" + QByteArray::number(i));
        panel->setAlignment(Qt::AlignCenter);
        // Panels without a name start empty and take no width until SetStatusPanel gives them a
        // text.
        if (StatusPanelNames[i]) {
            panel->setText(StatusPanelNames[i]->text());
            panel->setProperty(NamesItsContent, true);
        }
        row->addPanel(panel);
        StatusPanels[size_t(i)] = panel;
    }
    m_noteTimer.setSingleShot(true);
    // The timeout clears the note along the same path as an explicitly set empty note.
    connect(&m_noteTimer, &QTimer::timeout, this, [this] { showStatusNote(QString()); });
    m_statusRow = row;
    StatusBar->addWidget(row, 1);
    setStatusBar(StatusBar);
}

void TKarvex_MainForm::buildSideBar(QFrame* side)
{
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar_System = named(new QToolBar(side), "ToolBar_System");
    ToolBar_System->setOrientation(Qt::Vertical);
    ToolButton_Add_Inbox = named(new QToolButton(ToolBar_System), "ToolButton_Add_Inbox");
    ToolButton_Add_Inbox->setIcon(ToolIcon(QStringLiteral("mail-message-new")));
    ToolBar_System->addWidget(ToolButton_Add_Inbox);
    layout->addWidget(ToolBar_System);

    SideBar = named(new platform::SideBar(side), "SideBar");
    const QIcon page = platform::standardIcon(QStyle::SP_FileIcon);
    JvXPBar2 = SideBar->addGroup(QString(), QStringLiteral("JvXPBar2"));
    JvXPBar2->addItem(QString(), page, QStringLiteral("JvXPBar2Item0"));
    JvXPBar2->addItem(QString(), page, QStringLiteral("JvXPBar2Item1"));
    JvXPBar2->setCollapsed(true);
    JvXPBar3 = SideBar->addGroup(QString(), QStringLiteral("JvXPBar3"));
    JvXPBar3->addItem(QString(), platform::standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("JvXPBar3Item0"));
    JvXPBar3->addItem(QString(), page, QStringLiteral("JvXPBar3Item1"));
    JvXPBar4 = SideBar->addGroup(QString(), QStringLiteral("JvXPBar4"), true);
    JvXPBar4->addItem(QString(), page, QStringLiteral("JvXPBar4Item0"));
    JvXPBar4->addItem(QString(), page, QStringLiteral("JvXPBar4Item1"));
    JvXPBar4->setCollapsed(true);
    JvXPBar1 = SideBar->addGroup(QString(), QStringLiteral("JvXPBar1"), true);
    JvXPBar1->addItem(QString(), platform::standardIcon(QStyle::SP_MessageBoxInformation), QStringLiteral("JvXPBar1Item0"));
    JvXPBar1->addItem(QString(), platform::standardIcon(QStyle::SP_FileDialogInfoView), QStringLiteral("JvXPBar1Item1"));
    // The second item of JvXPBar1 stays disabled, and SetMainFormCaptions gives it a hint.
    JvXPBar1->item(1)->setEnabled(false);
    JvXPBar1->setCollapsed(true);
    layout->addWidget(SideBar, 1);

    SpeedButton_MoveXPMenu = named(new QToolButton(side), "SpeedButton_MoveXPMenu");
    SpeedButton_MoveXPMenu->setIcon(platform::standardIcon(QStyle::SP_ArrowRight));
    layout->addWidget(SpeedButton_MoveXPMenu);

    // The items of JvXPBar2 get no handler.
    connect(JvXPBar3->item(0), &QToolButton::clicked, this, [this] { JvXPBar3Items0Click(); });
    connect(JvXPBar3->item(1), &QToolButton::clicked, this, [this] { JvXPBar3Items1Click(); });
    connect(JvXPBar4->item(0), &QToolButton::clicked, this, [this] { JvXPBar4Items0Click(); });
    connect(JvXPBar4->item(1), &QToolButton::clicked, this, [this] { JvXPBar4Items1Click(); });
    connect(JvXPBar1->item(0), &QToolButton::clicked, this, [this] { JvXPBar1Items0Click(); });
    connect(SpeedButton_MoveXPMenu, &QToolButton::clicked, this, [this] { SpeedButton_MoveXPMenuClick(); });
    // The button, MnuLogin and MnuLogout all run Login_BitBtnClick, which logs in or out depending
    // on CurrentUser.LoggedIn.
    connect(Login_BitBtn, &QPushButton::clicked, this, guarded(this, &TKarvex_MainForm::Login_BitBtnClick));
    // The inbox button runs the same handler as the Mnu_AddEntry command.
    connect(ToolButton_Add_Inbox, &QToolButton::clicked, this, [this] { Mnu_AddEntryClick(); });
}

namespace {

// The grid id keys the stored layout. PageGrids skips id 0, so the notice grid's layout is never
// loaded or stored.
platform::DBGrid* grid(QWidget* parent, const char* name, int gridId, platform::DataSet* data)
{
    auto* g = named(new platform::DBGrid(parent), name);
    g->setGridId(gridId);
    g->setDataSet(data);
    g->setRowSelect(true);
    return g;
}

QSplitter* splitter(Qt::Orientation orientation, QWidget* parent, std::initializer_list<QWidget*> parts)
{
    auto* s = new QSplitter(orientation, parent);
    for (QWidget* part : parts)
        s->addWidget(part);
    return s;
}

// The tab starts without a caption; SetMainFormCaptions gives it one. The QVBoxLayout made here is
// the one that addPageControls casts to.
QWidget* page(QTabWidget* pages, const char* name)
{
    auto* p = named(new QWidget(pages), name);
    pages->addTab(p, QString());
    new QVBoxLayout(p);
    return p;
}


// The tool bar and filter controls of a page, in a row above its lists. Their commands and
// filter lists are the tab modules'; the frame only holds them under their names.
struct PageControls {
    const char* toolBar;
    // Each button's icon comes from PageButtonIconName applied to the button's name.
    std::initializer_list<const char*> buttons;
    std::initializer_list<const char*> filters;  // by prefix: ComboBox_, CheckBox_, Edit_
};

void addPageControls(QWidget* page, std::initializer_list<PageControls> bars, QHash<QString, QPointer<QWidget>>& made)
{
    // Each control is kept in made under its object name. A repeated name replaces the earlier
    // entry, and QPointer turns null once the control is deleted.
    const auto keep = [&made](QWidget* control) {
        made.insert(control->objectName(), control);
        return control;
    };
    auto* row = new QWidget(page);
    // Wraps onto a second line where the page is too narrow: every command stays in view.
    auto* layout = new platform::FlowLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const PageControls& bar : bars) {
        auto* toolBar = named(new QToolBar(row), bar.toolBar);
        keep(toolBar);
        for (const char* name : bar.buttons) {
            // Made without a parent: the tool bar takes it from none, and from a parent it would
            // first move it out to a window of its own.
            auto* button = named(new QToolButton, name);
            keep(button);
            button->setIcon(ToolIcon(PageButtonIconName(QLatin1String(name))));
            toolBar->addWidget(button);
        }
        layout->addWidget(toolBar);
        for (const char* name : bar.filters) {
            const QLatin1String n(name);
            // Names starting with neither ComboBox_ nor CheckBox_ become line edits, whatever
            // their prefix.
            if (n.startsWith(QLatin1String("ComboBox_")))
                layout->addWidget(keep(named(new QComboBox(row), name)));
            else if (n.startsWith(QLatin1String("CheckBox_")))
                layout->addWidget(keep(named(new QCheckBox(row), name)));
            else
                layout->addWidget(keep(named(new QLineEdit(row), name)));
        }
    }
    // Inserted at index 0, so the controls stand above the grids that the page already holds.
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, row);
}

}  // namespace

void TKarvex_MainForm::buildPages(QWidget* central)
{
    // The data module must exist before the window, because every grid is bound to one of its
    // queries.
    TDataModul& d = *DataModul;
    MainPageControl = named(new QTabWidget(central), "MainPageControl");
    TabSheet_Info = page(MainPageControl, "TabSheet_Info");
    TabSheet_Kontrollen = page(MainPageControl, "TabSheet_Kontrollen");
    TabSheet_Anlagen = page(MainPageControl, "TabSheet_Anlagen");
    TabSheet_Teile = page(MainPageControl, "TabSheet_Teile");
    TabSheet_Reparaturen = page(MainPageControl, "TabSheet_Reparaturen");
    TabSheet_MailLog = page(MainPageControl, "TabSheet_MailLog");
    SetHelpKeyword(TabSheet_Info, QStringLiteral("html/Info-Board.html"));
    SetHelpKeyword(TabSheet_Kontrollen, QStringLiteral("html/Kontrollen.html"));
    SetHelpKeyword(TabSheet_Anlagen, QStringLiteral("html/Anlagen.html"));
    SetHelpKeyword(TabSheet_Teile, QStringLiteral("html/Teile.html"));
    SetHelpKeyword(TabSheet_Reparaturen, QStringLiteral("html/Reparaturen.html"));

    // Grid ids are grouped by page: 1000 and 1600 on the info page, 1100 to 1130 on
    // TabSheet_Kontrollen, 1200 and 1210 on TabSheet_Anlagen, 1300 on TabSheet_Teile, 1400 to 1510
    // under TabSheet_Reparaturen, and 9000 for the mail log.
    DBGrid_Inbox = grid(TabSheet_Info, "DBGrid_Inbox", 1000, &d.ZQuery_Inbox);
    DBGrid_InboxEmptying = grid(TabSheet_Info, "DBGrid_InboxEmptying", 1600, &d.ZQuery_InboxEmptying);
    Panel31 = panel(TabSheet_Info, "Panel31");
    Panel31->setMaximumHeight(140);
    auto* notices = new QVBoxLayout(Panel31);
    notices->setContentsMargins(0, 0, 0, 0);
    DBGrid_AdminInfo = grid(Panel31, "DBGrid_AdminInfo", 0, &d.MemDataset);
    // The notice table's field names are no display texts: the columns carry titles of their own.
    DBGrid_AdminInfo->setColumns({{QStringLiteral("Group"), rsnoticegroup.text(), 0, true},
                                  {QStringLiteral("Message"), rsnoticemessage.text(), 0, true}});
    notices->addWidget(DBGrid_AdminInfo);
    // The two inbox grids share a vertical splitter, with the notice panel below it at most 140
    // pixels high.
    TabSheet_Info->layout()->addWidget(splitter(Qt::Vertical, TabSheet_Info, {DBGrid_Inbox, DBGrid_InboxEmptying}));
    TabSheet_Info->layout()->addWidget(Panel31);

    DBGrid_Kontrollen = grid(TabSheet_Kontrollen, "DBGrid_Kontrollen", 1100, &d.ZQuery_Kontrollen);
    DBGrid_KontrollAnlagen = grid(TabSheet_Kontrollen, "DBGrid_KontrollAnlagen", 1110, &d.ZQuery_KontrollAnlagen);
    DBGrid_KontrollUsers = grid(TabSheet_Kontrollen, "DBGrid_KontrollUsers", 1120, &d.ZQuery_Kontrollusers);
    DBGrid_KontrollList = grid(TabSheet_Kontrollen, "DBGrid_KontrollList", 1130, &d.ZQuery_KontrollDetails);
    // The main list stands above a horizontal splitter that holds the three detail grids side by
    // side.
    TabSheet_Kontrollen->layout()->addWidget(splitter(
        Qt::Vertical, TabSheet_Kontrollen,
        {DBGrid_Kontrollen, splitter(Qt::Horizontal, TabSheet_Kontrollen,
                                     {DBGrid_KontrollAnlagen, DBGrid_KontrollUsers, DBGrid_KontrollList})}));

    DBGrid_Anlagen = grid(TabSheet_Anlagen, "DBGrid_Anlagen", 1200, &d.ZQuery_Anlagen);
    DBGrid_AnlagenRows = grid(TabSheet_Anlagen, "DBGrid_AnlagenRows", 1210, &d.ZQuery_AnlagenRows);
    TabSheet_Anlagen->layout()->addWidget(splitter(Qt::Horizontal, TabSheet_Anlagen, {DBGrid_Anlagen, DBGrid_AnlagenRows}));

    DBGrid_Teile = grid(TabSheet_Teile, "DBGrid_Teile", 1300, &d.ZQuery_Parts);
    TabSheet_Teile->layout()->addWidget(DBGrid_Teile);

    PageControl_Reparaturen = named(new QTabWidget(TabSheet_Reparaturen), "PageControl_Reparaturen");
    TabSheet_Mandate = page(PageControl_Reparaturen, "TabSheet_Mandate");
    TabSheet_CallList = page(PageControl_Reparaturen, "TabSheet_CallList");
    DBGrid_Mandate = grid(TabSheet_Mandate, "DBGrid_Mandate", 1400, &d.ZQuery_Mandate);
    PageControl_MandatDetails = named(new QTabWidget(TabSheet_Mandate), "PageControl_MandatDetails");
    TabSheet_MandatDetailsListen = page(PageControl_MandatDetails, "TabSheet_MandatDetailsListen");
    TabSheet_MandatDetailsParts = page(PageControl_MandatDetails, "TabSheet_MandatDetailsParts");
    DBGrid_MandatListen = grid(TabSheet_MandatDetailsListen, "DBGrid_MandatListen", 1420, &d.ZQuery_MandateMeldeList);
    DBGrid_MandatParts = grid(TabSheet_MandatDetailsParts, "DBGrid_MandatParts", 1410, &d.ZQuery_MandatePartList);
    TabSheet_MandatDetailsListen->layout()->addWidget(DBGrid_MandatListen);
    TabSheet_MandatDetailsParts->layout()->addWidget(DBGrid_MandatParts);
    TabSheet_Mandate->layout()->addWidget(splitter(Qt::Vertical, TabSheet_Mandate, {DBGrid_Mandate, PageControl_MandatDetails}));
    DBGrid_RepStatusMeldeList = grid(TabSheet_CallList, "DBGrid_RepStatusMeldeList", 1500, &d.ZQuery_RepStatusMeldungList);
    DBGrid_RepStatusMeldeListEntry =
        grid(TabSheet_CallList, "DBGrid_RepStatusMeldeListEntry", 1510, &d.ZQuery_RepStatusMeldungEntry);
    TabSheet_CallList->layout()->addWidget(
        splitter(Qt::Vertical, TabSheet_CallList, {DBGrid_RepStatusMeldeList, DBGrid_RepStatusMeldeListEntry}));
    TabSheet_Reparaturen->layout()->addWidget(PageControl_Reparaturen);

    DBGrid_MailLog = grid(TabSheet_MailLog, "DBGrid_MailLog", 9000, &d.ZQuery_MailLog);
    TabSheet_MailLog->layout()->addWidget(DBGrid_MailLog);

    // m_pageControls gathers every tool bar, button and filter control of all pages under their
    // names.
    addPageControls(TabSheet_Info,
                    {{"ToolBar_Inbox", {"ToolButton_InboxEdit", "ToolButton_InboxPrint"},
                      {"ComboBox_InBoxAnlagenFilter", "ComboBox_InBoxUserFilter"}},
                     {"Panel73", {"ToolButton_InboxEmptying", "ToolButton_InboxEmptyListDone", "ToolButton_InboxEmptyPrint"}, {}}}, m_pageControls);
    addPageControls(TabSheet_Kontrollen,
                    {{"ToolBar_Kontrollen",
                      {"ToolButton_KontrollenAdd", "ToolButton_KontrollenEdit", "ToolButton_KontrollenDelete",
                       "ToolButton_KontrollenDone", "ToolButton_KontrollenPrint", "ToolButton_KontrollenRefresh",
                       "ToolButton_Kontrollen_ViewDetails", "ToolButton_Kontrollen_ViewDetailsOff",
                       "ToolButton_ViewPDF"},
                      {"ComboBox_KontrollenFilter", "Edit_KontrollenFilterID"}},
                     {"Panel13", {"ToolButton_ViewKontrollDetails", "ToolButton_PrintKontrollDetails"}, {}},
                     {"ToolBar_KontrollenAnlagen", {"ToolButton_KontrollAnlageAdd", "ToolButton_KontrollAnlageDelete"}, {}},
                     {"ToolBar_KontrollenExperts",
                      {"ToolButton_KontrollenExpertAdd", "ToolButton_KontrollenExpertDelete",
                       "ToolButton_KontrollenExpertValidity"},
                      {}},
                     {"ToolBar_KontrolleAnmerkung", {"ToolButton_KontrolleAnmerkungOffice"}, {}},
                     {"ToolBar_KontrollenExtern", {"ToolButton_KontrollenExternSave", "ToolButton_KontrollenExternClear"},
                      {"Edit_Firma", "Edit_FirmaMitarbeiter"}}}, m_pageControls);
    addPageControls(TabSheet_Anlagen,
                    {{"ToolBar_EditAnlagen",
                      {"ToolButton_AnlagenAdd", "ToolButton_AnlagenEdit", "ToolButton_AnlagenDel",
                       "ToolButton_AnlagenRowSave", "ToolButton_AnlagenRowDel", "ToolButton_Anlagen_DeskOffice",
                       "ToolButton_Anlagen_DeskSave"},
                      {"Edit_SearchAnlagenRow", "Edit_AnlagenRowStart", "Edit_AnlagenRowEnde"}}}, m_pageControls);
    addPageControls(TabSheet_Teile,
                    {{"ToolBar_Teile",
                      {"ToolButton_PartAdd", "ToolButton_PartEdit", "ToolButton_PartDel", "ToolButton_LieferantList",
                       "ToolButton_PartGroupList"},
                      {"ComboBox_TeileFilter", "ComboBox_TeileSearchField", "ComboBox_TeileSort",
                       "CheckBox_TeileSortOption"}}}, m_pageControls);
    addPageControls(TabSheet_Mandate,
                    {{"ToolBar_Mandate",
                      {"ToolButton_RepAdd", "ToolButton_RepEdit", "ToolButton_RepDel", "ToolButton_RepPrint",
                       "ToolButton_RepRefresh", "ToolButton_RepDetailsVisible", "ToolButton_RepDetailsVisibleOff"},
                      {"ComboBox_RepFilter", "ComboBox_RepUserFilter", "ComboBox_SortOrder", "CheckBox_SortOrderOption"}}}, m_pageControls);
    addPageControls(TabSheet_CallList,
                    {{"ToolBar_CallList",
                      {"ToolButton_RepMessageListDel", "ToolButton_RepMessageListDone", "ToolButton_RepMessageListPrint",
                       "ToolButton_RepMessageListDetailsVisible", "ToolButton_RepMessageListDetailsVisibleOff"},
                      {"ComboBox_ListenTypFilter", "ComboBox_RepMessageFilter"}}}, m_pageControls);
    addPageControls(TabSheet_MailLog,
                    {{"ToolBar_MailLog",
                      {"ToolButton_MailLogRefresh", "ToolButton_MailLogViewDetailsVisible",
                       "ToolButton_MailLogViewDetailsVisibleOff"},
                      {"ComboBox_FilterMailLog", "ComboBox_Filter2MailLog", "Edit_MailFilterID"}}}, m_pageControls);

    // Any change of the current tab, by the user or by code, runs pageActivated.
    connect(MainPageControl, &QTabWidget::currentChanged, this, [this] { pageActivated(); });
}

// Runs the leave handler of the page left and the show handler of the page now active. A hidden
// current tab is no active page (a tab control always keeps a current index).
void TKarvex_MainForm::pageActivated()
{
    const int i = MainPageControl->currentIndex();
    // For example, a current index of 2 whose tab is hidden gives no active page, and
    // m_currentPage becomes null.
    QWidget* now = i >= 0 && MainPageControl->isTabVisible(i) ? MainPageControl->widget(i) : nullptr;
    // Nothing runs when the active page is unchanged, so a second call for the same page runs no
    // hooks; this is what happens when ShowPage calls pageActivated after currentChanged has
    // already done so.
    if (now != m_currentPage) {
        QWidget* left = m_currentPage;
        // m_currentPage is updated before the hooks run, so a nested pageActivated caused by a
        // hook compares against the new page.
        m_currentPage = now;
        // Leave runs before show inside one guarded block, so a failing leave step skips the show
        // step.
        RunGuarded([&] {
            if (left)
                PageExit(left);
            if (now)
                PageShow(now);
        });
    }
    // Runs even without a change of page, which keeps the tab-close panel in step with the current
    // tab.
    MainPageControlChange();
}

QList<platform::DBGrid*> TKarvex_MainForm::PageGrids(QWidget* page) const
{
    QList<platform::DBGrid*> grids;
    // findChildren searches recursively, so grids inside splitters and nested tab pages count as
    // well; only grids with an id above 0 are kept.
    for (platform::DBGrid* g : page->findChildren<platform::DBGrid*>())
        if (g->gridId() > 0)
            grids.append(g);
    return grids;
}

QList<platform::DBGrid*> TKarvex_MainForm::MainGrids() const
{
    QList<platform::DBGrid*> grids;
    // Includes every main page, hidden or visible.
    for (int i = 0; i < MainPageControl->count(); ++i)
        grids += PageGrids(MainPageControl->widget(i));
    return grids;
}

MainPage TKarvex_MainForm::mainPageOf(QWidget* page) const
{
    // The MainPage value is the tab index, so the enum has to follow the order in which buildPages
    // adds the pages. A page that is not a main tab gives -1.
    return MainPage(MainPageControl->indexOf(page));
}

void TKarvex_MainForm::PageShow(QWidget* page)
{
    // Layouts are loaded only with a users folder and a user id above 0; otherwise the grids keep
    // their current columns.
    if (!AppConfig.UsersDir.isEmpty() && CurrentUser.Id > 0)
        for (platform::DBGrid* g : PageGrids(page))
            LoadGridLayout(g);
    // The page's show hook runs after the saved layouts have been applied.
    hooks().page(mainPageOf(page)).show.run();
    // Records for each grid whether it was shown without a login (automatic) and its columns at
    // that moment, for layoutToStore to compare later.
    for (const platform::DBGrid* g : PageGrids(page))
        m_shownLayouts.insert(g, {!CurrentUser.LoggedIn, g->columns()});
}

void TKarvex_MainForm::PageExit(QWidget* page)
{
    // The leave hook runs before the grids are stored.
    hooks().page(mainPageOf(page)).leave.run();
    storePageGrids(page);
}

void TKarvex_MainForm::storePageGrids(QWidget* page)
{
    if (AppConfig.UsersDir.isEmpty() || CurrentUser.Id <= 0)
        return;
    for (platform::DBGrid* g : PageGrids(page))
        if (layoutToStore(g))
            SaveGridLayout(g);
}

bool TKarvex_MainForm::layoutToStore(const platform::DBGrid* grid) const
{
    // While a user is logged in, layouts are always stored.
    if (CurrentUser.LoggedIn)
        return true;
    const auto shown = m_shownLayouts.constFind(grid);
    if (shown == m_shownLayouts.cend())
        return false;  // never shown in this session: nothing the user could have changed
    // Not logged in: a layout shown during a login is stored, and one shown automatically is
    // stored only if its columns changed since. Shown before login with columns A, B and still A,
    // B means nothing is stored.
    return !shown->automatic || shown->columns != grid->columns();
}

void TKarvex_MainForm::buildMenu()
{
    // Items get empty texts here; SetMainFormCaptions fills them in the current language.
    auto action = [](QMenu* menu, const char* name) {
        QAction* item = menu->addAction(QString());
        item->setObjectName(QLatin1String(name));
        return item;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* item = menu->addSeparator();
        item->setObjectName(QLatin1String(name));
        return item;
    };
    fMnu_Prg = named(menuBar()->addMenu(QString()), "fMnu_Prg");
    MnuLogin = action(fMnu_Prg, "MnuLogin");
    MnuLogout = action(fMnu_Prg, "MnuLogout");
    Mnu_AddEntry = action(fMnu_Prg, "Mnu_AddEntry");
    MenuItem7 = separator(fMnu_Prg, "MenuItem7");
    MnuAccountSetting = action(fMnu_Prg, "MnuAccountSetting");
    Mnu_UserManager = action(fMnu_Prg, "Mnu_UserManager");
    MnuAccountApply = action(fMnu_Prg, "MnuAccountApply");
    MenuItem8 = separator(fMnu_Prg, "MenuItem8");
    Mnu_SystemDataMenu = named(fMnu_Prg->addMenu(QString()), "Mnu_SystemDataMenu");
    // The submenu's action is named too, so it can be hidden and captioned like a plain item.
    Mnu_SystemData = Mnu_SystemDataMenu->menuAction();
    Mnu_SystemData->setObjectName(QStringLiteral("Mnu_SystemData"));
    MnuAreas = action(Mnu_SystemDataMenu, "MnuAreas");
    MnuAreas->setVisible(false);
    MnuLocations = action(Mnu_SystemDataMenu, "MnuLocations");
    MenuItem4 = separator(fMnu_Prg, "MenuItem4");
    Mnu_adminMenu = named(fMnu_Prg->addMenu(QString()), "Mnu_adminMenu");
    Mnu_admin = Mnu_adminMenu->menuAction();
    Mnu_admin->setObjectName(QStringLiteral("Mnu_admin"));
    Mnu_FormDesigner = action(Mnu_adminMenu, "Mnu_FormDesigner");
    Mnu_MailTemplates = action(Mnu_adminMenu, "Mnu_MailTemplates");
    MenuItem2 = separator(Mnu_adminMenu, "MenuItem2");
    Mnu_Database = action(Mnu_adminMenu, "Mnu_Database");
    mnu_PrgSetup = action(Mnu_adminMenu, "mnu_PrgSetup");
    Mnu_SuperAdmin = action(Mnu_adminMenu, "Mnu_SuperAdmin");
    MenuItem5 = separator(Mnu_adminMenu, "MenuItem5");
    MnuSQLViewer = action(Mnu_adminMenu, "MnuSQLViewer");
    Mnu_Updates = action(Mnu_adminMenu, "Mnu_Updates");
    MenuItem3 = separator(fMnu_Prg, "MenuItem3");
    Mnu_ChangeLocid = action(fMnu_Prg, "Mnu_ChangeLocid");
    MenuItem1 = separator(fMnu_Prg, "MenuItem1");
    Mnu_PrgExit = action(fMnu_Prg, "Mnu_PrgExit");
    // These items start hidden, including the submenus Mnu_SystemData and Mnu_admin with
    // everything in them.
    for (QAction* item : {MnuLogout, MnuAccountSetting, Mnu_UserManager, Mnu_SystemData, Mnu_admin, Mnu_ChangeLocid,
                          MenuItem1, MenuItem8, MenuItem4})
        item->setVisible(false);

    fMnu_Info = named(menuBar()->addMenu(QString()), "fMnu_Info");
    mnu_ohs = action(fMnu_Info, "mnu_ohs");
    mnu_Help = action(fMnu_Info, "mnu_Help");
    mnu_RTF_SchnellEinstieg = action(fMnu_Info, "mnu_RTF_SchnellEinstieg");
    MenuItem10 = separator(fMnu_Info, "MenuItem10");
    mnu_Info = action(fMnu_Info, "mnu_Info");
    mnu_About = action(fMnu_Info, "mnu_About");
    // Shown by ApplyHelpMenus once the help set-up found the files.
    for (QAction* item : {mnu_Help, mnu_RTF_SchnellEinstieg, MenuItem10})
        item->setVisible(false);

    // A menu command's key is its item's: it does nothing while the item is hidden or disabled.
    const struct {
        QAction* item;
        QKeySequence key;
    } keys[] = {{MnuLogin, QKeySequence(Qt::CTRL | Qt::Key_L)},
                {MnuLogout, QKeySequence(Qt::CTRL | Qt::Key_L)},
                {Mnu_AddEntry, QKeySequence(Qt::Key_F7)},
                {Mnu_ChangeLocid, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F8)},
                {Mnu_PrgExit, QKeySequence(Qt::ALT | Qt::Key_F4)},
                {mnu_RTF_SchnellEinstieg, QKeySequence(Qt::CTRL | Qt::Key_F10)}};
    // MnuLogin and MnuLogout share Ctrl+L. Both run Login_BitBtnClick, so whichever one is active
    // logs in or out according to the current state.
    for (const auto& k : keys)
        k.item->setShortcut(k.key);

    auto on = [this](QAction* item, void (TKarvex_MainForm::*handler)()) {
        // Each menu handler runs inside RunGuarded.
        connect(item, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    on(MnuLogin, &TKarvex_MainForm::Login_BitBtnClick);
    on(MnuLogout, &TKarvex_MainForm::Login_BitBtnClick);
    on(Mnu_AddEntry, &TKarvex_MainForm::Mnu_AddEntryClick);
    on(MnuAccountSetting, &TKarvex_MainForm::MnuAccountSettingClick);
    on(Mnu_UserManager, &TKarvex_MainForm::Mnu_UserManagerClick);
    on(MnuAccountApply, &TKarvex_MainForm::MnuAccountApplyClick);
    on(MnuLocations, &TKarvex_MainForm::MnuLocationsClick);
    on(Mnu_FormDesigner, &TKarvex_MainForm::Mnu_FormDesignerClick);
    on(Mnu_MailTemplates, &TKarvex_MainForm::Mnu_MailTemplatesClick);
    on(Mnu_Database, &TKarvex_MainForm::Mnu_DatabaseClick);
    on(mnu_PrgSetup, &TKarvex_MainForm::mnu_PrgSetupClick);
    on(Mnu_SuperAdmin, &TKarvex_MainForm::Mnu_SuperAdminClick);
    on(MnuSQLViewer, &TKarvex_MainForm::MnuSQLViewerClick);
    on(Mnu_Updates, &TKarvex_MainForm::Mnu_UpdatesClick);
    on(Mnu_ChangeLocid, &TKarvex_MainForm::Mnu_ChangeLocidClick);
    // Exit only asks the window to close; closeEvent then decides through FormCloseQuery.
    connect(Mnu_PrgExit, &QAction::triggered, this, [this] { close(); });
    on(mnu_ohs, &TKarvex_MainForm::mnu_ohsClick);
    on(mnu_Help, &TKarvex_MainForm::mnu_HelpClick);
    on(mnu_Info, &TKarvex_MainForm::mnu_InfoClick);
    on(mnu_RTF_SchnellEinstieg, &TKarvex_MainForm::mnu_RTF_SchnellEinstiegClick);
    on(mnu_About, &TKarvex_MainForm::mnu_AboutClick);
}

void ShowStatusNote(const QString& text)
{
    // Does nothing when no main window exists.
    if (Karvex_MainForm)
        Karvex_MainForm->showStatusNote(text);
}

QString StatusNote()
{
    // A note shortened to fit keeps its whole text in its tool tip.
    return Karvex_MainForm && !Karvex_MainForm->StatusBar_Note->isHidden() ? Karvex_MainForm->StatusBar_Note->toolTip() : QString();
}

void TKarvex_MainForm::showStatusNote(const QString& text)
{
    // An empty text stops the timer and hides the note; any new note restarts the 15 seconds.
    if (text.isEmpty())
        m_noteTimer.stop();
    else
        m_noteTimer.start(StatusNoteMilliseconds);
    static_cast<StatusPanelRow*>(m_statusRow)->setNote(text);
}

void TKarvex_MainForm::SetStatusPanel(StatusPanel panel, const QString& text)
{
    // Once written, a panel no longer counts as showing its name, so a change of language leaves
    // its text alone.
    StatusPanels[size_t(panel)]->setProperty(NamesItsContent, false);
    StatusPanels[size_t(panel)]->setText(text);
    // The row is laid out again at once instead of waiting for the label's layout request.
    static_cast<StatusPanelRow*>(m_statusRow)->layoutPanels();
}

QString TKarvex_MainForm::StatusPanelText(StatusPanel panel) const
{
    return StatusPanels[size_t(panel)]->text();
}

void TKarvex_MainForm::SetPageShown(QWidget* page, bool shown)
{
    MainPageControl->setTabVisible(MainPageControl->indexOf(page), shown);
}

bool TKarvex_MainForm::PageShown(QWidget* page) const
{
    return MainPageControl->isTabVisible(MainPageControl->indexOf(page));
}

void TKarvex_MainForm::ShowPage(QWidget* page)
{
    // The page is made visible before it is selected. Selecting the page that is already current
    // emits no currentChanged, so pageActivated is called directly.
    SetPageShown(page, true);
    MainPageControl->setCurrentWidget(page);
    pageActivated();
}

void TKarvex_MainForm::HideAllPages()
{
    // The current tab is hidden last, once no other tab is visible, leaving the tab control no
    // other visible tab to move to; pageActivated then sees the hidden current tab and clears the
    // active page.
    const int current = MainPageControl->currentIndex();
    for (int i = 0; i < MainPageControl->count(); ++i)
        if (i != current)
            MainPageControl->setTabVisible(i, false);
    if (current >= 0)
        MainPageControl->setTabVisible(current, false);
    pageActivated();
}

void TKarvex_MainForm::FormCreate()
{
    SetHelpKeyword(this, QStringLiteral("html/Programm.html"));
    SetHelpPages(this, MainPageControl);
    setWindowTitle(rsdesigncaption);
    resize(1260, 690);
    // The window is centred on the primary screen at its design size and then maximized; that
    // geometry is the one used when it is no longer maximized.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowState(windowState() | Qt::WindowMaximized);
    MainPageControl->setCurrentIndex(0);
    Panel68->hide();
    Panel_ProgressBar->hide();
    Panel31->hide();
    // The notice table is opened so that DBGrid_AdminInfo has a dataset from the start.
    DataModul->MemDataset.open();
}

void TKarvex_MainForm::FormShow()
{
    // Only the info board is shown, with or without a connection; the side bar starts collapsed.
    Login_BitBtn->setToolTip(rsloginlogouthint);
    CollapseSideBar();
    // Index 0 is the info page, which stays visible.
    for (int i = 1; i < MainPageControl->count(); ++i)
        MainPageControl->setTabVisible(i, false);

    RunGuarded([] { StartMainSystem(); });
    // When the start-up has asked to end the program, nothing more is shown and the started hook
    // does not run.
    if (platform::interaction().endRequested())
        return;
    // The caption, pictures and service menus are applied only with a live connection; without one
    // the design caption from FormCreate stays.
    if (DataModul->connected()) {
        setWindowTitle(rsmaincaption.text() + AppConfig.AppVersion + QStringLiteral(" - [") + AppConfig.Standort
                       + u']');
        const QString inc = platform::programFolder() + QStringLiteral("inc/");
        // Without its file, the logo label stays visible and empty, while the award label is
        // hidden.
        loadPicture(Image_UserLogo, inc + QStringLiteral("mainlogo.png"), false);
        loadPicture(Image_AppAward, inc + QStringLiteral("award.jpg"), true);
        ApplyServiceMenus();
    }
    // The started hook runs with or without a connection.
    RunGuarded([] { hooks().started.run(); });
}

bool TKarvex_MainForm::FormCloseQuery()
{
    platform::Interaction& seam = platform::interaction();
    // With pending tasks the question names them and defaults to No; otherwise a plain exit
    // confirmation defaults to Yes.
    if (hooks().closePendingTasks.anyAgrees()) {
        // Every answer but No continues.
        if (seam.message({platform::MessageKind::Confirmation, {},
                          rsuc_therearestilltaskstobedone.text() + QStringLiteral("\n\r") + rsuc_exitapplication.text(),
                          platform::MessageButtons::YesNo, platform::Answer::No})
            == platform::Answer::No)
            return false;
    } else if (!seam.confirm(rsuc_exitapplication, platform::Answer::Yes)) {
        return false;
    }
    // A failing step is shown and the program keeps running, connected; the user may close again.
    return RunGuarded([this] {
        // Without a connection nothing is saved and the window may close.
        if (!DataModul->connected())
            return;
        hooks().closeSaveSettings.run();
        // The info page's grids are stored directly whether or not it is shown; the other three
        // pages get their full leave step only while visible.
        storePageGrids(TabSheet_Info);
        for (QWidget* page : {TabSheet_Kontrollen, TabSheet_Anlagen, TabSheet_Reparaturen})
            if (PageShown(page))
                PageExit(page);
        hooks().closeReportPending.run();
        // Disconnecting comes last, after every step that may still use the connection.
        DataModul->ZConnection.disconnect();
    });
}

bool TKarvex_MainForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    // F5 refreshes through the active page's refresh hook; the key is consumed even when no page
    // is active.
    case Qt::Key_F5:
        if (m_currentPage)
            RunGuarded([this] { hooks().page(mainPageOf(m_currentPage)).refresh.run(); });
        return true;
    case Qt::Key_Tab:
        if (!ctrl)
            return false;
        activateNextPage();
        return true;
    case Qt::Key_F4:
        if (!ctrl)
            return false;
        Image_TabCloseClick();
        return true;
    // Ctrl+F11 goes back to the info page alone: it is shown and selected, and every other tab is
    // hidden.
    case Qt::Key_F11:
        if (!ctrl)
            return false;
        SetPageShown(TabSheet_Info, true);
        MainPageControl->setCurrentIndex(0);
        for (int i = 1; i < MainPageControl->count(); ++i)
            MainPageControl->setTabVisible(i, false);
        pageActivated();
        // Hidden after pageActivated, which would otherwise show the close image for the visible
        // info page.
        Panel68->hide();
        return true;
    default:
        // Other keys return false and go on to their widget.
        return false;
    }
}

void TKarvex_MainForm::activateNextPage()
{
    const int count = MainPageControl->count();
    const int from = MainPageControl->currentIndex();
    for (int step = 1; step <= count; ++step) {
        // Walks forward in a circle from the tab after the current one and checks the current tab
        // last; with no current tab it starts at 0. With 6 tabs, current 4 and only tabs 0 and 2
        // visible, it tries 5 and then picks 0; with none visible, nothing changes.
        const int i = ((from < 0 ? -1 : from) + step + count) % count;
        if (MainPageControl->isTabVisible(i)) {
            // setCurrentIndex emits currentChanged, which runs pageActivated.
            MainPageControl->setCurrentIndex(i);
            return;
        }
    }
}

void TKarvex_MainForm::MainPageControlChange()
{
    const int i = MainPageControl->currentIndex();
    Panel68->setVisible(i >= 0 && MainPageControl->isTabVisible(i));
}

void TKarvex_MainForm::Image_TabCloseClick()
{
    const int i = MainPageControl->currentIndex();
    if (i < 0 || !MainPageControl->isTabVisible(i))
        return;
    // The next visible tab becomes current before this one is hidden. If this was the only visible
    // tab, it stays current but hidden, and pageActivated then clears the active page.
    activateNextPage();
    MainPageControl->setTabVisible(i, false);
    pageActivated();
}

void TKarvex_MainForm::Login_BitBtnClick()
{
    // A logged-in user is logged out at once, without the dialog.
    if (CurrentUser.LoggedIn) {
        LogoutUser();
        return;
    }
    LoginMode = 0;
    platform::interaction().execDialog(LoginDialog());
}

void TKarvex_MainForm::JvXPBar3Items0Click()
{
    // Experts may open every module page; other users need that module's view right set to exactly
    // 1.
    if (CurrentUser.IsExpert || CurrentUser.rauditv == 1)
        ShowPage(TabSheet_Kontrollen);
}

void TKarvex_MainForm::JvXPBar3Items1Click()
{
    if (CurrentUser.IsExpert || CurrentUser.rrepv == 1)
        ShowPage(TabSheet_Reparaturen);
}

void TKarvex_MainForm::JvXPBar4Items0Click()
{
    if (CurrentUser.IsExpert || CurrentUser.rpartsv == 1)
        ShowPage(TabSheet_Teile);
}

void TKarvex_MainForm::JvXPBar4Items1Click()
{
    if (CurrentUser.IsExpert || CurrentUser.rconstrv == 1)
        ShowPage(TabSheet_Anlagen);
}

void TKarvex_MainForm::JvXPBar1Items0Click()
{
    // The mail log needs developer mode or radmin 1; being an expert is not enough here.
    if (AppConfig.DeveloperMode || CurrentUser.radmin == 1)
        ShowPage(TabSheet_MailLog);
}

void TKarvex_MainForm::SpeedButton_MoveXPMenuClick()
{
    ToggleSideBar();
}

void TKarvex_MainForm::closeEvent(QCloseEvent* event)
{
    // An end requested during start-up or by a dialog asks nothing more.
    if (platform::interaction().endRequested() || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TKarvex_MainForm::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the close image counts as its click and is consumed.
    if (watched == Image_TabClose && event->type() == QEvent::MouseButtonRelease) {
        Image_TabCloseClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The window's keys come first, but only for this window (not for its dialogs).
        if (widget && widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// The super-admin password, asked once per login; false when it was not given.
bool superAdminGate()
{
    if (!CurrentUser.SuperAdmin)
        AskSuperAdminPassword();
    return CurrentUser.SuperAdmin;
}

}  // namespace

void ShowNoRightMessage(std::initializer_list<UserRight> rights, bool expertMayToo)
{
    platform::interaction().warning(NoRightMessage(rights, expertMayToo));
}

void ShowNoSuperAdminMessage()
{
    platform::interaction().warning(NoSuperAdminMessage());
}

QString NoConnectionText()
{
    // The setup hint's %1 receives the menu path of the database command in the current language.
    return rsuc_nodatabaseconnected.text() + u'\n' + rsuc_setupconnection.text().arg(AdminMenuPath(AdminMenuItem::Database));
}

void ShowNoConnectionRefusal()
{
    platform::interaction().warning(rsuc_younothaveauthorizatioforthisfunction.text() + u'\n' + NoConnectionText());
}

// The windows several commands open (account settings, user manager, sites, template manager,
// mail templates, program options, SQL viewer, updates) and the new-report command belong to the
// administration, repairs and documents parts; each command makes its own check here.

void TKarvex_MainForm::Mnu_AddEntryClick() {}

void TKarvex_MainForm::MnuAccountSettingClick() {}

void TKarvex_MainForm::Mnu_UserManagerClick()
{
    RequireRight(&TUser::ruserm);
}

void TKarvex_MainForm::MnuAccountApplyClick()
{
    // Only a completed registration leads to an automatic login.
    if (ShowAccountApplyForm() == TAccountApplyForm::ResultRegistered)
        AutoLoginWindowsUser();
}

void TKarvex_MainForm::MnuLocationsClick()
{
    // The connection is checked before the right, so without a connection the refusal names the
    // missing connection.
    if (!DataModul->connected())
        ShowNoConnectionRefusal();
    else
        RequireRight(&TUser::rstamm);
}

void TKarvex_MainForm::Mnu_FormDesignerClick()
{
    RequireRight(&TUser::rfrmdsgn);
}

void TKarvex_MainForm::Mnu_MailTemplatesClick()
{
    // Without the right the command does nothing, without a message.
}

void TKarvex_MainForm::Mnu_DatabaseClick()
{
    // Reachable without a connection; only the super-admin password is required.
    if (superAdminGate())
        ShowDBConnectForm();
}

void TKarvex_MainForm::mnu_PrgSetupClick()
{
    if (!superAdminGate())
        return;
}

bool TKarvex_MainForm::LogoutForChangedSettings()
{
    // The logout questions first: a user who keeps his login is neither logged out nor told so.
    if (!ConfirmLogout())
        return false;
    AutoLoginWindowsUser();
    CompleteLogout();
    platform::interaction().information(rsuc_changedsettingsloggedout);
    // true tells the caller that the user was logged out.
    return true;
}

void TKarvex_MainForm::Mnu_SuperAdminClick()
{
    ChangeSuperAdminPassword();
}

void TKarvex_MainForm::MnuSQLViewerClick()
{
    // In developer mode no password is asked; only a missing connection is reported.
    if (AppConfig.DeveloperMode) {
        if (!DataModul->connected())
            platform::interaction().warning(NoConnectionText());
        return;
    }
    if (!superAdminGate() || !DataModul->connected())
        return;
}

void TKarvex_MainForm::Mnu_UpdatesClick()
{
    if (!superAdminGate() || !DataModul->connected())
        return;
}

void TKarvex_MainForm::Mnu_ChangeLocidClick()
{
    ChangeLocation();
}

void TKarvex_MainForm::mnu_ohsClick()
{
    ShowContextHelp(QApplication::focusWidget());
}

void TKarvex_MainForm::mnu_HelpClick()
{
    OpenCompiledHelp();
}

void TKarvex_MainForm::mnu_InfoClick()
{
    // With an empty Homepage the command does nothing.
    if (!AppConfig.Homepage.isEmpty())
        OpenWebAddress(AppConfig.Homepage);
}

void TKarvex_MainForm::mnu_AboutClick()
{
    ShowAboutBox();
}

void TKarvex_MainForm::mnu_RTF_SchnellEinstiegClick()
{
    ShowQuickStartReader();
}

// Builds the menu path from the current translations: the user manager lies directly under the
// application menu, everything else under its admin submenu. Any item other than UserManager,
// FormManager or Database ends at the super-admin entry.
QString AdminMenuPath(AdminMenuItem item)
{
    if (item == AdminMenuItem::UserManager)
        return QStringList{rsmnuapplication, rsmnuusermanager}.join(QStringLiteral(" > "));
    const platform::ResourceString* last = &rsmnusuperadmin;
    if (item == AdminMenuItem::FormManager)
        last = &rsmnuformdesigner;
    else if (item == AdminMenuItem::Database)
        last = &rsmnudatabase;
    // Joined with " > ", giving for example application > admin > database.
    return QStringList{rsmnuapplication, rsmnuadmin, *last}.join(QStringLiteral(" > "));
}

void SetMainFormCaptions()
{
    TKarvex_MainForm* form = Karvex_MainForm;
    // Without a main window nothing is done.
    if (!form)
        return;
    struct Caption {
        QAction* item;
        const platform::ResourceString& text;
        const char* shortcut;
    };
    const Caption captions[] = {
        {form->MnuLogin, rsmnulogin, "Ctrl+L"},
        {form->MnuLogout, rsmnulogout, "Ctrl+L"},
        {form->Mnu_AddEntry, rsmnuaddinbox, "F7"},
        {form->MnuAccountSetting, rsmnuaccountsetting, nullptr},
        {form->Mnu_UserManager, rsmnuusermanager, nullptr},
        {form->MnuAccountApply, rsmnuaccountapply, nullptr},
        {form->Mnu_SystemData, rsmnusystemdata, nullptr},
        {form->MnuAreas, rsmnuareas, nullptr},
        {form->MnuLocations, rsmnulocations, nullptr},
        {form->Mnu_admin, rsmnuadmin, nullptr},
        {form->Mnu_FormDesigner, rsmnuformdesigner, nullptr},
        {form->Mnu_MailTemplates, rsmnumailtemplates, nullptr},
        {form->Mnu_Database, rsmnudatabase, nullptr},
        {form->mnu_PrgSetup, rsmnuappsetup, nullptr},
        {form->Mnu_SuperAdmin, rsmnusuperadmin, nullptr},
        {form->MnuSQLViewer, rsmnusqlviewer, nullptr},
        {form->Mnu_Updates, rsmnuupdates, nullptr},
        {form->Mnu_ChangeLocid, rsmnuchangelocid, "Shift+Ctrl+F8"},
        {form->Mnu_PrgExit, rsmnuprgexit, "Alt+F4"},
        {form->mnu_Help, rsmnuhelp, nullptr},
        {form->mnu_RTF_SchnellEinstieg, rsmnuseh, "Ctrl+F10"},
        {form->mnu_Info, rsmnuservice, nullptr},
    };
    // A shortcut text follows a tab, which Qt menus show right-aligned as the key. These texts
    // repeat the keys set in buildMenu and have to be kept in step with them by hand.
    for (const Caption& c : captions)
        c.item->setText(c.shortcut ? c.text.text() + u'\t' + QLatin1String(c.shortcut) : c.text.text());
    form->fMnu_Prg->setTitle(rsmnuapplication);
    form->fMnu_Info->setTitle(rsmnuinfo);
    // The F1 hint is set apart by ten blanks rather than a tab.
    form->mnu_ohs->setText(rsmnuohs.text() + QString(10, u' ') + QStringLiteral("F1"));
    form->mnu_About->setText(rsmnuabout.text() + QStringLiteral(" Karvex-Tool  v.") + ProgramVersionText());

    form->JvXPBar2->setCaption(rsmainmenu);
    form->JvXPBar2->item(0)->setCaption(rsverify);
    form->JvXPBar2->item(1)->setCaption(rsrepair);
    form->JvXPBar3->setCaption(rsmodule);
    form->JvXPBar3->item(0)->setCaption(rsaudits);
    form->JvXPBar3->item(1)->setCaption(rsreparaturen);
    form->JvXPBar4->setCaption(rsbasedata);
    form->JvXPBar4->item(0)->setCaption(rsteile);
    form->JvXPBar4->item(1)->setCaption(rsanlagen);
    form->JvXPBar1->setCaption(rsfunktionen);
    form->JvXPBar1->item(0)->setCaption(rsmaillog);
    form->JvXPBar1->item(1)->setCaption(rsstatistik);
    form->JvXPBar1->item(1)->setHint(rsnotyetavailable);

    // Only panels still marked as showing their name are retranslated; panels that have been
    // written keep their text.
    for (int i = 0; i < TKarvex_MainForm::StatusPanelCount; ++i)
        if (form->StatusPanels[size_t(i)]->property(NamesItsContent).toBool())
            form->StatusPanels[size_t(i)]->setText(StatusPanelNames[i]->text());

    // The column titles set in buildPages are set again in the current language.
    form->DBGrid_AdminInfo->setColumnTitle(0, rsnoticegroup);
    form->DBGrid_AdminInfo->setColumnTitle(1, rsnoticemessage);
    form->Image_TabClose->setToolTip(rstabclose);
    form->ToolButton_Add_Inbox->setToolTip(rsmnuaddinbox);
    form->Image_AppAward->setToolTip(rsaward);
    const QWidget* pages[] = {form->TabSheet_Info,  form->TabSheet_Kontrollen,  form->TabSheet_Anlagen,
                              form->TabSheet_Teile, form->TabSheet_Reparaturen, form->TabSheet_MailLog};
    const platform::ResourceString* pageCaptions[] = {&rsinfo, &rsaudits, &rsanlagen, &rsteile, &rsreparaturen, &rsmaillog};
    // Tabs are found by their widget rather than by index, so each page gets its own caption
    // whatever its position.
    for (size_t i = 0; i < std::size(pages); ++i)
        form->MainPageControl->setTabText(form->MainPageControl->indexOf(const_cast<QWidget*>(pages[i])),
                                          pageCaptions[i]->text());
    // These sub-tabs are addressed by index: 0 is TabSheet_Mandate and 1 TabSheet_CallList, in the
    // order page() added them.
    form->PageControl_Reparaturen->setTabText(0, rsordersheet);
    form->PageControl_Reparaturen->setTabText(1, rscalllistsheet);
    QTabWidget* details = form->PageControl_MandatDetails;
    details->setTabText(details->indexOf(form->TabSheet_MandatDetailsListen), rsdetailslists);
    details->setTabText(details->indexOf(form->TabSheet_MandatDetailsParts), rsdetailsparts);
    // The button names the action it will perform: logout while logged in, login otherwise.
    form->Login_BitBtn->setText(CurrentUser.LoggedIn ? rslogout : rslogin);
}
