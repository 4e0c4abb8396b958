/*
 * Runs the dialog in which one repair order, chosen by ReparaturMandateID, is shown and edited.
 * FormShow reads the order and its booked parts into ZQuery_RepMandat and ZQuery_PartList and
 * fills the controls while m_filling is set. SetStatusChoices then decides, from the stored list,
 * status, emptying and the user's rights, what may change. OK first saves the edited fields in one
 * write checked against the snapshot m_read, then applies the action chosen in ComboBox_SetStatus
 * in a write of its own, so a stopped action leaves the save in place. Part bookings are written
 * at once, each in a write that locks the order, and are tracked per showing so that a cancel can
 * name what stays booked.
 */
#include "repairs/ReparaturClosed.h"

#include "repairs/RepairRecords.h"
#include "repairs/RepairRecords_resstrings.h"
#include "repairs/RepairsUi.h"
#include "repairs/ReparaturClosed_resstrings.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileList.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Login.h"
#include "core/ToolIcons.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_session.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Mnemonics.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Id of the order the dialog shows; it is set before the dialog is shown and every query here
// binds it as :SQLID or :sqlid.
int ReparaturMandateID = 0;
// Set to 1 once a picture file was chosen in this showing, and to 0 by FormShow and the delete
// button; SaveMandate reads it together with the delete button's state to tell a new picture from
// a removed one.
int ReparaturPictureChanged = 0;
// The one dialog instance: the constructor sets it, the destructor clears it, and
// ReparaturClosedDialog hands it out through OnFirstUse.
TReparaturClosedForm* ReparaturClosedForm = nullptr;

// The dialog's resource strings as pointers, expanded from the KARVEX_REPARATURCLOSED_STRINGS
// list.
std::vector<const platform::ResourceString*> reparaturclosed_ResourceStrings()
{
    return {KARVEX_REPARATURCLOSED_STRINGS(KARVEX_RS_POINTER)};
}

using namespace RepairCodes;

// Builds the status actions offered for an order's list, status and emptying state, with NoChange
// always first so the box starts on it. An observation order only toggles: status OrderBlocked
// gives {NoChange, Unblock}, and any other status gives {NoChange, Block}. A repair order collects
// entries through independent checks, so several can apply together.
QList<int> OfferedMandateActions(int vlist, int status, int emptying)
{
    using namespace MandateAction;
    QList<int> actions{NoChange};
    if (vlist == ListObservation) {
        actions << (status == OrderBlocked ? Unblock : Block);
        return actions;
    }
    // Clearing can be ordered when none was ordered yet, or when the stored emptying says it is
    // not needed.
    if (status == OrderNoClearing || emptying == EmptyingNotNeeded)
        actions << ClearingNeeded;
    // While clearing is waiting or done, it can be ordered again; marking it done is offered only
    // while the emptying state is below EmptyingDone.
    if (status == OrderWaitingForClearing || status == OrderClearingDone) {
        actions << ClearAgain;
        if (emptying < EmptyingDone)
            actions << ClearingDone;
    }
    // Blocking and unblocking a repair order need the emptying done first.
    if (emptying == EmptyingDone) {
        if (status < OrderBlocked)
            actions << Block;
        if (status == OrderBlocked)
            actions << Unblock;
    }
    // Repaired is left out only while the order is blocked.
    if (status != OrderBlocked)
        actions << Repaired;
    return actions;
}

// An order is read-only for users without the edit right, for any status above OrderBlocked, and
// once repdone is 1, whatever the status.
bool MandateReadOnly(bool userMayEdit, int status, int repdone)
{
    return !userMayEdit || status > OrderBlocked || repdone == 1;
}

namespace {

// The edit right on orders is the rrepe right set to 1, or the expert flag.
bool userMayEditOrders()
{
    return CurrentUser.rrepe == 1 || CurrentUser.IsExpert;
}

// A code with no entry gives index -1, which leaves the box without a selection.
void selectByCode(QComboBox* box, int code)
{
    box->setCurrentIndex(IndexOfCode(box, code));
}

// A statement of the dialog with the order id as :SQLID.
void execForOrder(const QStringList& lines)
{
    platform::Query q(&DataModul->ZConnection);
    for (const QString& line : lines)
        q.sql() << line;
    // The id is bound after all lines are added, so each statement passed here must name :SQLID.
    q.setParam(QStringLiteral("SQLID"), ReparaturMandateID);
    q.execSql();
}

}  // namespace

TReparaturClosedForm::TReparaturClosedForm(QWidget* parent) : QDialog(parent)
{
    // Object names let tests find the dialog and its two queries.
    setObjectName(QStringLiteral("ReparaturClosedForm"));
    // Registers this instance in the global pointer that ReparaturClosedDialog and the destructor
    // use.
    ReparaturClosedForm = this;
    ZQuery_RepMandat.setName(QStringLiteral("ZQuery_RepMandat"));
    ZQuery_PartList.setName(QStringLiteral("ZQuery_PartList"));
    buildLayout();
    // Both get the event filter, but eventFilter acts only on the label's events; the edit's
    // events pass through unchanged.
    Label_Ticket->installEventFilter(this);
    Edit_Ticket->installEventFilter(this);
    // A picture chosen for the order, or the stored one removed (its delete button then off, as the
    // save reads it), is an edit like a typed one.
    m_unsaved.watch([this] {
        // The watched text joins the flag, the chosen path and the delete button's state (bool as
        // 0 or 1). Example: a stored picture shown gives "0||1", and deleting it gives "0||0".
        return QString::number(ReparaturPictureChanged) + u'|' + m_pictureFile + u'|'
               + QString::number(ToolButton_DelImage->isEnabled());
    });
}

TReparaturClosedForm::~TReparaturClosedForm()
{
    // Clears the global only while it still points here, so an instance registered later is not
    // lost.
    if (ReparaturClosedForm == this)
        ReparaturClosedForm = nullptr;
}

TReparaturClosedForm& ReparaturClosedDialog()
{
    return OnFirstUse(ReparaturClosedForm);
}

