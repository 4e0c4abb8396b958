/*
 * Enters, edits, verifies and cancels one inbox report: a place in an installation given by row,
 * bay, level and bins, a part, risk and emptying, a rich-text description, a picture and a ticket.
 * FormShow clears everything, fills the choice boxes from the site's data and, for InboxEditID
 * above 0, loads the stored row and takes three snapshots of it. The position boxes cascade: the
 * installation brings its matrix and rows, a row its bays, a bay its bins, and the take-over
 * buttons build Panel_Position and the extra bin groups in ListBox1 while m_binCount counts their
 * bins. OK checks the input and then verifies, updates under a row lock or inserts; Storno toggles
 * del_flag; both send mail when due and close.
 */
#include "repairs/inbox.h"

#include "repairs/InboxList.h"
#include "repairs/RepairRecords.h"
#include "repairs/RepairRecords_resstrings.h"
#include "repairs/RepairsUi.h"
#include "repairs/TeileList.h"
#include "repairs/inbox_resstrings.h"

#include "core/AnlagenMatrix.h"
#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "documents/uMainMailSystem.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/RtfReader.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Mnemonics.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Above 0 names the stored report that is loaded and written back; anything else enters a new
// report.
int InboxEditID = -1;
// The id of the row the last insert created; every show resets it to 0, and SendInboxMail uses it
// for a new report.
int InboxResultID = 0;
int InboxOrderID = 0;
// Set by the constructor and cleared by the destructor only while it still points to that
// instance.
TInBoxForm* InBoxForm = nullptr;

std::vector<const platform::ResourceString*> inbox_ResourceStrings()
{
    return {KARVEX_INBOX_STRINGS(KARVEX_RS_POINTER)};
}

namespace InboxPositions {

// Splits at single spaces and drops empty pieces, so doubled or trailing spaces never give an
// empty bin name.
QStringList BinsOf(const QString& position)
{
    return position.split(u' ', Qt::SkipEmptyParts);
}

// True only when every bin of `position` occurs among the bins of `container`; an empty position
// gives false. Example: container "a b c" with position "b a" gives true, with position "b d"
// false.
bool ContainsBins(const QString& container, const QString& position)
{
    const QStringList wanted = BinsOf(position);
    if (wanted.isEmpty())
        return false;
    const QStringList bins = BinsOf(container);
    for (const QString& bin : wanted)
        if (!bins.contains(bin))
            return false;
    return true;
}

}  // namespace InboxPositions

using namespace InboxPositions;

namespace {

const QColor LinkBlue(0, 0, 255);

// Turns 0 into a null parameter, so a risk left at "none chosen" is stored as NULL instead of 0.
QVariant nullIfZero(int value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

}  // namespace

TInBoxForm::TInBoxForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InBoxForm"));
    InBoxForm = this;
    ZQuery_Report.setName(QStringLiteral("ZQuery_Report"));
    buildLayout();
    // Installed only on the children that exist once buildLayout has run, so eventFilter sees keys
    // and clicks on Edit_Bauteil, ListBox_Bins, Image1, Panel_Position and Label_Ticket; widgets
    // made later are not watched.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // Besides the widgets, the tracker compares a string built from the part id, the chosen
    // picture file and whether a picture is shown, state that no widget holds by itself.
    m_unsaved.watch(this);
    m_unsaved.watch([this] { return QString::number(m_partId) + u'|' + m_pictureFile + u'|' + QString::number(m_pictureShown); });
}

TInBoxForm::~TInBoxForm()
{
    // The exported RTF copy of the description is also removed when the dialog is destroyed
    // without going through done.
    deleteDescriptionFile();
    if (InBoxForm == this)
        InBoxForm = nullptr;
}

TInBoxForm& InBoxDialog()
{
    return OnFirstUse(InBoxForm);
}