void TReparaturClosedForm::buildLayout()
{
    // From top to bottom: the position and inspection labels; the body, with the tabs on the left
    // and the part and status groups on the right; then the status bar with OK and Cancel.
    auto* column = new QVBoxLayout(this);
    Label_Position = plainLabel(this, "Label_Position");
    Label_Kontrolle = plainLabel(this, "Label_Kontrolle");
    column->addWidget(Label_Position);
    column->addWidget(Label_Kontrolle);

    auto* body = new QHBoxLayout();
    column->addLayout(body, 1);

    PageControl = named(new QTabWidget(this), "PageControl");
    TabSheet1 = named(new QWidget(PageControl), "TabSheet1");
    TabSheet2 = named(new QWidget(PageControl), "TabSheet2");
    PageControl->addTab(TabSheet1, QString());
    PageControl->addTab(TabSheet2, QString());
    // Stretch 3 against the right column's 2 gives the tabs three fifths of the body's width.
    body->addWidget(PageControl, 3);

    auto* overview = new QVBoxLayout(TabSheet1);
    GroupBox_Beschreibung = named(new QGroupBox(TabSheet1), "GroupBox_Beschreibung");
    auto* description = new QVBoxLayout(GroupBox_Beschreibung);
    ToolButton_Office = toolButton(GroupBox_Beschreibung, "ToolButton_Office", QStyle::SP_FileDialogDetailedView);
    RichMemo1 = named(new platform::DBRichMemo(GroupBox_Beschreibung), "RichMemo1");
    description->addWidget(ToolButton_Office, 0, Qt::AlignLeft);
    description->addWidget(RichMemo1);
    overview->addWidget(GroupBox_Beschreibung, 2);
    GroupBox_Bins = named(new QGroupBox(TabSheet1), "GroupBox_Bins");
    auto* bins = new QVBoxLayout(GroupBox_Bins);
    ListBox1 = named(new QListWidget(GroupBox_Bins), "ListBox1");
    // The bins list only shows the stored bins; nothing in it can be selected.
    ListBox1->setSelectionMode(QAbstractItemView::NoSelection);
    ColorListRows(ListBox1);
    Label_BinCount = plainLabel(GroupBox_Bins, "Label_BinCount");
    bins->addWidget(ListBox1);
    bins->addWidget(Label_BinCount);
    overview->addWidget(GroupBox_Bins, 1);
    auto* ticket = new QHBoxLayout();
    Label_Ticket = plainLabel(TabSheet1, "Label_Ticket");
    Edit_Ticket = named(new QLineEdit(TabSheet1), "Edit_Ticket");
    // A typed ticket is cut at 100 characters.
    Edit_Ticket->setMaxLength(100);
    ticket->addWidget(Label_Ticket);
    ticket->addWidget(Edit_Ticket, 1);
    Label_Ticket->setBuddy(Edit_Ticket);
    overview->addLayout(ticket);

    auto* picture = new QVBoxLayout(TabSheet2);
    auto* pictureButtons = new QHBoxLayout();
    ToolButton_AddImage = toolButton(TabSheet2, "ToolButton_AddImage", QStyle::SP_DialogOpenButton);
    ToolButton_DelImage = toolButton(TabSheet2, "ToolButton_DelImage", DeleteIcon());
    Label_ImagePfad = plainLabel(TabSheet2, "Label_ImagePfad");
    pictureButtons->addWidget(ToolButton_AddImage);
    pictureButtons->addWidget(ToolButton_DelImage);
    pictureButtons->addWidget(Label_ImagePfad, 1);
    picture->addLayout(pictureButtons);
    Image1 = named(new QLabel(TabSheet2), "Image1");
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(320, 240);
    picture->addWidget(Image1, 1);

    auto* right = new QVBoxLayout();
    body->addLayout(right, 2);
    GroupBox_Bauteil = named(new QGroupBox(this), "GroupBox_Bauteil");
    auto* part = new QVBoxLayout(GroupBox_Bauteil);
    Label_BTGroup = plainLabel(GroupBox_Bauteil, "Label_BTGroup");
    platform::showsValue(*Label_BTGroup);  // the part's group, not the caption of its field
    Edit_Bauteil = named(new QLineEdit(GroupBox_Bauteil), "Edit_Bauteil");
    Edit_Bauteil->setReadOnly(true);
    Edit_BauteilNotiz = named(new QLineEdit(GroupBox_Bauteil), "Edit_BauteilNotiz");
    Edit_BauteilNotiz->setReadOnly(true);
    part->addWidget(Label_BTGroup);
    part->addWidget(Edit_Bauteil);
    part->addWidget(Edit_BauteilNotiz);
    auto* partButtons = new QHBoxLayout();
    ToolButton_AddPart = toolButton(GroupBox_Bauteil, "ToolButton_AddPart", AddIcon());
    ToolButton_EditPart = toolButton(GroupBox_Bauteil, "ToolButton_EditPart", EditIcon());
    ToolButton_DelPart = toolButton(GroupBox_Bauteil, "ToolButton_DelPart", DeleteIcon());
    partButtons->addWidget(ToolButton_AddPart);
    partButtons->addWidget(ToolButton_EditPart);
    partButtons->addWidget(ToolButton_DelPart);
    partButtons->addStretch(1);
    part->addLayout(partButtons);
    DBGrid_RepParts = named(new platform::DBGrid(GroupBox_Bauteil), "DBGrid_RepParts");
    DBGrid_RepParts->setGridId(PartsGridId);
    DBGrid_RepParts->setDataSet(&ZQuery_PartList);
    DBGrid_RepParts->setColors(ConfiguredGridColors());
    part->addWidget(DBGrid_RepParts, 1);
    right->addWidget(GroupBox_Bauteil, 1);

    GroupBox_Status = named(new QGroupBox(this), "GroupBox_Status");
    auto* status = new QGridLayout(GroupBox_Status);
    Panel_Risiko = plainLabel(GroupBox_Status, "Panel_Risiko");
    Panel_Risiko->setAlignment(Qt::AlignCenter);
    Panel_Risiko->setMinimumHeight(28);
    // The risk panel spans both columns of row 0; rows 1 to 4 pair each label with its choice box.
    status->addWidget(Panel_Risiko, 0, 0, 1, 2);
    Label_Liste = plainLabel(GroupBox_Status, "Label_Liste");
    ComboBox_SetRepListe = named(new QComboBox(GroupBox_Status), "ComboBox_SetRepListe");
    Label_Risiko = plainLabel(GroupBox_Status, "Label_Risiko");
    ComboBox_Risiko = named(new QComboBox(GroupBox_Status), "ComboBox_Risiko");
    Label_Empty = plainLabel(GroupBox_Status, "Label_Empty");
    ComboBox_Empty = named(new QComboBox(GroupBox_Status), "ComboBox_Empty");
    Label_SetStatus = plainLabel(GroupBox_Status, "Label_SetStatus");
    ComboBox_SetStatus = named(new QComboBox(GroupBox_Status), "ComboBox_SetStatus");
    QLabel* labels[] = {Label_Liste, Label_Risiko, Label_Empty, Label_SetStatus};
    QComboBox* boxes[] = {ComboBox_SetRepListe, ComboBox_Risiko, ComboBox_Empty, ComboBox_SetStatus};
    for (int i = 0; i < 4; ++i) {
        status->addWidget(labels[i], i + 1, 0);
        status->addWidget(boxes[i], i + 1, 1);
        platform::fitToContents(boxes[i]);
    }
    right->addWidget(GroupBox_Status);

    auto* bottom = new QHBoxLayout();
    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 holds the order id, 1 the creation, 2 the last update and 3 the list the order is
    // on, as ShowMandateData fills them; only panel 0 does not stretch.
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(StatusBar);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanel[i]->setTextFormat(Qt::PlainText);
        // Framed panels with room around their texts, so neighbouring texts never run together.
        StatusPanel[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanel[i]->setContentsMargins(4, 0, 4, 0);
        StatusBar->addWidget(StatusPanel[i], i == 0 ? 0 : 1);
    }
    bottom->addWidget(StatusBar, 1);
    // Neither button is default or auto-default, so pressing Return does not trigger OK through a
    // default button.
    platform::addOkCancel(bottom, this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2",
                          {.okDefault = false, .okAutoDefault = false, .cancelAutoDefault = false});
    column->addLayout(bottom);
    resize(980, 640);

    // activated fires only on a choice by the user, not on setCurrentIndex, and each handler goes
    // through guarded with m_filling, the flag FormShow holds while it fills the controls.
    connect(ComboBox_SetRepListe, &QComboBox::activated, this, guarded(this, &TReparaturClosedForm::ComboBox_SetRepListeChange, m_filling));
    connect(ComboBox_SetStatus, &QComboBox::activated, this, guarded(this, &TReparaturClosedForm::ComboBox_SetStatusChange, m_filling));
    connect(ComboBox_Risiko, &QComboBox::activated, this, guarded(this, &TReparaturClosedForm::ComboBox_RisikoChange, m_filling));
    connect(Edit_Ticket, &QLineEdit::textChanged, this, guarded(this, &TReparaturClosedForm::Edit_TicketChange, m_filling));
    connect(Edit_Ticket, &QLineEdit::editingFinished, this, guarded(this, &TReparaturClosedForm::Edit_TicketExit, m_filling));
    connect(ToolButton_Office, &QToolButton::clicked, this, guarded(this, &TReparaturClosedForm::ToolButton_OfficeClick, m_filling));
    connect(ToolButton_AddImage, &QToolButton::clicked, this, guarded(this, &TReparaturClosedForm::ToolButton_AddImageClick, m_filling));
    connect(ToolButton_DelImage, &QToolButton::clicked, this, guarded(this, &TReparaturClosedForm::ToolButton_DelImageClick, m_filling));
    connect(ToolButton_AddPart, &QToolButton::clicked, this, guarded(this, &TReparaturClosedForm::ToolButton_AddPartClick, m_filling));
    connect(ToolButton_EditPart, &QToolButton::clicked, this, guarded(this, &TReparaturClosedForm::ToolButton_EditPartClick, m_filling));
    connect(ToolButton_DelPart, &QToolButton::clicked, this, guarded(this, &TReparaturClosedForm::ToolButton_DelPartClick, m_filling));
    connect(DBGrid_RepParts, &platform::DBGrid::dblClick, this, guarded(this, &TReparaturClosedForm::DBGrid_RepPartsDblClick, m_filling));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TReparaturClosedForm::BitBtn1Click, m_filling));
    // Cancel goes through mayCancel, like Escape and reject, so part bookings that stay and
    // unsaved edits are confirmed first.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (mayCancel())
            done(ResultCancel);
    });
    // Each move in the parts list enables or disables the part buttons for the row now current.
    ZQuery_PartList.setAfterScroll([this](platform::DataSet&) { ZQuery_PartListAfterScroll(); });
}

void TReparaturClosedForm::SetReparaturCaptions()
{
    // Called on each FormShow, so the captions follow the resource strings as they stand when the
    // dialog is shown.
    setWindowTitle(rsrepaircaption);
    BitBtn2->setText(rsabort);
    PageControl->setTabText(0, rsoverview);
    PageControl->setTabText(1, rspicture);
    GroupBox_Beschreibung->setTitle(rsdescription);
    GroupBox_Bauteil->setTitle(rspart);
    GroupBox_Bins->setTitle(rsadditionalbins);
    GroupBox_Status->setTitle(rsstatus);
    ToolButton_AddImage->setToolTip(rsloadpicture);
    ToolButton_DelImage->setToolTip(rsdeletepicture);
    ToolButton_AddPart->setToolTip(rsaddpart);
    ToolButton_EditPart->setToolTip(rschangeamount);
    ToolButton_DelPart->setToolTip(rsdeletepart);
    ToolButton_Office->setToolTip(rsopenoffice);
    Label_Liste->setText(rsdatalist);
    Label_Risiko->setText(rsrisk);
    Label_Empty->setText(rsemptying);
    Label_SetStatus->setText(rschangestatus);
    Label_Ticket->setText(rsticket);
}

void TReparaturClosedForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts with no tracked part changes, so the cancel question names only the
    // changes made since this showing began.
    m_partsChangedHere.clear();
    RunGuarded([this] { FormShow(); });
    // Taken after FormShow, so the filled controls are the baseline that later edits are compared
    // against.
    m_unsaved.rememberShown(this);
}

void TReparaturClosedForm::reject()
{
    // Closing through the window or QDialog's own reject path asks first as well.
    if (mayCancel())
        QDialog::reject();
}

void TReparaturClosedForm::notePartChange(int partId, std::optional<int> before, const QString& name)
{
    // try_emplace keeps the first entry per part. Example: a part booked at 3, changed to 5 and
    // then to 7, keeps 3, the amount before the first change in this showing.
    m_partsChangedHere.try_emplace(partId, PartBefore{before, name});
}

// For each part changed in this showing, gives a line that compares how its booking stands now
// with how it stood before; gives an empty list when nothing changed.
QStringList TReparaturClosedForm::partChangesThatStay() const
{
    if (m_partsChangedHere.empty())
        return {};
    // The bookings as stored now: what stays after the cancel, also where another workstation
    // changed them since.
    platform::Query now(&DataModul->ZConnection);
    now.sql() << QStringLiteral("select rpl.part_id, rpl.menge, t.bezeichnung as bauteil from mandatparts rpl")
              << QStringLiteral("left join teile t on t.id = rpl.part_id") << QStringLiteral("where rpl.mandat_id = :SQLID");
    now.setParam(QStringLiteral("SQLID"), ReparaturMandateID);
    now.open();
    QStringList lines;
    // A part that is no longer booked gives a removed line only if it was booked before; a part
    // booked in this showing and removed again gives none.
    for (const auto& [partId, before] : m_partsChangedHere) {
        if (!now.locate(QStringLiteral("part_id"), partId)) {
            if (before.amount)
                lines << rspartremovedline.text().arg(before.name);
            continue;
        }
        // A part back at its earlier amount gives no line. Example: before 3, changed to 5 and
        // back to 3.
        const int amount = now.fieldByName(QStringLiteral("menge")).asInteger();
        const QString name = now.fieldByName(QStringLiteral("bauteil")).asString();
        // No amount before means the booking is new in this showing.
        if (!before.amount)
            lines << rspartbookedline.text().arg(amount).arg(name);
        else if (*before.amount != amount)
            lines << rspartchangedline.text().arg(name).arg(*before.amount).arg(amount);
    }
    return lines;
}

bool TReparaturClosedForm::mayCancel()
{
    // The bookings are already written and a cancel does not undo them, so the user confirms that
    // they stay before the unsaved edits are checked.
    if (const QStringList lines = partChangesThatStay(); !lines.isEmpty()) {
        const QString lineBreak = QStringLiteral("\n");
        if (!platform::interaction().confirm(rspartsstaybooked.text() + lineBreak + lines.join(lineBreak) + lineBreak
                                             + lineBreak + rsclosewindowquestion.text()))
            return false;
    }
    return m_unsaved.mayDiscard();
}

QString TReparaturClosedForm::field(const char* name) const
{
    // Reads a column of the order row, by name, as text; intField reads it as a number.
    return ZQuery_RepMandat.fieldByName(QLatin1String(name)).asString();
}

int TReparaturClosedForm::intField(const char* name) const
{
    return ZQuery_RepMandat.fieldByName(QLatin1String(name)).asInteger();
}

void TReparaturClosedForm::FormShow()
{
    // found is set inside the lambda, so the warning and done run after the FlagGuard has reset
    // m_filling.
    bool found = false;
    [&] {  // the controls filled with their signals ignored; found stays false when the order is gone
        const platform::FlagGuard filling(m_filling);
        // Each showing opens on the overview tab with no chosen picture and every control enabled;
        // SetStatusChoices later disables what the order does not allow.
        PageControl->setCurrentIndex(0);
        Label_ImagePfad->clear();
        StatusPanel[3]->clear();
        ReparaturPictureChanged = 0;
        m_pictureFile.clear();
        EnableOrderControls();
        SetReparaturCaptions();
        ComboBox_SetRepListe->clear();
        // The list box carries the list codes and the risk box the values 1 to 3 as attached
        // codes, which selectByCode and SelectedCode go by.
        ComboBox_SetRepListe->addItem(rsforobservation, ListObservation);
        ComboBox_SetRepListe->addItem(rsinrepair, ListRepair);
        ComboBox_Risiko->clear();
        ComboBox_Risiko->addItem(rsgreen, 1);
        ComboBox_Risiko->addItem(rsorange, 2);
        ComboBox_Risiko->addItem(rsred, 3);

        // The order query is rebuilt on each showing. It joins the installation, row, part, part
        // group, the creating and updating users, and the inspection.
        platform::Query& q = ZQuery_RepMandat;
        q.close();
        q.setConnection(&DataModul->ZConnection);
        q.sql().clear();
        // A part id of -1 takes the order's own typed part name instead of the part table's name;
        // both dates come formatted as day.month.year - hour:minute.
        q.sql() << QStringLiteral("select m.id as mid, m.vlist, a.bezeichnung as anlage, ar.rowname, m.position, m.bins, m.bincount,")
                << QStringLiteral("m.bauteil_id, m.group_id, pg.bezeichnung as pgroup,")
                << QStringLiteral("if (m.bauteil_id = -1, m.partbezeichnung, t.bezeichnung) as bauteil, t.kurztext,")
                << QStringLiteral("m.ticket, m.beschreibung, m.picture, m.status, m.emptying, m.risiko, m.repdone,")
                << Status_SetText(StatusCodes::Order, QStringLiteral("m.status")) + u','
                << QStringLiteral("DATE_FORMAT(m.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt, ")
                       + UserDisplayNameSql(QStringLiteral("uc")) + QStringLiteral(" as Created_Login,")
                << QStringLiteral("DATE_FORMAT(m.laststatus_date, '%d.%m.%Y - %H:%i') as updated, ")
                       + UserDisplayNameSql(QStringLiteral("uu")) + QStringLiteral(" as Updated_Login,")
                << QStringLiteral("m.kontroll_id, k.start as kstart, k.status as kstatus, ") + Kontroll_Typ(QStringLiteral("k.typ"))
                << QStringLiteral("from mandate m")
                << QStringLiteral("left join anlagen a on a.id = m.anlage_id")
                << QStringLiteral("left join anlagenrows ar on ar.id = m.row_id")
                << QStringLiteral("left join teile t on t.id = m.bauteil_id")
                << QStringLiteral("left join teilegroups pg on pg.id = m.group_id")
                << QStringLiteral("left join users uc on uc.id = m.erstellt_user")
                << QStringLiteral("left join users uu on uu.id = m.laststatus_user")
                << QStringLiteral("left join kontrollen k on k.id = m.kontroll_id")
                << QStringLiteral("where m.id = :sqlid");
        q.setParam(QStringLiteral("sqlid"), ReparaturMandateID);
        q.open();
        // The parts list is read before the check for a missing order, so it is re-read for the
        // current id even when the order is gone.
        OpenPartList();
        found = !q.isEmpty();
        if (!found) {
            m_read.clear();
            return;
        }
        // The snapshot of the row as read is what lockUnchanged later compares the stored row with
        // before each write.
        m_read.take(q, ReparaturMandateID);
        // The stored list, status, emptying and repdone are cached, because the choice boxes can
        // differ from them until a save.
        m_vlist = intField("vlist");
        m_status = intField("status");
        m_emptying = intField("emptying");
        m_repdone = intField("repdone");
        ShowMandateData();
        LoadRepPartsLayout();
        SetStatusChoices();
    }();
    if (!found) {
        platform::interaction().warning(rsordergone);
        done(ResultCancel);
        return;
    }
    // Runs after the lambda because the handler returns early while m_filling is set.
    ZQuery_PartListAfterScroll();
}