// Creates every widget and places it in the position area, the column of chosen bins, the part and
// verification groups, the tool row, the info and picture tabs and the status and button row, then
// connects the handlers.
void TInBoxForm::buildLayout()
{
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    column->addLayout(top);

    auto* place = new QGridLayout();
    top->addLayout(place, 3);
    ComboBox_Anlage = named(new QComboBox(this), "ComboBox_Anlage");
    ComboBox_Rows = named(new QComboBox(this), "ComboBox_Rows");
    ComboBox_Bays = named(new QComboBox(this), "ComboBox_Bays");
    ComboBox_Level = named(new QComboBox(this), "ComboBox_Level");
    ListBox_Bins = named(new QListWidget(this), "ListBox_Bins");
    // Several bins can be highlighted at once, and SpeedButton3Click takes all the selected ones
    // over as one group.
    ListBox_Bins->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ColorListRows(ListBox_Bins);
    const char* labels[] = {"Label_Anlage", "Label_Rows", "Label_Bays", "Label_Level", "Label_Bins"};
    QWidget* fields[] = {ComboBox_Anlage, ComboBox_Rows, ComboBox_Bays, ComboBox_Level, ListBox_Bins};
    // Each label sits in row 0 above its field in row 1; the bin list (i == 4) spans three rows,
    // so it reaches down beside the move buttons and the position text.
    for (int i = 0; i < 5; ++i) {
        auto* label = named(new QLabel(this), labels[i]);
        label->setBuddy(fields[i]);
        place->addWidget(label, 0, i);
        place->addWidget(fields[i], 1, i, i == 4 ? 3 : 1, 1);
    }
    // The installations are there from the first show on: their box takes the width of their
    // names then. Rows, bays and levels come with each installation, so their boxes keep one
    // width and nothing beside them moves under the pointer.
    platform::fitToContents(ComboBox_Anlage);
    for (QComboBox* box : {ComboBox_Rows, ComboBox_Bays, ComboBox_Level}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(MatrixNameLength);
    }
    auto* moves = new QHBoxLayout();
    SpeedButton3 = toolButton(this, "SpeedButton3", QStyle::SP_ArrowRight);
    SpeedButton4 = toolButton(this, "SpeedButton4", QStyle::SP_ArrowLeft);
    SpeedButton1 = toolButton(this, "SpeedButton1", QStyle::SP_BrowserReload);
    moves->addWidget(SpeedButton3);
    moves->addWidget(SpeedButton4);
    moves->addWidget(SpeedButton1);
    moves->addStretch(1);
    place->addLayout(moves, 2, 0, 1, 4);
    Label_Position = plainLabel(this, "Label_Position");
    place->addWidget(Label_Position, 3, 0, 1, 4);

    auto* chosen = new QVBoxLayout();
    top->addLayout(chosen, 2);
    Label_PanelPosition = named(new QLabel(this), "Label_PanelPosition");
    Panel_Position = plainLabel(this, "Panel_Position");
    Panel_Position->setFrameShape(QFrame::StyledPanel);
    Panel_Position->setMinimumHeight(24);
    Label_ListBox1 = named(new QLabel(this), "Label_ListBox1");
    ListBox1 = named(new QListWidget(this), "ListBox1");
    ColorListRows(ListBox1);
    Label_BinCount = plainLabel(this, "Label_BinCount");
    Label_ListBox1->setBuddy(ListBox1);
    chosen->addWidget(Label_PanelPosition);
    chosen->addWidget(Panel_Position);
    chosen->addWidget(Label_ListBox1);
    chosen->addWidget(ListBox1, 1);
    chosen->addWidget(Label_BinCount);
    // Texts that follow the choices take the width the layout gives them, never more, and keep
    // their line while empty.
    for (QLabel* label : {Label_Position, Panel_Position, Label_BinCount}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        // An empty label keeps at least one line of height, so the layout does not jump when its
        // text comes and goes.
        label->setMinimumHeight(std::max(label->minimumHeight(), label->fontMetrics().height()));
    }

    auto* middle = new QHBoxLayout();
    column->addLayout(middle);
    GroupBox_Bauteil = named(new QGroupBox(this), "GroupBox_Bauteil");
    auto* part = new QGridLayout(GroupBox_Bauteil);
    Edit_Bauteil = named(new QLineEdit(GroupBox_Bauteil), "Edit_Bauteil");
    Edit_BauteilNotiz = named(new QLineEdit(GroupBox_Bauteil), "Edit_BauteilNotiz");
    // Filled only from the chosen part's short text; typing a free part name clears it.
    Edit_BauteilNotiz->setReadOnly(true);
    ComboBox_BTGroup = named(new QComboBox(GroupBox_Bauteil), "ComboBox_BTGroup");
    ToolButton_AddPart = toolButton(GroupBox_Bauteil, "ToolButton_AddPart", QStyle::SP_FileDialogContentsView);
    Label_BTGroup = named(new QLabel(GroupBox_Bauteil), "Label_BTGroup");
    Label_Bauteil = named(new QLabel(GroupBox_Bauteil), "Label_Bauteil");
    Label_BauteilNotiz = named(new QLabel(GroupBox_Bauteil), "Label_BauteilNotiz");
    Label_Ticket = named(new QLabel(GroupBox_Bauteil), "Label_Ticket");
    Edit_Ticket = named(new QLineEdit(GroupBox_Bauteil), "Edit_Ticket");
    const std::pair<QLabel*, QWidget*> partRows[] = {
        {Label_BTGroup, ComboBox_BTGroup}, {Label_Bauteil, Edit_Bauteil}, {Label_BauteilNotiz, Edit_BauteilNotiz}, {Label_Ticket, Edit_Ticket}};
    for (int row = 0; row < 4; ++row) {
        partRows[row].first->setBuddy(partRows[row].second);
        part->addWidget(partRows[row].first, row, 0);
        // Edit_Bauteil spans one column to leave column 2 for ToolButton_AddPart; the other fields
        // span two.
        part->addWidget(partRows[row].second, row, 1, 1, partRows[row].second == Edit_Bauteil ? 1 : 2);
    }
    part->addWidget(ToolButton_AddPart, 1, 2);
    part->setColumnStretch(1, 1);
    middle->addWidget(GroupBox_Bauteil, 1);

    GroupBox_Verify = named(new QGroupBox(this), "GroupBox_Verify");
    auto* verify = new QGridLayout(GroupBox_Verify);
    Label_Validet = named(new QLabel(GroupBox_Verify), "Label_Validet");
    ComboBox_Validet = named(new QComboBox(GroupBox_Verify), "ComboBox_Validet");
    Label_Risiko = named(new QLabel(GroupBox_Verify), "Label_Risiko");
    ComboBox_Risiko = named(new QComboBox(GroupBox_Verify), "ComboBox_Risiko");
    Label_Empty = named(new QLabel(GroupBox_Verify), "Label_Empty");
    ComboBox_Empty = named(new QComboBox(GroupBox_Verify), "ComboBox_Empty");
    Panel_Risiko = plainLabel(GroupBox_Verify, "Panel_Risiko");
    Panel_Risiko->setAlignment(Qt::AlignCenter);
    Panel_Risiko->setMinimumHeight(24);
    Label_Kontrolle = plainLabel(GroupBox_Verify, "Label_Kontrolle");
    Label_Validet->setBuddy(ComboBox_Validet);
    Label_Risiko->setBuddy(ComboBox_Risiko);
    Label_Empty->setBuddy(ComboBox_Empty);
    verify->addWidget(Label_Validet, 0, 0);
    verify->addWidget(ComboBox_Validet, 0, 1);
    verify->addWidget(Label_Risiko, 1, 0);
    verify->addWidget(ComboBox_Risiko, 1, 1);
    verify->addWidget(Label_Empty, 2, 0);
    verify->addWidget(ComboBox_Empty, 2, 1);
    verify->addWidget(Panel_Risiko, 3, 0, 1, 2);
    verify->addWidget(Label_Kontrolle, 4, 0, 1, 2);
    middle->addWidget(GroupBox_Verify, 1);

    auto* tools = new QHBoxLayout();
    ToolButton_Office = toolButton(this, "ToolButton_Office", QStyle::SP_FileDialogDetailedView);
    ToolButton_AddPicture = toolButton(this, "ToolButton_AddPicture", QStyle::SP_DirOpenIcon);
    ToolButton_Storno = toolButton(this, "ToolButton_Storno", QStyle::SP_DialogDiscardButton);
    tools->addWidget(ToolButton_Office);
    tools->addWidget(ToolButton_AddPicture);
    tools->addWidget(ToolButton_Storno);
    tools->addStretch(1);
    column->addLayout(tools);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    TabSheet_Info = named(new QWidget(PageControl1), "TabSheet_Info");
    TabSheet_Bild = named(new QWidget(PageControl1), "TabSheet_Bild");
    PageControl1->addTab(TabSheet_Info, QString());
    PageControl1->addTab(TabSheet_Bild, QString());
    auto* info = new QVBoxLayout(TabSheet_Info);
    GroupBox_Beschreibung = named(new QGroupBox(TabSheet_Info), "GroupBox_Beschreibung");
    auto* description = new QVBoxLayout(GroupBox_Beschreibung);
    RichMemo1 = named(new platform::DBRichMemo(GroupBox_Beschreibung), "RichMemo1");
    description->addWidget(RichMemo1);
    info->addWidget(GroupBox_Beschreibung);
    auto* picture = new QVBoxLayout(TabSheet_Bild);
    Image1 = named(new QLabel(TabSheet_Bild), "Image1");
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(200, 150);
    Panel_ImagePfad = plainLabel(TabSheet_Bild, "Panel_ImagePfad");
    picture->addWidget(Image1, 1);
    picture->addWidget(Panel_ImagePfad);
    column->addWidget(PageControl1, 1);

    auto* bottom = new QHBoxLayout();
    StatusPanel0 = plainLabel(this, "StatusPanel0");
    StatusPanel1 = plainLabel(this, "StatusPanel1");
    bottom->addWidget(StatusPanel0, 1);
    bottom->addWidget(StatusPanel1, 1);
    platform::addOkCancel(bottom, this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2", {.okAutoDefault = false, .cancelAutoDefault = false});
    column->addLayout(bottom);
    for (QComboBox* box : {ComboBox_BTGroup, ComboBox_Validet, ComboBox_Risiko, ComboBox_Empty})
        platform::fitToContents(box);
    resize(900, 640);

    // These handlers are bound to m_loading: while FormShow or a cascade step holds it, index
    // changes caused by filling do not run them, and the cascade calls the next step itself.
    connect(ComboBox_Anlage, &QComboBox::currentIndexChanged, this, guarded(this, &TInBoxForm::ComboBox_AnlageChange, m_loading));
    connect(ComboBox_Rows, &QComboBox::currentIndexChanged, this, guarded(this, &TInBoxForm::ComboBox_RowsChange, m_loading));
    connect(ComboBox_Bays, &QComboBox::currentIndexChanged, this, guarded(this, &TInBoxForm::ComboBox_BaysChange, m_loading));
    connect(ComboBox_Risiko, &QComboBox::currentIndexChanged, this, guarded(this, &TInBoxForm::ComboBox_RisikoChange, m_loading));
    connect(ListBox_Bins, &QListWidget::itemDoubleClicked, this, [this] { ListBox_BinsDblClick(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { SpeedButton4Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ToolButton_AddPart, &QToolButton::clicked, this, guarded(this, &TInBoxForm::ToolButton_AddPartClick, m_loading));
    // textEdited fires on typing only, so setText from selectPart or LoadInboxReport keeps the
    // part link in m_partId.
    connect(Edit_Bauteil, &QLineEdit::textEdited, this, [this] { Edit_BauteilChange(); });
    connect(ToolButton_Office, &QToolButton::clicked, this, guarded(this, &TInBoxForm::ToolButton_OfficeClick, m_loading));
    connect(ToolButton_AddPicture, &QToolButton::clicked, this, guarded(this, &TInBoxForm::ToolButton_AddPictureClick, m_loading));
    connect(ToolButton_Storno, &QToolButton::clicked, this, guarded(this, &TInBoxForm::ToolButton_StornoClick, m_loading));
    connect(Edit_Ticket, &QLineEdit::textChanged, this, [this] { Edit_TicketChange(); });
    // Runs when editing of the ticket is finished, where Edit_TicketExit reduces a pasted full
    // address to the ticket alone.
    connect(Edit_Ticket, &QLineEdit::editingFinished, this, [this] { Edit_TicketExit(); });
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TInBoxForm::BitBtn1Click, m_loading));
    // Cancel goes through reject, so unsaved edits are asked about first.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TInBoxForm::setCaptions()
{
    // The title tells new from stored report, and whether the user may verify.
    const bool editing = InboxEditID > 0;
    if (mayVerify())
        setWindowTitle(editing ? rscaptioneditverify : rscaptionenterverify);
    else
        setWindowTitle(editing ? rscaptionedit : rscaptionenter);
    const platform::ResourceString* labels[] = {&rsanlage, &rsrow, &rsbay, &rslevel, &rsbin};
    const char* names[] = {"Label_Anlage", "Label_Rows", "Label_Bays", "Label_Level", "Label_Bins"};
    for (int i = 0; i < 5; ++i)
        findChild<QLabel*>(QLatin1String(names[i]))->setText(*labels[i]);
    // The moves say what they do beside their arrows: a bin picked in the list counts only once taken over.
    const std::pair<QToolButton*, const platform::ResourceString*> moves[] = {
        {SpeedButton3, &rstakeover}, {SpeedButton4, &rsremoveselection}, {SpeedButton1, &rsreset}};
    for (const auto& [button, text] : moves) {
        button->setText(*text);
        button->setToolTip(*text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    Label_PanelPosition->setText(rsposition);
    Label_ListBox1->setText(rsadditionalbins);
    GroupBox_Bauteil->setTitle(rspart);
    ToolButton_AddPart->setToolTip(rsselectpart);
    Label_BTGroup->setText(rspartgroup);
    Label_Bauteil->setText(rspartname);
    Label_BauteilNotiz->setText(rspartshorttext);
    GroupBox_Beschreibung->setTitle(rsdescription);
    ToolButton_Office->setToolTip(rsopenoffice);
    ToolButton_AddPicture->setToolTip(rsloadpicture);
    Image1->setToolTip(rsdblclickremove);
    ToolButton_Storno->setToolTip(rsstornorecord);
    Label_Ticket->setText(rsticket);
    GroupBox_Verify->setTitle(rsverifygroup);
    Label_Validet->setText(rsprocedure);
    Label_Risiko->setText(rsriskgroup);
    Label_Empty->setText(rsemptying);
    PageControl1->setTabText(0, rspageinfo);
    PageControl1->setTabText(1, rspagepicture);
    BitBtn2->setText(rsabort);
}

bool TInBoxForm::mayVerify() const
{
    // Users with rinbox 1 and experts verify instead of just saving; see BitBtn1Click.
    return CurrentUser.rinbox == 1 || CurrentUser.IsExpert;
}

bool TInBoxForm::seesVerification() const
{
    // Auditors and rrepe users also see the verification group, and mayChangeReport lets every
    // such user change any report.
    return mayVerify() || CurrentUser.raudite == 1 || CurrentUser.rrepe == 1;
}

bool TInBoxForm::hasStoredReport() const
{
    // True only after LoadInboxReport found the row; for a new report the query stays closed, and
    // this choice decides insert or update, the Storno button and where the stored picture comes
    // from.
    return ZQuery_Report.active() && !ZQuery_Report.isEmpty();
}

void TInBoxForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

// Returns fields, counters and snapshots to the state of a new report; m_partId -1 means a free
// part name with no catalogue part. InboxEditID is left alone because it is the caller's input.
void TInBoxForm::resetState()
{
    InboxResultID = 0;
    InboxOrderID = 0;
    m_binCount = 0;
    m_partId = -1;
    m_pictureShown = false;
    m_pictureFile.clear();
    m_pictureBytes.clear();
    ZQuery_Report.close();
    m_read.clear();
    m_readCancel.clear();
    m_readVerify.clear();
    m_rows.clear();
    for (QComboBox* box : {ComboBox_Anlage, ComboBox_Rows, ComboBox_Bays, ComboBox_Level, ComboBox_BTGroup,
                           ComboBox_Validet, ComboBox_Risiko, ComboBox_Empty})
        box->clear();
    ListBox_Bins->clear();
    ListBox1->clear();
    for (QLineEdit* edit : {Edit_Bauteil, Edit_BauteilNotiz, Edit_Ticket})
        edit->clear();
    RichMemo1->clear();
    for (QLabel* label : {Panel_Position, Label_Position, Label_BinCount, Label_Kontrolle, StatusPanel0, StatusPanel1,
                          Panel_Risiko, Panel_ImagePfad})
        label->clear();
    Image1->clear();
    SetRiskPanelColors(Panel_Risiko, 0);
    ShowTicketAsLink(Label_Ticket, false);
    Label_Ticket->setCursor(Qt::ArrowCursor);
    // The picture tab stays hidden until showPicture is called.
    PageControl1->setTabVisible(1, false);
    PageControl1->setCurrentIndex(0);
}

void TInBoxForm::fillChoices()
{
    // Codes of ComboBox_Validet: empty -1, the repair and observation list codes, "mark later" 0,
    // and for a stored report "delete" again -1, so the two -1 entries differ only by index. Index
    // 3 is "mark later", which LoadInboxReport picks for a paused report.
    ComboBox_Validet->addItem(QString(), -1);
    ComboBox_Validet->addItem(rstorepair, RepairCodes::ListRepair);
    ComboBox_Validet->addItem(rstoobservation, RepairCodes::ListObservation);
    ComboBox_Validet->addItem(rsmarklater, 0);
    if (InboxEditID > 0)
        ComboBox_Validet->addItem(rsdeleterecord, -1);
    ComboBox_Empty->addItem(QString(), 0);
    // Codes 1 to 3 land at indices 1 to 3, so an index equals its code; LoadInboxReport and
    // ComboBox_RisikoChange rely on this for both the emptying and the risk box.
    for (int code = 1; code <= 3; ++code)
        ComboBox_Empty->addItem(EmptyingChoiceText(code), code);
    ComboBox_Risiko->addItem(QString(), 0);
    for (int code = 1; code <= 3; ++code)
        ComboBox_Risiko->addItem(RiskText(code), code);

    // Code 0 means no group, which BitBtn1Click refuses.
    ComboBox_BTGroup->addItem(QString(), 0);
    platform::Query groups(&DataModul->ZConnection);
    groups.sql() << QStringLiteral("select id as pgid, bezeichnung from teilegroups where locid = :locid order by bezeichnung");
    groups.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    groups.open();
    for (groups.first(); !groups.eof(); groups.next())
        ComboBox_BTGroup->addItem(groups.fieldByName(QStringLiteral("bezeichnung")).asString(),
                                  groups.fieldByName(QStringLiteral("pgid")).asInteger());

    ComboBox_Anlage->addItem(QString(), 0);
    platform::Query installations(&DataModul->ZConnection);
    installations.sql() << QStringLiteral("select id as aid, bezeichnung from anlagen where locid = :locid order by bezeichnung");
    installations.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    installations.open();
    for (installations.first(); !installations.eof(); installations.next())
        ComboBox_Anlage->addItem(installations.fieldByName(QStringLiteral("bezeichnung")).asString(),
                                 installations.fieldByName(QStringLiteral("aid")).asInteger());
    // Still under FormShow's m_loading, so choosing index 0 here does not run
    // ComboBox_AnlageChange.
    for (QComboBox* box : {ComboBox_Validet, ComboBox_Empty, ComboBox_Risiko, ComboBox_BTGroup, ComboBox_Anlage})
        box->setCurrentIndex(0);
}

void TInBoxForm::FormShow()
{
    {
        // m_loading covers only the reset and the filling; LoadInboxReport runs after it, so its
        // choice of installation and row runs the cascade and fills rows, bays and bins before
        // they are chosen.
        const platform::FlagGuard loading(m_loading);
        setCaptions();
        resetState();
        ToolButton_Storno->setEnabled(false);
        GroupBox_Verify->setVisible(seesVerification());
        fillChoices();
    }
    // Shows a count of 0 for a new report; LoadInboxReport sets the count again for a stored one.
    updateBinCountLabel();
    LoadInboxReport();
    if (hasStoredReport()) {
        ToolButton_Storno->setEnabled(true);
    } else {
        ComboBox_Anlage->setFocus();
    }
    // Taken after loading, so the stored report, or the empty new one, is the state the edits are
    // compared against.
    m_unsaved.remember();
}

void TInBoxForm::selectByText(QComboBox* box, const QString& text)
{
    // A text the box does not hold leaves the current choice as it is.
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
}

void TInBoxForm::LoadInboxReport()
{
    platform::Query& q = ZQuery_Report;
    q.setConnection(&DataModul->ZConnection);
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral("select ib.*, a.bezeichnung as anlage, ar.rowname as reihe, tg.bezeichnung as pgroup,")
            << QStringLiteral("k.typ as ktyp, k.start as kstart,");
    for (const QString& line : InboxChangeColumns() + InboxFromJoins())
        q.sql() << line;
    q.sql() << QStringLiteral("where ib.id = :id");
    // For a new report no row matches, and the method returns with the dialog still empty.
    q.setParam(QStringLiteral("id"), InboxEditID);
    q.open();
    if (q.isEmpty())
        return;
    // Three snapshots of the same row: BitBtn1Click locks with m_read and ToolButton_StornoClick
    // with m_readCancel, so each write compares against the row as it was read.
    m_read.take(q, InboxEditID);
    m_readCancel.take(q, InboxEditID);
    m_readVerify.take(q, InboxEditID);
    auto text = [&q](const char* name) { return q.fieldByName(QLatin1String(name)).asString(); };
    auto number = [&q](const char* name) { return q.fieldByName(QLatin1String(name)).asInteger(); };

    StatusPanel0->setText(rscreated.text() + QStringLiteral(": ") + text("erstellt") + QStringLiteral("   (")
                          + text("Created_Login") + u')');
    // A report that was never updated has no laststatus_date and leaves its status panel empty.
    if (!q.fieldByName(QStringLiteral("laststatus_date")).isNull())
        StatusPanel1->setText(rsupdated.text() + QStringLiteral(": ") + text("updated") + QStringLiteral("   (")
                              + text("Updated_Login") + u')');

    // m_loading is not held here, so each choice runs its change handler: the installation fills
    // the rows, the row the bays and the bay the bins before the next box is chosen. The order of
    // these lines is needed for that.
    selectByText(ComboBox_Anlage, text("anlage"));
    selectByText(ComboBox_Rows, text("reihe"));
    // bay_index holds the box index, not the bay number (bindReportValues writes currentIndex), so
    // it is checked against the bays offered now.
    if (number("bay_index") >= 0 && number("bay_index") < ComboBox_Bays->count())
        ComboBox_Bays->setCurrentIndex(number("bay_index"));
    selectByText(ComboBox_Level, text("level"));
    // Risk and emptying are stored as codes that equal their box indices; a value out of range
    // leaves the box on its empty entry.
    const int risk = number("risiko");
    if (risk >= 0 && risk < ComboBox_Risiko->count())
        ComboBox_Risiko->setCurrentIndex(risk);
    const int emptying = number("emptying");
    if (emptying >= 0 && emptying < ComboBox_Empty->count())
        ComboBox_Empty->setCurrentIndex(emptying);
    // The extra bin groups are stored one per line, each ended by CRLF (see binsText). The cascade
    // above has already cleared ListBox1 and m_binCount, so these lines and the stored count are
    // not wiped again.
    for (const QString& group : text("bins").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        ListBox1->addItem(group);
    m_binCount = number("bincount");

    SetRiskPanelColors(Panel_Risiko, risk);
    // A paused report shows "paused" and preselects index 3, "mark later".
    if (number("status") == RepairCodes::ReportMovedBack) {
        Panel_Risiko->setText(rspaused);
        ComboBox_Validet->setCurrentIndex(3);
    }
    // A cancelled report shows "cancelled" even when it is also paused.
    if (number("del_flag") == 1)
        Panel_Risiko->setText(rscancelled);

    Edit_Ticket->setText(text("ticket"));
    // The ticket label looks like a link only when a ticket URL is configured and the report has a
    // ticket.
    ShowTicketAsLink(Label_Ticket, !AppConfig.TicketUrl.isEmpty() && !text("ticket").isEmpty());
    // A report made during an inspection shows it as external (ktyp 1) or internal, with its id
    // and start date.
    if (!q.fieldByName(QStringLiteral("kontroll_id")).isNull())
        Label_Kontrolle->setText((number("ktyp") == 1 ? rsexternal.text() : rsinternal.text()) + QStringLiteral(" (")
                                 + text("kontroll_id") + QStringLiteral(") ") + QStringLiteral(" - ")
                                 + q.fieldByName(QStringLiteral("kstart")).asDate().toString(QStringLiteral("dd.MM.yyyy")));

    // bauteil_id -1 stores a free part name; otherwise the catalogue part is looked up without
    // changing the group, because the stored group is chosen on the next line.
    if (number("bauteil_id") == -1)
        Edit_Bauteil->setText(text("partbezeichnung"));
    else
        selectPart(number("bauteil_id"), false);
    selectByText(ComboBox_BTGroup, text("pgroup"));

    // Set after the cascade, so Label_Position is built from the installation and row now chosen.
    setPosition(text("position"));
    const QByteArray picture = q.fieldByName(QStringLiteral("picture")).asBytes();
    // Only a picture that is present and not empty opens the picture tab.
    if (!q.fieldByName(QStringLiteral("picture")).isNull() && !picture.isEmpty())
        showPicture(picture);
    const QByteArray rtf = q.fieldByName(QStringLiteral("beschreibung")).asBytes();
    if (!rtf.isEmpty())
        RichMemo1->loadRtf(rtf);
    updateBinCountLabel();
}

// Shows a catalogue part's name and short text and links it through m_partId; an id with no row
// changes nothing. With selectGroup, the part's group is also chosen when it has one. setText does
// not fire textEdited, so the link survives.
void TInBoxForm::selectPart(int partId, bool selectGroup)
{
    platform::Query part(&DataModul->ZConnection);
    part.sql() << QStringLiteral("select t.id as tid, t.bezeichnung, t.kurztext, t.partgroup, tg.bezeichnung as partgruppe")
               << QStringLiteral("from teile t left join teilegroups tg on tg.id = t.partgroup")
               << QStringLiteral("where t.id = :tid");
    part.setParam(QStringLiteral("tid"), partId);
    part.open();
    if (part.isEmpty())
        return;
    if (selectGroup && !part.fieldByName(QStringLiteral("partgruppe")).isNull())
        selectByText(ComboBox_BTGroup, part.fieldByName(QStringLiteral("partgruppe")).asString());
    Edit_Bauteil->setText(part.fieldByName(QStringLiteral("bezeichnung")).asString());
    Edit_BauteilNotiz->setText(part.fieldByName(QStringLiteral("kurztext")).asString());
    m_partId = part.fieldByName(QStringLiteral("tid")).asInteger();
}

// Position choice.

void TInBoxForm::readMatrix(int installationId)
{
    // Also checks locid, so an installation of another site, or id 0, finds no row and sets all
    // four matrix values to 0.
    platform::Query matrix(&DataModul->ZConnection);
    matrix.sql() << QStringLiteral("select id as aid, bezeichnung, gapbay, incbay, bins, highlevel from anlagen")
                 << QStringLiteral("where id = :aid and locid = :locid");
    matrix.setParam(QStringLiteral("aid"), installationId);
    matrix.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    matrix.open();
    const bool found = !matrix.isEmpty();
    m_gapBay = found ? matrix.fieldByName(QStringLiteral("gapbay")).asInteger() : 0;
    m_incBay = found ? matrix.fieldByName(QStringLiteral("incbay")).asInteger() : 0;
    m_bins = found ? matrix.fieldByName(QStringLiteral("bins")).asInteger() : 0;
    m_highLevel = found ? matrix.fieldByName(QStringLiteral("highlevel")).asInteger() : 0;
}

void TInBoxForm::ComboBox_AnlageChange()
{
    const int installation = SelectedCode(ComboBox_Anlage);
    readMatrix(installation);
    {
        // Held while rows and levels are refilled, so ComboBox_RowsChange is not run for each
        // index change but once, right after the block.
        const platform::FlagGuard loading(m_loading);
        ComboBox_Rows->clear();
        m_rows.clear();
        platform::Query rows(&DataModul->ZConnection);
        rows.sql() << QStringLiteral("select id as arid, rowname, rowfirstbay, rowlastbay from anlagenrows")
                   << QStringLiteral("where anlagen_id = :aid order by rowname");
        rows.setParam(QStringLiteral("aid"), installation);
        rows.open();
        for (rows.first(); !rows.eof(); rows.next()) {
            ComboBox_Rows->addItem(rows.fieldByName(QStringLiteral("rowname")).asString(),
                                   rows.fieldByName(QStringLiteral("arid")).asInteger());
            // m_rows runs parallel to the entries of ComboBox_Rows: entry i holds the first and
            // last bay of row i.
            m_rows.append({rows.fieldByName(QStringLiteral("rowfirstbay")).asInteger(),
                           rows.fieldByName(QStringLiteral("rowlastbay")).asInteger()});
        }
        setPosition(QString());
        Label_Position->clear();
        ListBox1->clear();
        m_binCount = 0;
        ComboBox_Level->clear();
        // Levels are offered only for a real installation that has rows.
        if (installation > 0 && ComboBox_Rows->count() > 0) {
            ComboBox_Level->addItems(anlagenmatrix::levelLetters(m_highLevel));
            ComboBox_Level->setCurrentIndex(ComboBox_Level->count() > 0 ? 0 : -1);
        }
        ComboBox_Rows->setCurrentIndex(ComboBox_Rows->count() > 0 ? 0 : -1);
    }
    // Called even when no row exists or the index did not change, so the bays and bins of the last
    // installation are always cleared.
    ComboBox_RowsChange();
    // The first bin is highlighted, so Enter or SpeedButton3 has a current item at once.
    if (ListBox_Bins->count() > 0)
        ListBox_Bins->setCurrentRow(0);
    updateBinCountLabel();
}

void TInBoxForm::ComboBox_RowsChange()
{
    // A new row drops the chosen position, the extra bins and their count.
    ListBox1->clear();
    setPosition(QString());
    Label_Position->clear();
    m_binCount = 0;
    {
        const platform::FlagGuard loading(m_loading);
        ComboBox_Bays->clear();
        const int row = ComboBox_Rows->currentIndex();
        // The range check covers an empty box (index -1) and any mismatch with m_rows.
        if (row >= 0 && row < m_rows.size())
            for (int bay : anlagenmatrix::offeredBays(m_rows[row].firstBay, m_rows[row].lastBay, m_incBay))
                ComboBox_Bays->addItem(QString::number(bay), bay);
        ComboBox_Bays->setCurrentIndex(ComboBox_Bays->count() > 0 ? 0 : -1);
    }
    ComboBox_BaysChange();
    updateBinCountLabel();
}

void TInBoxForm::ComboBox_BaysChange()
{
    ListBox_Bins->clear();
    if (ComboBox_Bays->currentIndex() < 0)
        return;
    // The item data is the bay number; the bin numbers follow from it, the matrix's bin count and
    // its gap.
    for (int bin : anlagenmatrix::binNumbers(ComboBox_Bays->currentData().toInt(), m_bins, m_gapBay))
        ListBox_Bins->addItem(QString::number(bin));
}

QString TInBoxForm::levelLetter() const
{
    return ComboBox_Level->currentText();
}

void TInBoxForm::setPosition(const QString& position)
{
    // An empty position does not clear Label_Position; callers that empty the position clear it
    // themselves.
    Panel_Position->setText(position);
    if (!position.isEmpty())
        Label_Position->setText(ComboBox_Anlage->currentText() + QStringLiteral(" - ") + ComboBox_Rows->currentText()
                                + QStringLiteral(" (") + position + u')');
}

void TInBoxForm::ListBox_BinsDblClick()
{
    // A double-click sets the position only while none is chosen, and counts one bin.
    if (!Panel_Position->text().isEmpty() || !ListBox_Bins->currentItem())
        return;
    setPosition(anlagenmatrix::binName(levelLetter(), ListBox_Bins->currentItem()->text().toInt()));
    m_binCount += 1;
    updateBinCountLabel();
}

void TInBoxForm::SpeedButton3Click()
{
    // Refreshes the count label even when there is nothing to take over.
    if (ListBox_Bins->count() == 0 || !ListBox_Bins->currentItem()) {
        updateBinCountLabel();
        return;
    }
    const QString position = Panel_Position->text();
    const QString highlighted = anlagenmatrix::binName(levelLetter(), ListBox_Bins->currentItem()->text().toInt());
    if (highlighted == position)
        return;
    // When extra groups exist and the position is just the highlighted bin, nothing is added.
    if (ListBox1->count() > 0 && ContainsBins(highlighted, position))
        return;
    const QStringList taken = BinsOf(position);
    QStringList group;
    for (int i = 0; i < ListBox_Bins->count(); ++i) {
        const QListWidgetItem* item = ListBox_Bins->item(i);
        const QString bin = anlagenmatrix::binName(levelLetter(), item->text().toInt());
        // Only selected bins not already in the position join the group.
        if (item->isSelected() && !taken.contains(bin))
            group << bin;
    }
    const QString groupText = group.join(u' ').trimmed();
    // An empty group, or one already in ListBox1, is not taken over twice.
    if (groupText.isEmpty() || !ListBox1->findItems(groupText, Qt::MatchExactly).isEmpty())
        return;
    // The first take-over becomes the position itself; later ones go to ListBox1, and a group that
    // holds the whole position again is refused. Example: two bins selected with nothing chosen
    // yet become the position and add 2 to m_binCount; three other bins taken over next become one
    // line of ListBox1 and add 3.
    if (ListBox1->count() > 0 || !position.isEmpty()) {
        if (ContainsBins(groupText, position))
            return;
        ListBox1->addItem(groupText);
        if (position.isEmpty())
            setPosition(groupText);
    } else {
        setPosition(groupText);
    }
    m_binCount += int(group.size());
    updateBinCountLabel();
}

void TInBoxForm::SpeedButton4Click()
{
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item)
        return;
    // A line's bins are counted as its spaces plus one, e.g. a line of three bin names takes 3
    // off; a line that was also set as the position stays as the position.
    m_binCount -= int(item->text().count(u' ')) + 1;
    delete ListBox1->takeItem(ListBox1->row(item));
    updateBinCountLabel();
}

void TInBoxForm::SpeedButton1Click()
{
    // Ctrl+X and a double-click on the position panel also land here.
    m_binCount = 0;
    ListBox1->clear();
    Label_BinCount->clear();
    Panel_Position->clear();
    Label_Position->clear();
    updateBinCountLabel();
}

void TInBoxForm::updateBinCountLabel()
{
    Label_BinCount->setText(rsbins.text() + QStringLiteral(": ") + QString::number(m_binCount));
    // Hidden at zero bins while keeping its place (see the size policy in buildLayout); blue while
    // extra groups exist.
    Label_BinCount->setVisible(m_binCount > 0);
    platform::setTextColor(Label_BinCount, ListBox1->count() > 0 ? QColor(0, 0, 255) : QColor());
}

QString TInBoxForm::binsText() const
{
    QString text;
    // Every line, the last one too, ends with CRLF, which matches the split in LoadInboxReport;
    // bindReportValues stores NULL when the list is empty.
    for (int i = 0; i < ListBox1->count(); ++i)
        text += ListBox1->item(i)->text() + QStringLiteral("\r\n");
    return text;
}

// Part, risk, description, picture and ticket.

void TInBoxForm::ToolButton_AddPartClick()
{
    // The picker opens on the group chosen here; only an accepted pick with an id above 0 is taken
    // over.
    TeileListGroupID = SelectedCode(ComboBox_BTGroup);
    if (platform::interaction().execDialog(TeileListDialog()) == TTeileListForm::ResultOk && TeileListResultID > 0)
        selectPart(TeileListResultID, true);
}

void TInBoxForm::Edit_BauteilChange()
{
    // Typing turns the part into a free name: the catalogue link and its short text are dropped.
    m_partId = -1;
    Edit_BauteilNotiz->clear();
}

void TInBoxForm::ComboBox_RisikoChange()
{
    const int risk = SelectedCode(ComboBox_Risiko);
    SetRiskPanelColors(Panel_Risiko, risk);
    // Since an emptying index equals its code: no risk chosen gives an empty choice, risk 1 "not
    // needed" and any higher risk "necessary".
    ComboBox_Empty->setCurrentIndex(risk == 0 ? 0 : risk == 1 ? RepairCodes::EmptyingNotNeeded : RepairCodes::EmptyingNecessary);
}

QString TInBoxForm::DescriptionFile() const
{
    // The name holds InboxEditID, so a new report (-1) always writes to the same export file.
    return platform::localAppDataFolder() + AppConfig.AppName + QStringLiteral("/export/") + rsinbox.text()
           + QStringLiteral(" - (") + QString::number(InboxEditID) + QStringLiteral(") - ") + rsdescription.text()
           + QStringLiteral(".rtf");
}

void TInBoxForm::ToolButton_OfficeClick()
{
    const QString path = DescriptionFile();
    const QString folder = QFileInfo(path).absolutePath();
    // The folder cannot be made: nothing is exported or opened.
    if (!QDir().mkpath(folder))
        return;
    // The description may be private: only the user may read the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An earlier export is removed first, and only the newest path is remembered.
    deleteDescriptionFile();
    if (!RichMemo1->saveRtfFile(path))
        return;
    // Remembered so that done and the destructor delete the export.
    m_descriptionFile = path;
    if (platform::fileExists(path))
        platform::interaction().openWrittenFile(path);
}

void TInBoxForm::deleteDescriptionFile()
{
    if (!m_descriptionFile.isEmpty() && platform::fileExists(m_descriptionFile))
        platform::deleteFile(m_descriptionFile);
    m_descriptionFile.clear();
}

bool TInBoxForm::checkPicture(const QString& path, QByteArray* bytes)
{
    const QFileInfo info(path);
    // The size on disk is checked before reading, so a large file is refused without loading it.
    if (info.size() >= MaxPictureBytes) {
        platform::interaction().warning(rspicturetoolarge);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::interaction().warning(rsnopicture);
        return false;
    }
    *bytes = file.read(MaxPictureBytes);
    QBuffer buffer(bytes);
    // Only a file that decodes as JPEG is accepted; on any failure the bytes are cleared and a
    // warning names the cause.
    QImageReader reader(&buffer, "jpeg");
    if (bytes->size() >= MaxPictureBytes || reader.read().isNull()) {
        platform::interaction().warning(bytes->size() >= MaxPictureBytes ? rspicturetoolarge : rsnopicture);
        bytes->clear();
        return false;
    }
    return true;
}

void TInBoxForm::showPicture(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    // Scaled to the label's size at the time of the call, keeping the aspect ratio.
    Image1->setPixmap(QPixmap::fromImage(image).scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    PageControl1->setTabVisible(1, true);
    m_pictureShown = true;
}

void TInBoxForm::ToolButton_AddPictureClick()
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = rspicturefiles.text() + QStringLiteral(" (*.jpg) |*.jpg");
    request.startFolder = platform::picturesFolder();
    const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
    if (!chosen.accepted || chosen.path.isEmpty())
        return;
    QByteArray bytes;
    if (!checkPicture(chosen.path, &bytes))
        return;
    // A non-empty m_pictureFile marks a newly chosen picture, which UpdateInboxReport writes
    // instead of the stored one.
    m_pictureFile = chosen.path;
    m_pictureBytes = bytes;
    Panel_ImagePfad->setText(chosen.path);
    showPicture(bytes);
    PageControl1->setCurrentIndex(1);
}

// With m_pictureShown false and no file chosen, the next update writes the picture as NULL.
void TInBoxForm::clearPicture()
{
    Image1->clear();
    Panel_ImagePfad->clear();
    m_pictureFile.clear();
    m_pictureBytes.clear();
    PageControl1->setCurrentIndex(0);
    PageControl1->setTabVisible(1, false);
    m_pictureShown = false;
}

void TInBoxForm::Image1DblClick()
{
    clearPicture();
}

QString TInBoxForm::TicketAddress() const
{
    // :: calls the global function of the same name, not this member.
    return ::TicketAddress(Edit_Ticket->text());
}

void TInBoxForm::Label_TicketClick()
{
    const QString address = TicketAddress();
    // An empty address does nothing.
    if (!address.isEmpty())
        platform::interaction().openDocumentOrSay(address);
}

void TInBoxForm::Edit_TicketChange()
{
    const bool link = !Edit_Ticket->text().trimmed().isEmpty();
    // The label looks like a link once a ticket is typed; the hand cursor needs a configured
    // ticket URL as well.
    ShowTicketAsLink(Label_Ticket, link);
    Label_Ticket->setCursor(link && !AppConfig.TicketUrl.isEmpty() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TInBoxForm::Edit_TicketExit()
{
    const QString address = AppConfig.TicketUrl;
    // A pasted full address is cut down to what follows the configured URL; for URL "U", the text
    // "U123 " becomes "123".
    if (address.isEmpty() || !Edit_Ticket->text().startsWith(address))
        return;
    Edit_Ticket->setText(Edit_Ticket->text().mid(address.size()).trimmed());
}

// Storing.

QByteArray TInBoxForm::descriptionRtf() const
{
    // A blank memo gives no RTF, and bindReportValues then stores both beschreibung and plaintext
    // as NULL.
    return RichMemo1->isBlank() ? QByteArray() : RichMemo1->rtf();
}

// Binds the columns shared by insert and update; the picture and the author or editor stamps are
// bound by each caller.
void TInBoxForm::bindReportValues(platform::Query& q) const
{
    const QString position = Panel_Position->text();
    q.setParam(QStringLiteral("anlage_id"), SelectedCode(ComboBox_Anlage));
    q.setParam(QStringLiteral("row_id"), SelectedCode(ComboBox_Rows));
    q.setParam(QStringLiteral("group_id"), SelectedCode(ComboBox_BTGroup));
    // The box index is stored, not the bay number; LoadInboxReport restores it as an index.
    q.setParam(QStringLiteral("bay_index"), ComboBox_Bays->currentIndex());
    q.setParam(QStringLiteral("position"), position);
    // The level is the first character of the position; an empty position gives an empty level.
    q.setParam(QStringLiteral("level"), position.left(1));
    // NULL when there are no extra groups.
    q.setParam(QStringLiteral("bins"), ListBox1->count() > 0 ? QVariant(binsText()) : QVariant());
    q.setParam(QStringLiteral("bincount"), m_binCount);
    // -1 for a free part name.
    q.setParam(QStringLiteral("bauteil_id"), m_partId);
    q.setParam(QStringLiteral("partbezeichnung"), Edit_Bauteil->text().trimmed());
    q.setParam(QStringLiteral("ticket"), Edit_Ticket->text().trimmed());
    q.setParam(QStringLiteral("risiko"), nullIfZero(SelectedCode(ComboBox_Risiko)));
    q.setParam(QStringLiteral("emptying"), SelectedCode(ComboBox_Empty));
    const QByteArray rtf = descriptionRtf();
    q.setParam(QStringLiteral("beschreibung"), rtf.isEmpty() ? QVariant() : QVariant(rtf));
    q.setParam(QStringLiteral("plaintext"), rtf.isEmpty() ? QVariant() : QVariant(RichMemo1->plainText()));
}

int TInBoxForm::InsertInboxReport()
{
    WaitCursor wait;
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("insert into inbox (locid, anlage_id, row_id, group_id, bay_index, position, level, bins,")
            << QStringLiteral("bincount, bauteil_id, partbezeichnung, ticket, risiko, emptying, picture, beschreibung,")
            << QStringLiteral("plaintext, kontroll_id, erstellt_date, erstellt_user)")
            << QStringLiteral("values (:locid, :anlage_id, :row_id, :group_id, :bay_index, :position, :level, :bins,")
            << QStringLiteral(":bincount, :bauteil_id, :partbezeichnung, :ticket, :risiko, :emptying, :picture, :beschreibung,")
            << QStringLiteral(":plaintext, :kontroll_id, :now, :userid)");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    bindReportValues(q);
    // A new report stores a picture only when one is shown and its bytes were loaded.
    q.setParam(QStringLiteral("picture"), m_pictureShown && !m_pictureBytes.isEmpty() ? QVariant(m_pictureBytes) : QVariant());
    // The report is tied to the active inspection only when osva is 0 or 1.
    const bool inInspection = CurrentUser.ActiveInspectionId > 0
                              && (CurrentUser.ActiveInspectionOsva == 0 || CurrentUser.ActiveInspectionOsva == 1);
    q.setParam(QStringLiteral("kontroll_id"), inInspection ? QVariant(CurrentUser.ActiveInspectionId) : QVariant());
    q.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    q.setParam(QStringLiteral("userid"), CurrentUser.Id);
    q.execSql();
    // LAST_INSERT_ID belongs to the connection, so it is read on the same ZConnection right after
    // the insert.
    InboxResultID = DataModul->ZConnection.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
    return InboxResultID;
}

void TInBoxForm::UpdateInboxReport()
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("update inbox set anlage_id = :anlage_id, row_id = :row_id, group_id = :group_id,")
            << QStringLiteral("bay_index = :bay_index, position = :position, level = :level, bins = :bins, bincount = :bincount,")
            << QStringLiteral("bauteil_id = :bauteil_id, partbezeichnung = :partbezeichnung, ticket = :ticket,")
            << QStringLiteral("risiko = :risiko, emptying = :emptying, beschreibung = :beschreibung, plaintext = :plaintext,")
            << QStringLiteral("picture = :picture, laststatus_date = :now, laststatus_user = :userid")
            << QStringLiteral("where id = :id");
    bindReportValues(q);
    // A newly chosen file wins; otherwise a picture still shown is written back from the stored
    // row; a removed or absent picture becomes NULL.
    QVariant picture;
    if (!m_pictureFile.isEmpty())
        picture = m_pictureBytes;
    else if (m_pictureShown && hasStoredReport())
        picture = ZQuery_Report.fieldByName(QStringLiteral("picture")).asBytes();
    q.setParam(QStringLiteral("picture"), picture);
    q.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    q.setParam(QStringLiteral("userid"), CurrentUser.Id);
    q.setParam(QStringLiteral("id"), InboxEditID);
    q.execSql();
}

bool TInBoxForm::reportStillStored()
{
    // A new report has no row to check and passes.
    if (!hasStoredReport())
        return true;
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select id from inbox where id = :id");
    q.setParam(QStringLiteral("id"), InboxEditID);
    q.open();
    if (!q.isEmpty())
        return true;
    // The row is gone: warn, refresh the list and close, returning false.
    platform::interaction().warning(rsreportgone);
    RefreshInboxKeepPosition();
    done(ResultCancel);
    return false;
}

bool TInBoxForm::mayChangeReport(int author, int status, int delFlag) const
{
    // Users who see verification may change any report; an author may change their own only while
    // its status is negative and it is not cancelled.
    return seesVerification() || (author == CurrentUser.Id && status < 0 && delFlag <= 0);
}

void TInBoxForm::lockStoredReport(RecordSnapshot& read)
{
    // First the snapshot check against the row as read, then a lock on the row that lasts until
    // RunWrite's transaction ends, and the rights checked again against the locked row.
    read.lockUnchanged(rsreportgone);
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select erstellt_user, status, del_flag from inbox where id = :id for update");
    q.setParam(QStringLiteral("id"), InboxEditID);
    q.open();
    if (q.isEmpty())
        throw StaleRecord(rsreportgone);
    // Another workstation may have changed the author's rights since loading, e.g. by setting a
    // status; a StaleRecord without a message then stops the write.
    if (!mayChangeReport(q.fieldByName(QStringLiteral("erstellt_user")).asInteger(),
                         q.fieldByName(QStringLiteral("status")).asInteger(),
                         q.fieldByName(QStringLiteral("del_flag")).asInteger()))
        throw StaleRecord();
}

void TInBoxForm::answerStaleReport(const RecordSnapshot& read)
{
    // When the snapshot refused the write and the row still exists, the list is refreshed and
    // FormShow reloads the stored report, dropping the edits; in every other case the dialog
    // closes with ResultCancel.
    if (!read.refused() || read.gone()) {
        closeOnStaleReport();
        return;
    }
    RefreshInboxKeepPosition();
    FormShow();
}

void TInBoxForm::closeOnStaleReport()
{
    RefreshInboxKeepPosition();
    done(ResultCancel);
}

void TInBoxForm::refuse(const QString& message, QWidget* focus)
{
    platform::interaction().warning(message);
    if (focus)
        focus->setFocus();
}

void TInBoxForm::BitBtn1Click()
{
    // Rights are checked before the input, from the row as loaded; lockStoredReport checks them
    // again when writing.
    if (hasStoredReport()
        && !mayChangeReport(ZQuery_Report.fieldByName(QStringLiteral("erstellt_user")).asInteger(),
                            ZQuery_Report.fieldByName(QStringLiteral("status")).asInteger(),
                            ZQuery_Report.fieldByName(QStringLiteral("del_flag")).asInteger())) {
        ShowNoReportRightMessage();
        return;
    }
    // The next step in the words the window shows (the button's text, the field's label).
    if (Panel_Position->text().isEmpty() && m_binCount == 0) {
        refuse(rsnobins.text() + u'\n' + rsnobinsnextstep.text().arg(platform::shownText(SpeedButton3->text())),
               ListBox_Bins);
        return;
    }
    if (SelectedCode(ComboBox_BTGroup) == 0) {
        refuse(rsselectgroup.text() + u'\n' + rsselectgroupnextstep.text().arg(platform::shownText(Label_BTGroup->text())),
               ComboBox_BTGroup);
        return;
    }
    // MaxPositionLength limits the position text in UTF-16 units, while the part name and ticket
    // below are counted with CharacterCount.
    if (Panel_Position->text().size() > MaxPositionLength) {
        refuse(rspositiontoolong, ListBox_Bins);
        return;
    }
    if (CharacterCount(Edit_Bauteil->text().trimmed()) > MaxPartTextLength) {
        refuse(rsparttexttoolong.text().arg(MaxPartTextLength), Edit_Bauteil);
        return;
    }
    if (CharacterCount(Edit_Ticket->text().trimmed()) > MaxTicketLength) {
        refuse(rstickettoolong.text().arg(MaxTicketLength), Edit_Ticket);
        return;
    }
    // Taken before writing: it decides update or insert and the mail's sub-status.
    const bool edited = hasStoredReport();
    // Verifiers leave through verify(), which does its own writing.
    if (mayVerify()) {
        verify();
        return;
    }
    // stale is true only while lockStoredReport runs, so a refusal there goes to
    // answerStaleReport, while a failed update or insert leaves the dialog open with the edits.
    bool stale = false;
    const bool saved = RunWrite([&] {
        if (edited) {
            stale = true;
            lockStoredReport(m_read);
            stale = false;
            UpdateInboxReport();
        } else {
            InsertInboxReport();
        }
    });
    if (!saved) {
        if (stale)
            answerStaleReport(m_read);
        return;
    }
    if (documents::MailDue(MailCodes::Inbox))
        SendInboxMail(edited ? 1 : 0);
    ShowStatusNote(rsreportsaved.text().arg(storedReportId()));
    done(ResultSaved);
}

QString TInBoxForm::askedOfReport(const platform::ResourceString& question) const
{
    // %1 is the report id and %2 its position.
    return question.text().arg(InboxEditID).arg(Panel_Position->text());
}

void TInBoxForm::ToolButton_StornoClick()
{
    if (!hasStoredReport())
        return;
    // Storno toggles: a cancelled report is restored (del_flag 0), any other one cancelled (1).
    const bool cancelled = ZQuery_Report.fieldByName(QStringLiteral("del_flag")).asInteger() == 1;
    if (!mayChangeReport(ZQuery_Report.fieldByName(QStringLiteral("erstellt_user")).asInteger(),
                         ZQuery_Report.fieldByName(QStringLiteral("status")).asInteger(),
                         ZQuery_Report.fieldByName(QStringLiteral("del_flag")).asInteger())) {
        ShowNoReportRightMessage();
        return;
    }
    if (!platform::interaction().confirm(askedOfReport(cancelled ? rsundostorno : rsreallystorno)))
        return;
    const bool written = RunWrite([&] {
        lockStoredReport(m_readCancel);
        platform::Query q(&DataModul->ZConnection);
        q.sql() << QStringLiteral("update inbox set del_flag = :flag where id = :id");
        q.setParam(QStringLiteral("flag"), cancelled ? 0 : 1);
        q.setParam(QStringLiteral("id"), InboxEditID);
        q.execSql();
    });
    // Unlike BitBtn1Click, any failed write counts as stale and refreshes or closes.
    if (!written) {
        answerStaleReport(m_readCancel);
        return;
    }
    if (documents::MailDue(MailCodes::Inbox))
        SendInboxMail(cancelled ? 4 : 3);
    RefreshInboxKeepPosition();
    done(ResultStorno);
}

void TInBoxForm::SendInboxMail(int subStatus)
{
    platform::Query& list = DataModul->ZQuery_Inbox;
    // The list grid is frozen while the shared list is narrowed, so the user does not see it jump.
    QWidget* grid = InboxList ? static_cast<QWidget*>(InboxList->DBGrid_Inbox) : nullptr;
    if (grid)
        grid->setUpdatesEnabled(false);
    const QString filter = list.filter();
    // A new report has no InboxEditID, so the id from its insert is used.
    const int reportId = InboxEditID < 1 ? InboxResultID : InboxEditID;
    // Restores the user's filter, the filtered state as ListFilter asks for it, and the cursor on
    // this report; it runs after the mail and also before an error is passed on to RunGuarded.
    auto restore = [&] {
        list.setFilter(filter);
        list.setFiltered(!ListFilter.InboxInstallationFilter.isEmpty() || !ListFilter.InboxUserFilter.isEmpty());
        list.locate(QStringLiteral("ibid"), reportId);
        if (grid)
            grid->setUpdatesEnabled(true);
    };
    // A failed mail is reported; the report stays stored and the dialog closes as usual.
    RunGuarded([&] {
        try {
            RefreshInboxKeepPosition();
            // SendRecordMail works on the shared inbox list, so it is narrowed to this one report
            // first.
            list.setFilter(QStringLiteral("ibid = ") + QString::number(reportId));
            list.setFiltered(true);
            list.locate(QStringLiteral("ibid"), reportId);
            documents::SendRecordMail(MailCodes::Inbox, reportId, subStatus);
        } catch (...) {
            restore();
            throw;
        }
        restore();
    });
}

void TInBoxForm::reject()
{
    // Closes only when there are no unsaved edits or the user agrees to drop them.
    if (m_unsaved.mayDiscard())
        done(ResultCancel);
}

void TInBoxForm::done(int result)
{
    // Forgotten first, so closing after a save or Storno asks nothing more.
    m_unsaved.forget();
    deleteDescriptionFile();
    QDialog::done(result);
}

bool TInBoxForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The shortcut override is accepted, so no Ctrl+X shortcut of the line edits takes the
        // keys; the reset runs only on the KeyPress that follows, which is then consumed.
        if (key->key() == Qt::Key_X && key->modifiers() == Qt::ControlModifier) {
            if (event->type() == QEvent::KeyPress)
                SpeedButton1Click();
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
        if (event->type() == QEvent::KeyPress) {
            // F2 in the part name opens the picker, like the button beside it.
            if (watched == Edit_Bauteil && key->key() == Qt::Key_F2) {
                RunGuarded([this] { ToolButton_AddPartClick(); });
                return true;
            }
            // Enter in the bin list takes the selected bins over instead of reaching the dialog's
            // buttons.
            if (watched == ListBox_Bins && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                SpeedButton3Click();
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Edit_Bauteil) {
            RunGuarded([this] { ToolButton_AddPartClick(); });
            return true;
        }
        // A double-click on the picture removes it; on the position panel it resets the choice.
        if (watched == Image1) {
            Image1DblClick();
            return true;
        }
        if (watched == Panel_Position) {
            SpeedButton1Click();
            return true;
        }
    }
    // Releasing the mouse on the ticket label opens the ticket's address.
    if (event->type() == QEvent::MouseButtonRelease && watched == Label_Ticket) {
        RunGuarded([this] { Label_TicketClick(); });
        return true;
    }
    // The hand cursor is set again each time the pointer enters, as the address follows the
    // current ticket text.
    if (event->type() == QEvent::Enter && watched == Label_Ticket)
        Label_Ticket->setCursor(!TicketAddress().isEmpty() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return QDialog::eventFilter(watched, event);
}

void TInBoxForm::keyPressEvent(QKeyEvent* event)
{
    // Escape is routed to reject, so unsaved edits are asked about like with the window's close
    // button.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