void TReparaturClosedForm::ShowMandateData()
{
    // Panel 2 stays empty unless both the update time and the updating user are known.
    StatusPanel[0]->setText(field("mid"));
    StatusPanel[1]->setText(rscreated.text() + QStringLiteral(": ") + field("erstellt") + QStringLiteral("   (")
                            + field("Created_Login") + u')');
    const QString updated = field("updated");
    const QString updater = field("Updated_Login");
    StatusPanel[2]->setText(updated.isEmpty() || updater.isEmpty()
                                ? QString()
                                : rsupdated.text() + QStringLiteral(": ") + updated + QStringLiteral("   (") + updater + u')');
    StatusPanel[3]->setText(m_vlist == ListObservation ? rsobservationlist : rsrepairorders);

    selectByCode(ComboBox_SetRepListe, m_vlist);
    // The emptying choices are refilled on each showing, with their texts from EmptyingChoiceText.
    ComboBox_Empty->clear();
    for (int code : {EmptyingNotNeeded, EmptyingNecessary, EmptyingDone})
        ComboBox_Empty->addItem(EmptyingChoiceText(code), code);
    selectByCode(ComboBox_Empty, m_emptying);
    selectByCode(ComboBox_Risiko, intField("risiko"));
    // The panel's colours follow the stored risk; its text is the query's Status_SetText column.
    SetRiskPanelColors(Panel_Risiko, intField("risiko"));
    Panel_Risiko->setText(field("Status_SetText"));

    // Without an inspection (id 0 or below) the label is empty.
    const int kontrollId = intField("kontroll_id");
    Label_Kontrolle->setText(KontrolleText(kontrollId, field("Kontroll_Typ"),
                                           ZQuery_RepMandat.fieldByName(QStringLiteral("kstart")).asDate()));
    Edit_Ticket->setText(field("ticket"));
    // The ticket label looks like a link only when a ticket address setting exists and the stored
    // ticket is not blank.
    ShowTicketAsLink(Label_Ticket, !AppConfig.TicketUrl.isEmpty() && !field("ticket").trimmed().isEmpty());
    ListBox1->clear();
    // Stored bins are one per line; empty lines are dropped.
    ListBox1->addItems(field("bins").split(u'\n', Qt::SkipEmptyParts));
    Label_Position->setText(field("anlage") + QStringLiteral(" - ") + field("rowname") + QStringLiteral(" (")
                            + field("position") + u')');
    const int bincount = intField("bincount");
    Label_BinCount->setText(rstotal.text() + QStringLiteral(": ") + platform::countText(bincount, rsbin, rsbins));
    Label_BTGroup->setText(field("pgroup"));
    Edit_Bauteil->setText(field("bauteil"));
    Edit_BauteilNotiz->setText(field("kurztext"));

    const QByteArray picture = ZQuery_RepMandat.fieldByName(QStringLiteral("picture")).asBytes();
    // A null picture column means none is stored, so only adding is possible. A stored picture can
    // be deleted but not replaced directly, and SaveMandate reads the delete button's enabled
    // state.
    if (ZQuery_RepMandat.fieldByName(QStringLiteral("picture")).isNull()) {
        Image1->clear();
        ToolButton_AddImage->setEnabled(true);
        ToolButton_DelImage->setEnabled(false);
    } else {
        WaitCursor wait;
        showPicture(picture);
        ToolButton_AddImage->setEnabled(false);
        ToolButton_DelImage->setEnabled(true);
    }
    RichMemo1->loadRtf(ZQuery_RepMandat.fieldByName(QStringLiteral("beschreibung")).asBytes());
}

void TReparaturClosedForm::showPicture(const QByteArray& bytes)
{
    // Decodes the bytes and scales the image once, to the label's current size, keeping the aspect
    // ratio.
    QImage image;
    image.loadFromData(bytes);
    Image1->setPixmap(QPixmap::fromImage(image).scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TReparaturClosedForm::EnableOrderControls()
{
    // Resets every editable control before SetStatusChoices decides what stays enabled; the
    // description is made writable again.
    for (QWidget* w : std::initializer_list<QWidget*>{RichMemo1, Edit_Ticket, ToolButton_AddPart, ToolButton_EditPart,
                                                      ToolButton_DelPart, ComboBox_SetRepListe, ComboBox_Risiko,
                                                      ComboBox_Empty, ComboBox_SetStatus, ToolButton_AddImage,
                                                      ToolButton_DelImage})
        w->setEnabled(true);
    RichMemo1->setReadOnly(false);
}

void TReparaturClosedForm::DisableOrderControls()
{
    // The same controls as in EnableOrderControls except the description, which is made read-only
    // below instead of disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{Edit_Ticket, ToolButton_AddPart, ToolButton_EditPart,
                                                      ToolButton_DelPart, ComboBox_SetRepListe, ComboBox_Risiko,
                                                      ComboBox_Empty, ComboBox_SetStatus, ToolButton_AddImage,
                                                      ToolButton_DelImage})
        w->setEnabled(false);
    // Read-only, so the description can still be scrolled and copied.
    RichMemo1->setReadOnly(true);
}

QString TReparaturClosedForm::actionText(int action) const
{
    using namespace MandateAction;
    // The observation wordings apply only when the order is stored on the observation list and is
    // still chosen there; once the box is switched to the repair list, the order wordings are
    // used.
    const bool observation = SelectedCode(ComboBox_SetRepListe) == ListObservation && m_vlist == ListObservation;
    switch (action) {
    case ClearAgain: return rsemptyagain;
    case ClearingNeeded: return EmptyingChoiceText(EmptyingNecessary);
    case ClearingDone: return EmptyingChoiceText(EmptyingDone);
    case Repaired: return rssetrepaired;
    case Unblock: return observation ? rsunblockorder : rsunblock;
    case Block: return observation ? rsblockobservation : rsblockorder;
    case MakeRepairOrder: return rscreaterepairorder;
    // An action without a case here gets an empty entry text.
    default: return {};
    }
}

void TReparaturClosedForm::fillStatusBox(const QList<int>& actions)
{
    ComboBox_SetStatus->clear();
    for (int action : actions)
        ComboBox_SetStatus->addItem(actionText(action), action);
    // Selects the first action, which is NoChange in every list built here.
    ComboBox_SetStatus->setCurrentIndex(0);
}

void TReparaturClosedForm::SetStatusChoices()
{
    // Each showing starts with OK and a visible Cancel, so a read-only order shown earlier does
    // not leave Close behind.
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn2->setVisible(true);
    // m_readOnly also makes OK only close the dialog, without writing.
    m_readOnly = MandateReadOnly(userMayEditOrders(), m_status, m_repdone);
    if (m_readOnly) {
        DisableOrderControls();
        BitBtn1->setText(rsclose);
        BitBtn2->setVisible(false);
        return;
    }
    // The emptying can be chosen only while the stored emptying is 0 or below.
    ComboBox_Empty->setEnabled(m_emptying <= 0);
    // An observation order may change its list and emptying unless it is blocked; a repair order
    // can never be moved back to observation here.
    if (m_vlist == ListObservation) {
        const bool blocked = m_status == OrderBlocked;
        ComboBox_SetRepListe->setEnabled(!blocked);
        ComboBox_Empty->setEnabled(!blocked);
    } else {
        ComboBox_SetRepListe->setEnabled(false);
    }
    fillStatusBox(OfferedMandateActions(m_vlist, m_status, m_emptying));
    // The risk can change only while the stored status is 0 or below.
    ComboBox_Risiko->setEnabled(m_status <= 0);
    // An order made in an inspection whose kstatus is 2 keeps its risk and emptying.
    if (intField("kontroll_id") > 0 && intField("kstatus") == 2) {
        ComboBox_Risiko->setEnabled(false);
        ComboBox_Empty->setEnabled(false);
    }
}

void TReparaturClosedForm::ComboBox_SetRepListeChange()
{
    using namespace MandateAction;
    // Switching the list replaces the actions: observation offers blocking or unblocking according
    // to the stored status, and the repair list offers only making it a repair order.
    if (SelectedCode(ComboBox_SetRepListe) == ListObservation)
        fillStatusBox({NoChange, m_status == OrderBlocked ? Unblock : Block});
    else
        fillStatusBox({NoChange, MakeRepairOrder});
}

void TReparaturClosedForm::ComboBox_SetStatusChange()
{
    // Choosing Repaired with no parts booked asks first; answering no opens part booking at once.
    if (SelectedCode(ComboBox_SetStatus) == MandateAction::Repaired && ZQuery_PartList.isEmpty()
        && !platform::interaction().confirm(rsnoparts))
        ToolButton_AddPartClick();
}

void TReparaturClosedForm::ComboBox_RisikoChange()
{
    // Risk 1 selects no emptying needed and any other risk selects emptying necessary, but only
    // while the emptying box is enabled. Example: choosing risk 3 selects EmptyingNecessary.
    const int risk = SelectedCode(ComboBox_Risiko);
    SetRiskPanelColors(Panel_Risiko, risk);
    if (ComboBox_Empty->isEnabled())
        selectByCode(ComboBox_Empty, risk == 1 ? EmptyingNotNeeded : EmptyingNecessary);
}

void TReparaturClosedForm::lockEditableOrder() const
{
    // A locking read of the order inside the running write, so its status cannot change until the
    // transaction ends.
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select status, repdone from mandate where id = :SQLID for update");
    q.setParam(QStringLiteral("SQLID"), ReparaturMandateID);
    q.open();
    if (q.isEmpty())
        throw StaleRecord(rsordergone);
    // Rights are checked before the write, so only the stored status and repdone decide here; an
    // order that has turned read-only refuses the booking.
    if (MandateReadOnly(true, q.fieldByName(QStringLiteral("status")).asInteger(),
                        q.fieldByName(QStringLiteral("repdone")).asInteger()))
        throw StaleRecord(rsorderchanged);
}

void TReparaturClosedForm::BitBtn1Click()
{
    if (m_readOnly) {
        done(ResultClosed);
        return;
    }
    if (!RequireRightOrExpert(&TUser::rrepe))
        return;
    // The save writes only while the stored row still matches the snapshot; keepWritten records
    // what was written.
    const bool saved = RunWrite([&] {
        m_read.lockUnchanged(rsordergone, rsorderchanged);
        SaveMandate();
        m_read.keepWritten();
    });
    if (!saved) {
        answerRefusal();
        return;
    }
    // Stays open when the action stops: the next OK is not refused by this save.
    m_read.adoptWritten();
    // The action runs in a write of its own after the save; done closes the dialog only when the
    // action went through.
    if (runAction(SelectedCode(ComboBox_SetStatus)))
        done(ResultSaved);
}

// Applies the chosen action after the save; false when it stopped (the dialog stays open).
bool TReparaturClosedForm::runAction(int action)
{
    using namespace MandateAction;
    platform::Interaction& ui = platform::interaction();
    int list = 0;
    switch (action) {
    case ClearAgain:
        // The status writes are handed to PutOnOpenStatusList; the action counts as done only when
        // it returns a list id above 0.
        return writeAction([&] {
                   list = PutOnOpenStatusList(ListTypeClearingAgain, ReparaturMandateID, [this] {
                       SetClearingEntriesDone();
                       SetMandateStatus(OrderClearingOrdered, EmptyingNecessary);
                   });
               })
               && list > 0;
    case ClearingNeeded:
        return writeAction([&] {
                   list = PutOnOpenStatusList(ListTypeClearingNeeded, ReparaturMandateID,
                                              [this] { SetMandateStatus(OrderClearingOrdered, EmptyingNecessary); });
               })
               && list > 0;
    case ClearingDone:
        return writeAction([&] {
            // Here the list's result is not checked; a successful write is enough.
            PutOnOpenStatusList(ListTypeClearingDone, ReparaturMandateID);
            SetMandateStatus(OrderClearingDone, EmptyingDone);
        });
    case Repaired:
        // With parts booked, the order leaves the open clearing lists only while clearing is
        // ordered, and is then set repaired.
        if (!ZQuery_PartList.isEmpty()) {
            if (!writeAction([&] {
                    if (m_status == OrderClearingOrdered)
                        RemoveFromOpenClearingLists();
                    SetMandateRepaired();
                }))
                return false;
            ui.information(rsordercompleted);
            return true;
        }
        // Without parts the user confirms; answering no opens part booking and keeps the dialog
        // open.
        if (!ui.confirm(rscompletewithoutparts)) {
            ToolButton_AddPartClick();
            return false;
        }
        // Once completion without parts is confirmed, the order leaves any open clearing list,
        // whatever its status.
        return writeAction([&] {
            RemoveFromOpenClearingLists();
            SetMandateRepaired();
        });
    case Unblock:
        return unblock();
    case Block:
        // Experts block directly; anyone else first confirms the special-rights question. The
        // emptying comes from the box as chosen.
        if (!CurrentUser.IsExpert && !ui.confirm(rsspecialrights))
            return false;
        return writeAction([&] { SetMandateStatus(OrderBlocked, SelectedCode(ComboBox_Empty)); });
    case MakeRepairOrder: {
        // With emptying necessary or done, a new repair order goes on the matching open list with
        // the matching status; otherwise nothing beyond the save is written.
        const int clearing = SelectedCode(ComboBox_Empty);
        if (clearing == EmptyingNecessary || clearing == EmptyingDone) {
            const bool necessary = clearing == EmptyingNecessary;
            return writeAction([&] {
                PutOnOpenStatusList(necessary ? ListTypeClearingNeeded : ListTypeClearingDone, ReparaturMandateID);
                SetMandateStatus(necessary ? OrderClearingOrdered : OrderClearingDone, clearing);
            });
        }
        return true;
    }
    default:
        // NoChange and any other code: the save was all there was to do.
        return true;
    }
}

bool TReparaturClosedForm::writeAction(const std::function<void()>& writes)
{
    // Each action write checks the snapshot again; after adoptWritten it matches what the save
    // wrote, so only a change made elsewhere refuses it.
    const bool written = RunWrite([&] {
        m_read.lockUnchanged(rsordergone, rsorderchanged);
        writes();
    });
    if (!written)
        answerRefusal();
    return written;
}

void TReparaturClosedForm::answerRefusal()
{
    // Gone: nothing to show. Changed: the order as it is now, for the edit to be made again.
    if (m_read.gone())
        done(ResultCancel);
    else if (m_read.refused()) {
        FormShow();
        m_unsaved.remember();  // what is stored now is what the window holds
    }
}

bool TReparaturClosedForm::unblock()
{
    // Super administrators, users with radmin set to 1 and experts unblock directly; anyone else
    // needs a privileged user to sign in.
    if (!(CurrentUser.SuperAdmin || CurrentUser.radmin == 1 || CurrentUser.IsExpert) && !confirmedByPrivilegedUser())
        return false;
    // An unblocked observation order returns to no clearing, and a repair order to clearing done.
    return writeAction(
        [&] { SetMandateStatus(m_vlist == ListObservation ? OrderNoClearing : OrderClearingDone, SelectedCode(ComboBox_Empty)); });
}

// The login dialog in confirmation mode: the user who signs in there must be able to log in
// (password, active account, not deactivated) and hold the administrator or expert right.
bool TReparaturClosedForm::confirmedByPrivilegedUser()
{
    // LoginMode 1 puts the login dialog in confirmation mode. The id is reset to -1 first, so an
    // id left from an earlier login is not taken, and the mode returns to 0 whatever the result.
    LoginMode = 1;
    LoginAuthUserID = -1;
    const int result = platform::interaction().execDialog(LoginDialog());
    LoginMode = 0;
    if (result != QDialog::Accepted || LoginAuthUserID <= 0)
        return false;
    platform::Query q(&DataModul->ZConnection);
    // The signing user must belong to this site as well.
    q.sql() << QStringLiteral("select account, disact from users where id = :uid and locid = :locid");
    q.setParam(QStringLiteral("uid"), LoginAuthUserID);
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();
    // account 1 and disact other than 1 mean the user may log in.
    const bool mayLogIn = !q.isEmpty() && q.fieldByName(QStringLiteral("account")).asInteger() == 1
                          && q.fieldByName(QStringLiteral("disact")).asInteger() != 1;
    if (mayLogIn && (CheckUserRight(LoginAuthUserID, QStringLiteral("radmin"))
                     || CheckUserRight(LoginAuthUserID, QStringLiteral("expert"))))
        return true;
    // Any failure after a sign-in ends with the no-right message for radmin.
    ShowNoRightMessage({&TUser::radmin}, true);
    return false;
}

void TReparaturClosedForm::SaveMandate()
{
    // Writes all edited fields in one update; the picture clause is added only when the picture
    // changes.
    WaitCursor wait;
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("update mandate set")
            << QStringLiteral("vlist = :vlist, beschreibung = :beschreibung, plaintext = :plaintext, ticket = :ticket,")
            << QStringLiteral("emptying = :emptying, risiko = :risiko, laststatus_date = :now, laststatus_user = :userid");
    QByteArray picture;
    // A new picture needs the flag, a path, and the file still present.
    const bool newPicture = ReparaturPictureChanged == 1 && !m_pictureFile.isEmpty() && platform::fileExists(m_pictureFile);
    // A removal needs no new picture, the delete button off and a picture stored. Example: a
    // stored picture deleted gives flag 0, the button off and a non-null column, so picture =
    // NULL; deleting and then choosing a file gives flag 1 and the new picture instead.
    const bool removed = ReparaturPictureChanged == 0 && !ToolButton_DelImage->isEnabled()
                         && !ZQuery_RepMandat.fieldByName(QStringLiteral("picture")).isNull();
    if (newPicture) {
        QFile file(m_pictureFile);
        if (file.open(QIODevice::ReadOnly))
            picture = file.readAll();
        q.sql() << QStringLiteral(", picture = :picture");
    } else if (removed) {
        q.sql() << QStringLiteral(", picture = NULL");
    }
    q.sql() << QStringLiteral("where id = :SQLID");
    q.setParam(QStringLiteral("vlist"), SelectedCode(ComboBox_SetRepListe));
    // A blank description is stored as NULL in both the RTF and the plain-text columns.
    const bool blank = RichMemo1->isBlank();
    q.paramByName(QStringLiteral("beschreibung")).setAsBlob(blank ? QByteArray() : RichMemo1->rtf());
    if (blank)
        q.paramByName(QStringLiteral("beschreibung")).clear();
    q.setParam(QStringLiteral("plaintext"), blank ? QVariant() : QVariant(RichMemo1->plainText()));
    q.setParam(QStringLiteral("ticket"), Edit_Ticket->text().trimmed());
    // Without a selection, the stored emptying and risk are written back unchanged.
    q.setParam(QStringLiteral("emptying"), ComboBox_Empty->currentIndex() < 0 ? m_emptying : SelectedCode(ComboBox_Empty));
    q.setParam(QStringLiteral("risiko"), ComboBox_Risiko->currentIndex() < 0 ? intField("risiko") : SelectedCode(ComboBox_Risiko));
    // Every save stamps the time and the user of the last status change.
    q.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    q.setParam(QStringLiteral("userid"), CurrentUser.Id);
    if (newPicture)
        q.paramByName(QStringLiteral("picture")).setAsBlob(picture);
    q.setParam(QStringLiteral("SQLID"), ReparaturMandateID);
    q.execSql();
}

void TReparaturClosedForm::SetMandateStatus(int status, int emptying)
{
    // Sets status and emptying together with the change stamp; every caller here runs it inside a
    // write.
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("update mandate set status = :status, emptying = :emptying,")
            << QStringLiteral("laststatus_date = :now, laststatus_user = :userid where id = :SQLID");
    q.setParam(QStringLiteral("status"), status);
    q.setParam(QStringLiteral("emptying"), emptying);
    q.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    q.setParam(QStringLiteral("userid"), CurrentUser.Id);
    q.setParam(QStringLiteral("SQLID"), ReparaturMandateID);
    q.execSql();
}

void TReparaturClosedForm::SetMandateRepaired()
{
    platform::Query q(&DataModul->ZConnection);
    // Status 4 is written directly; the order then goes on an open list of repaired orders when
    // its id is above 0.
    q.sql() << QStringLiteral("update mandate set status = 4, laststatus_date = :now, laststatus_user = :userid")
            << QStringLiteral("where id = :SQLID");
    q.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    q.setParam(QStringLiteral("userid"), CurrentUser.Id);
    q.setParam(QStringLiteral("SQLID"), ReparaturMandateID);
    q.execSql();
    if (ReparaturMandateID > 0)
        PutOnOpenStatusList(ListTypeRepaired, ReparaturMandateID);
}

void TReparaturClosedForm::SetClearingEntriesDone()
{
    // Sets status 1 on this order's entries in lists whose status is 1 and whose type is 0 or 2.
    execForOrder({QStringLiteral("update statuslistentry sle"),
                  QStringLiteral("join statuslisten sl on (sle.statuslist_id = sl.id)"),
                  QStringLiteral("set sle.status = 1"),
                  QStringLiteral("where sl.status = 1 and (sl.typ = 0 or sl.typ = 2)"),
                  QStringLiteral("and sle.mandat_id = :SQLID")});
}

void TReparaturClosedForm::RemoveFromOpenClearingLists()
{
    WaitCursor wait;
    platform::Query entries(&DataModul->ZConnection);
    // Collects this order's entries in lists of type 0 to 2 whose status is 0; with none there is
    // nothing to do.
    entries.sql() << QStringLiteral("select sl.id as slid, sle.id as sleid from statuslisten sl")
                  << QStringLiteral("left join statuslistentry sle on sle.statuslist_id = sl.id")
                  << QStringLiteral("where sl.typ between 0 and 2 and sl.status = 0 and sle.mandat_id = :SQLID");
    entries.setParam(QStringLiteral("SQLID"), ReparaturMandateID);
    entries.open();
    if (entries.isEmpty())
        return;
    // The list id is taken from the first row only, so only that list gets its update time set at
    // the end.
    const int slid = entries.fieldByName(QStringLiteral("slid")).asInteger();
    TKarvex_MainForm* main = Karvex_MainForm;
    // The main window's progress bar, when there is one, counts the deleted entries.
    if (main) {
        main->ProgressBar->setRange(0, entries.recordCount());
        main->ProgressBar->setValue(0);
        main->Label_ProgressBar->setText(rsupdatelists.text() + QStringLiteral(" ... ") + Label_Position->text());
        main->Panel_ProgressBar->setVisible(true);
    }
    platform::Query remove(&DataModul->ZConnection);
    remove.sql() << QStringLiteral("delete from statuslistentry") << QStringLiteral("where id = :sleid");
    // Entries are deleted one at a time by their own id.
    for (entries.first(); !entries.eof(); entries.next()) {
        remove.setParam(QStringLiteral("sleid"), entries.fieldByName(QStringLiteral("sleid")).asInteger());
        remove.execSql();
        if (main)
            main->ProgressBar->setValue(main->ProgressBar->value() + 1);
    }
    if (main)
        main->Panel_ProgressBar->setVisible(false);
    platform::Query touch(&DataModul->ZConnection);
    touch.sql() << QStringLiteral("update statuslisten set update_date = :now") << QStringLiteral("where id = :slid");
    touch.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    touch.setParam(QStringLiteral("slid"), slid);
    touch.execSql();
}

void TReparaturClosedForm::Label_TicketClick()
{
    // An empty address (no ticket, no setting, or no http/https address) opens nothing.
    const QString address = TicketAddress(Edit_Ticket->text());
    if (!address.isEmpty())
        platform::interaction().openDocumentOrSay(address);
}

void TReparaturClosedForm::Edit_TicketChange()
{
    // While the user types, any non-blank ticket shows as a link, without checking the address
    // setting; Edit_TicketExit settles it.
    ShowTicketAsLink(Label_Ticket, !Edit_Ticket->text().trimmed().isEmpty());
}

void TReparaturClosedForm::Edit_TicketExit()
{
    // On leaving the edit, the label is plain without a setting or a ticket; otherwise a pasted
    // ticket address is cut back to the ticket.
    if (AppConfig.TicketUrl.isEmpty() || Edit_Ticket->text().trimmed().isEmpty()) {
        ShowTicketAsLink(Label_Ticket, false);
        return;
    }
    Edit_Ticket->setText(StripTicketAddress(Edit_Ticket->text()));
    ShowTicketAsLink(Label_Ticket, true);
}

bool TReparaturClosedForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label_Ticket) {
        // A release on the ticket label opens the ticket; entering it shows the hand cursor only
        // when an address can be built.
        if (event->type() == QEvent::MouseButtonRelease)
            RunGuarded([this] { Label_TicketClick(); });
        else if (event->type() == QEvent::Enter)
            Label_Ticket->setCursor(TicketAddress(Edit_Ticket->text()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
    // Events are never consumed here; every one goes on to QDialog.
    return QDialog::eventFilter(watched, event);
}

QString TReparaturClosedForm::DescriptionFile() const
{
    // Example: for order 42 the file is the app data folder, AppName, then /export/ and "<order> -
    // (42) - <description>.rtf", in the resource strings' words.
    return platform::localAppDataFolder() + AppConfig.AppName + QStringLiteral("/export/") + rsorder.text()
           + QStringLiteral(" - (") + QString::number(ReparaturMandateID) + QStringLiteral(") - ") + rsdescription.text()
           + QStringLiteral(".rtf");
}

// Exports the description as an RTF file and opens it.
void TReparaturClosedForm::ToolButton_OfficeClick()
{
    const QString path = DescriptionFile();
    const QString folder = QFileInfo(path).absolutePath();
    // Without the folder, nothing is written or opened.
    if (!QDir().mkpath(folder))
        return;
    // The description may be private: only the user may read the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An earlier export is deleted, so a leftover file is not opened when saving fails.
    if (platform::fileExists(path))
        platform::deleteFile(path);
    if (RichMemo1->saveRtfFile(path) && platform::fileExists(path))
        platform::interaction().openWrittenFile(path);
}

void TReparaturClosedForm::ToolButton_AddImageClick()
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.defaultExtension = QStringLiteral("jpg");
    request.filter = rspicturefiles.text() + QStringLiteral(" (*.jpg) |*.jpg");
    request.startFolder = platform::picturesFolder();
    const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
    // A cancelled or empty choice changes nothing.
    if (!chosen.accepted || chosen.path.isEmpty())
        return;
    QFile file(chosen.path);
    // A file that cannot be opened leaves the picture state as it was.
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_pictureFile = chosen.path;
    Label_ImagePfad->setText(chosen.path);
    showPicture(file.readAll());
    ToolButton_DelImage->setEnabled(true);
    // Flag 1 makes SaveMandate store this file at the next OK.
    ReparaturPictureChanged = 1;
}

void TReparaturClosedForm::ToolButton_DelImageClick()
{
    Image1->clear();
    Label_ImagePfad->clear();
    m_pictureFile.clear();
    // Flag 0 with the delete button off makes SaveMandate clear a stored picture; a chosen file
    // not yet saved is simply dropped.
    ReparaturPictureChanged = 0;
    ToolButton_AddImage->setEnabled(true);
    ToolButton_DelImage->setEnabled(false);
}

void TReparaturClosedForm::FormCloseQuery()
{
    // Keeps the user's grid layout and removes the exported description, whatever the reason for
    // closing.
    SaveUserGridLayout(DBGrid_RepParts);
    const QString path = DescriptionFile();
    if (platform::fileExists(path))
        platform::deleteFile(path);
}

void TReparaturClosedForm::done(int result)
{
    // OK, Cancel, Escape and refusals all close through here, so this clean-up runs on every
    // close.
    RunGuarded([this] { FormCloseQuery(); });
    QDialog::done(result);
}

void TReparaturClosedForm::keyPressEvent(QKeyEvent* event)
{
    // Escape asks first, like Cancel, and is not passed on to QDialog.
    if (event->key() == Qt::Key_Escape) {
        if (mayCancel())
            done(ResultCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The booked parts.

bool TReparaturClosedForm::mayEditParts() const
{
    // Parts may be edited only while an order is read and it is not read-only by its stored state
    // and the user's right.
    return ZQuery_RepMandat.active() && !ZQuery_RepMandat.isEmpty()
           && !MandateReadOnly(userMayEditOrders(), m_status, m_repdone);
}

// Re-reads the order's booked parts in booking order, with the part's name, bestand and group.
void TReparaturClosedForm::OpenPartList()
{
    platform::Query& q = ZQuery_PartList;
    q.close();
    q.setConnection(&DataModul->ZConnection);
    // rplid is the key that refresh and locate use to keep the current row.
    q.setKeyField(QStringLiteral("rplid"));
    q.sql().clear();
    q.sql() << QStringLiteral("select rpl.id as rplid, rpl.mandat_id, rpl.part_id, rpl.menge,")
            << QStringLiteral("t.bezeichnung as bauteil, t.bestand, tg.id as group_id, tg.bezeichnung as pgroup")
            << QStringLiteral("from mandatparts rpl")
            << QStringLiteral("left join teile t on t.id = rpl.part_id")
            << QStringLiteral("left join teilegroups tg on tg.id = t.partgroup")
            << QStringLiteral("where rpl.mandat_id = :SQLID")
            << QStringLiteral("order by rpl.id");
    q.setParam(QStringLiteral("SQLID"), ReparaturMandateID);
    q.open();
}

void TReparaturClosedForm::LoadRepPartsLayout()
{
    // Without a stored user layout, the grid shows amount, part and group.
    if (!LoadUserGridLayout(DBGrid_RepParts))
        DBGrid_RepParts->setColumns({{QStringLiteral("menge"), rsamount.text(), 0, true},
                                     {QStringLiteral("bauteil"), rspart.text(), 0, true},
                                     {QStringLiteral("pgroup"), rsgroup.text(), 0, true}});
}

void TReparaturClosedForm::ZQuery_PartListAfterScroll()
{
    // Ignored while FormShow fills the controls; FormShow calls it once at the end.
    if (m_filling)
        return;
    const bool may = mayEditParts();
    const bool booked = !ZQuery_PartList.isEmpty();
    ToolButton_AddPart->setEnabled(may);
    // Changing or deleting also needs a booked row.
    ToolButton_EditPart->setEnabled(may && booked);
    ToolButton_DelPart->setEnabled(may && booked);
}

// True when the order already has a booking of the part.
bool TReparaturClosedForm::PartAlreadyBooked(int partId)
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select mandat_id, part_id from mandatparts")
            << QStringLiteral("where mandat_id = :mandat_id and part_id = :part_id");
    q.setParam(QStringLiteral("mandat_id"), ReparaturMandateID);
    q.setParam(QStringLiteral("part_id"), partId);
    q.open();
    return !q.isEmpty();
}

// Books the part on the order with the given amount.
void TReparaturClosedForm::InsertBookedPart(int partId, int amount)
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("insert into mandatparts") << QStringLiteral("(mandat_id, part_id, menge)")
            << QStringLiteral("values (:mandat_id, :part_id, :menge)");
    q.setParam(QStringLiteral("mandat_id"), ReparaturMandateID);
    q.setParam(QStringLiteral("part_id"), partId);
    q.setParam(QStringLiteral("menge"), amount);
    // The key holds the check against a workstation booking the part on the order at this moment.
    ExecUnique(q, rspartbooked);
}

// Changes a booking's amount by its row id; callers lock the order and check the booking first.
void TReparaturClosedForm::UpdateBookedPartAmount(int rplid, int amount)
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("update mandatparts set") << QStringLiteral("menge = :menge") << QStringLiteral("where id = :rplid");
    q.setParam(QStringLiteral("menge"), amount);
    q.setParam(QStringLiteral("rplid"), rplid);
    q.execSql();
}

// Removes a booking by its row id, under the same locks as an amount change.
void TReparaturClosedForm::DeleteBookedPart(int rplid)
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("delete from mandatparts") << QStringLiteral("where id = :rplid");
    q.setParam(QStringLiteral("rplid"), rplid);
    q.execSql();
}

void TReparaturClosedForm::ToolButton_AddPartClick()
{
    if (!RequireRightOrExpert(&TUser::rrepe))
        return;
    const bool booked = !ZQuery_PartList.isEmpty();
    // The part picker starts at the current booking's group and part, or at the order's own group
    // and part when nothing is booked.
    TeileListGroupID = booked ? ZQuery_PartList.fieldByName(QStringLiteral("group_id")).asInteger() : intField("group_id");
    TeileListPartID = booked ? ZQuery_PartList.fieldByName(QStringLiteral("part_id")).asInteger() : intField("bauteil_id");
    // Only a confirmed choice with a part id above 0 goes on.
    if (platform::interaction().execDialog(TeileListDialog()) != TTeileListForm::ResultOk || TeileListResultID <= 0)
        return;
    const int partId = TeileListResultID;
    // A part already booked is not booked twice; the list moves to its booking instead.
    if (PartAlreadyBooked(partId)) {
        platform::interaction().warning(rspartbooked);
        ZQuery_PartList.locate(QStringLiteral("part_id"), partId);
        return;
    }
    // The amount dialog starts at the current row's amount when a booking exists, otherwise at 1.
    BestandAmount = booked ? ZQuery_PartList.fieldByName(QStringLiteral("menge")).asInteger() : 1;
    BestandMode = 2;
    BestandPartID = partId;
    if (platform::interaction().execDialog(TeileBestandDialog()) != TTeileBestandForm::ResultOk)
        return;
    const int amount = BestandResultAmount;
    // One write locks the order as editable and the part row, checks the booking again under the
    // locks, and inserts it.
    const bool stored = RunWrite([&] {
        lockEditableOrder();
        LockRowOrRefuse(QStringLiteral("teile"), partId);
        if (PartAlreadyBooked(partId))
            throw StaleRecord(rspartbooked);
        InsertBookedPart(partId, amount);
    });
    // The list is re-read and moved to the part whether or not the write went through.
    ZQuery_PartList.refresh();
    ZQuery_PartList.locate(QStringLiteral("part_id"), partId);
    // Only a stored booking is noted, as new (no amount before), with its name from the re-read
    // row.
    if (stored)
        notePartChange(partId, std::nullopt, ZQuery_PartList.fieldByName(QStringLiteral("bauteil")).asString());
    ZQuery_PartListAfterScroll();
}

namespace {

// The question before a booking goes, naming its amount and part.
QString deletePartQuestion(int amount, const QString& part)
{
    // The amount fills %1 and the part fills %2.
    return rsdeletepartquestion.text().arg(amount).arg(part);
}

}  // namespace

void TReparaturClosedForm::ToolButton_EditPartClick()
{
    if (!RequireRightOrExpert(&TUser::rrepe))
        return;
    if (ZQuery_PartList.isEmpty())
        return;
    const int rplid = ZQuery_PartList.fieldByName(QStringLiteral("rplid")).asInteger();
    const int partId = ZQuery_PartList.fieldByName(QStringLiteral("part_id")).asInteger();
    const int shownAmount = ZQuery_PartList.fieldByName(QStringLiteral("menge")).asInteger();
    const QString partName = ZQuery_PartList.fieldByName(QStringLiteral("bauteil")).asString();
    // The amount the change starts from, as the list showed it.
    RecordSnapshot booking(QStringLiteral("mandatparts"), {QStringLiteral("menge")});
    booking.take(ZQuery_PartList, rplid);
    BestandMode = 2;
    BestandPartID = partId;
    BestandAmount = shownAmount;
    if (platform::interaction().execDialog(TeileBestandDialog()) != TTeileBestandForm::ResultOk)
        return;
    // An amount below 1 offers to delete the booking instead, with No as the default answer.
    if (BestandResultAmount < 1) {
        const platform::Answer answer = platform::interaction().message(
            {platform::MessageKind::Confirmation, {}, rsamountneeded.text() + QStringLiteral("\n\r") + deletePartQuestion(shownAmount, partName),
             platform::MessageButtons::YesNo, platform::Answer::No});
        if (answer == platform::Answer::Yes) {
            if (RunWrite([&] {
                    lockEditableOrder();
                    // Refused when the stored amount no longer matches the amount shown.
                    booking.lockUnchanged();
                    DeleteBookedPart(rplid);
                }))
                notePartChange(partId, shownAmount, partName);
            ZQuery_PartList.refresh();
            ZQuery_PartListAfterScroll();
        }
        return;
    }
    const int amount = BestandResultAmount;
    if (RunWrite([&] {
            lockEditableOrder();
            booking.lockUnchanged();
            UpdateBookedPartAmount(rplid, amount);
        }))
        notePartChange(partId, shownAmount, partName);
    ZQuery_PartList.refresh();
    // The cursor returns to the changed booking by its row id.
    ZQuery_PartList.locate(QStringLiteral("rplid"), rplid);
    ZQuery_PartListAfterScroll();
}

void TReparaturClosedForm::DBGrid_RepPartsDblClick()
{
    // A double click edits only while the order allows it.
    if (mayEditParts())
        ToolButton_EditPartClick();
}

void TReparaturClosedForm::ToolButton_DelPartClick()
{
    if (!RequireRightOrExpert(&TUser::rrepe))
        return;
    if (ZQuery_PartList.isEmpty())
        return;
    const int rplid = ZQuery_PartList.fieldByName(QStringLiteral("rplid")).asInteger();
    const int partId = ZQuery_PartList.fieldByName(QStringLiteral("part_id")).asInteger();
    const int shownAmount = ZQuery_PartList.fieldByName(QStringLiteral("menge")).asInteger();
    const QString partName = ZQuery_PartList.fieldByName(QStringLiteral("bauteil")).asString();
    // The booking as the question names it.
    RecordSnapshot booking(QStringLiteral("mandatparts"), {QStringLiteral("menge")});
    booking.take(ZQuery_PartList, rplid);
    // Nothing is written without confirmation.
    if (!platform::interaction().confirm(deletePartQuestion(shownAmount, partName)))
        return;
    // Locks the order as editable, checks the amount is still the one asked about, then deletes.
    if (RunWrite([&] {
            lockEditableOrder();
            booking.lockUnchanged();
            DeleteBookedPart(rplid);
        }))
        notePartChange(partId, shownAmount, partName);
    // Re-read whether or not the delete went through, so the list shows the stored bookings.
    ZQuery_PartList.refresh();
    ZQuery_PartListAfterScroll();
}
