/*
 * Creates an inspection row in kontrollen or edits the start, the planned last day, the type and
 * the status of an existing one. FormShow resets the controls to a new inspection starting today.
 * When KontrolleEditID is 1 or more, LoadKontrolle reads the row, keeps snapshots of its dates and
 * firm, and decides whether a status may be offered. OK either inserts a row and puts its id into
 * KontrolleResultID, or re-reads the row under its lock and updates it only when type, status,
 * dates and, where it clears them, the firm are as they were loaded. Every close resets
 * KontrolleEditID to -1.
 */
#include "inspections/Kontrolle.h"

#include "inspections/ExpertsList.h"
#include "inspections/InspectionsUi.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Kontrolle_resstrings.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/db/Query.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/ScreenFit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace kontrolle;

int KontrolleEditID = -1;
int KontrolleResultID = -1;
TKontrolleForm* KontrolleForm = nullptr;

std::vector<const platform::ResourceString*> kontrolle_ResourceStrings()
{
    return {KONTROLLE_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

using platform::named;

// Status-bar text for the observation option: 1 and 2 have texts, and any other code leaves the
// bar empty.
QString osvaText(int osva)
{
    switch (osva) {
    case 1:
        return rsobservationentryinaudits;
    case 2:
        return rsnotobservationentryinaudits;
    default:
        return {};
    }
}

// Dates are stored at the start of their day, so DATEDIFF in selectKontrolle counts whole days
// between them.
QDateTime midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

}  // namespace

// Only exactly 1 takes the singular: 1 gives "1 " plus rsday, while 0 or 4 take rsdays.
QString KontrolleDauerText(int days)
{
    return QString::number(days) + u' ' + (days == 1 ? rsday.text() : rsdays.text());
}

// Counts both ends, as "DATEDIFF(...) +1" does in the query. For example, start on the 3rd and
// planned on the 6th gives 3 + 1 = 4. A planned day before the start is clamped to 0 + 1 = 1.
int KontrolleDauer(const QDate& start, const QDate& planned)
{
    return int(std::max<qint64>(0, start.daysTo(planned))) + 1;
}

TKontrolleForm::TKontrolleForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KontrolleForm"));
    // The global points at this dialog until it is destroyed; the destructor clears it only if it
    // still points here.
    KontrolleForm = this;
    auto* column = new QVBoxLayout(this);

    auto* fields = new QGridLayout();
    Label_Start = named(new QLabel(this), "Label_Start");
    DateTimePicker1 = named(new QDateEdit(this), "DateTimePicker1");
    Label_Geplant = named(new QLabel(this), "Label_Geplant");
    DateTimePicker2 = named(new QDateEdit(this), "DateTimePicker2");
    Label_DauerCaption = named(new QLabel(this), "Label_DauerCaption");
    Label_Dauer = named(new QLabel(this), "Label_Dauer");
    Label_Typ = named(new QLabel(this), "Label_Typ");
    ComboBox_Typ = named(new QComboBox(this), "ComboBox_Typ");
    Label_Status = named(new QLabel(this), "Label_Status");
    ComboBox_Status = named(new QComboBox(this), "ComboBox_Status");
    for (QComboBox* box : {ComboBox_Typ, ComboBox_Status})
        platform::fitToContents(box);
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    fields->addWidget(Label_Start, 0, 0);
    fields->addWidget(DateTimePicker1, 1, 0);
    fields->addWidget(Label_Geplant, 0, 1);
    fields->addWidget(DateTimePicker2, 1, 1);
    fields->addWidget(Label_DauerCaption, 0, 2);
    fields->addWidget(Label_Dauer, 1, 2);
    fields->addWidget(Label_Typ, 2, 0);
    fields->addWidget(ComboBox_Typ, 3, 0);
    fields->addWidget(Label_Status, 2, 1);
    // The status box spans columns 1 and 2, under the planned day and the duration.
    fields->addWidget(ComboBox_Status, 3, 1, 1, 2);
    column->addLayout(fields);

    Panel_ExternData = named(new QWidget(this), "Panel_ExternData");
    auto* extern_ = new QVBoxLayout(Panel_ExternData);
    Label_FirmaData = named(new QLabel(Panel_ExternData), "Label_FirmaData");
    Label_HUReady = named(new QLabel(Panel_ExternData), "Label_HUReady");
    DBMemo1 = named(new QPlainTextEdit(Panel_ExternData), "DBMemo1");
    DBMemo1->setReadOnly(true);
    QFont large = Label_FirmaData->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    Label_FirmaData->setFont(large);
    platform::setTextColor(Label_FirmaData, QColor(0, 0, 0x80));
    Label_HUReady->setStyleSheet(QStringLiteral("color: white; background: green; padding: 2px"));
    // Firm names and stored texts are shown literally, never read as rich text.
    for (QLabel* label : {Label_FirmaData, Label_HUReady, Label_Dauer})
        label->setTextFormat(Qt::PlainText);
    extern_->addWidget(Label_FirmaData);
    extern_->addWidget(Label_HUReady);
    extern_->addWidget(DBMemo1);
    // The firm's place is kept for an internal inspection too, so a change of type moves nothing.
    QSizePolicy keepPlace = Panel_ExternData->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    Panel_ExternData->setSizePolicy(keepPlace);
    column->addWidget(Panel_ExternData);

    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));

    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusBarPanel = new QLabel(StatusBar);
    StatusBarPanel->setAlignment(Qt::AlignCenter);
    StatusBarPanel->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusBarPanel, 1);
    column->addWidget(StatusBar);

    SetHelpKeyword(this, QStringLiteral("html/Kontrollenbearbeiten.html"));
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, guarded(this, &TKontrolleForm::DateTimePicker1Change));
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, guarded(this, &TKontrolleForm::DateTimePicker2Change));
    connect(ComboBox_Typ, &QComboBox::currentIndexChanged, this, guarded(this, &TKontrolleForm::ComboBox_TypChange));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TKontrolleForm::BitBtn1Click));
    // Cancel goes through the same unsaved-changes question as reject, then closes with
    // ResultCancel.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
    SetKontrolleCaptions();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TKontrolleForm::~TKontrolleForm()
{
    if (KontrolleForm == this)
        KontrolleForm = nullptr;
}

TKontrolleForm& KontrolleDialog()
{
    return OnFirstUse(KontrolleForm);
}

void TKontrolleForm::SetKontrolleCaptions()
{
    setWindowTitle(rsfkontrollen);
    Label_Start->setText(rsstart);
    Label_Geplant->setText(rsgeplant);
    Label_DauerCaption->setText(rsdauer);
    Label_Typ->setText(rstyp);
    Label_Status->setText(rsstatus);
    Label_FirmaData->setText(rsfirma);
    BitBtn1->setText(rsok);
    BitBtn2->setText(rsabort);
}

// FormShow fills the controls before rememberShown runs. That order makes the filled values the
// baseline, so the unsaved check flags only edits made by the user.
void TKontrolleForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::centreOnParent(*this);
    RunGuarded([this] { FormShow(); });
    m_unsaved.rememberShown(this);
}

void TKontrolleForm::reject()
{
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

// QDialog::reject also ends here, so OK, Cancel, Escape and the close button all reset the id.
void TKontrolleForm::done(int result)
{
    KontrolleEditID = -1;
    QDialog::done(result);
}

void TKontrolleForm::showDuration(int days)
{
    Label_Dauer->setText(KontrolleDauerText(days));
}

// Index 0 is waiting and index 1 is in work; -1 leaves no status chosen.
void TKontrolleForm::setStatusEntries()
{
    ComboBox_Status->clear();
    ComboBox_Status->addItems({rsauditwait, rsauditinwork});
    ComboBox_Status->setCurrentIndex(-1);
}

// The index is written as the status, so no choice stores -1.
int TKontrolleForm::chosenStatus() const
{
    return ComboBox_Status->currentIndex();
}

// A new inspection: dates and type can be edited, and the status box stays disabled at -1.
// InsertKontrolle therefore stores status -1, for example.
void TKontrolleForm::FormShow()
{
    KontrolleResultID = -1;
    m_loadedTyp = KontrollCodes::Internal;
    m_loadedStatus = KontrollCodes::NotEnoughData;
    Panel_ExternData->hide();
    Label_FirmaData->clear();
    Label_HUReady->clear();
    DBMemo1->hide();
    DBMemo1->clear();
    SetKontrolleCaptions();
    StatusBarPanel->setText(osvaText(AppConfig.ObservInAudit));

    const QDate today = QDate::currentDate();
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
    showDuration(1);
    {
        // Blocked so that refilling the type box does not run ComboBox_TypChange during the reset.
        const QSignalBlocker blocker(ComboBox_Typ);
        ComboBox_Typ->clear();
        ComboBox_Typ->addItems({rsinternaudit, rsexternaudit});
        ComboBox_Typ->setCurrentIndex(KontrollCodes::Internal);
    }
    setStatusEntries();

    const bool create = KontrolleEditID < 1;
    m_read.clear();
    m_shownFirm.clear();
    m_loadedIncomplete = false;
    m_nowIncomplete = false;
    DateTimePicker1->setEnabled(create);
    DateTimePicker2->setEnabled(create);
    ComboBox_Typ->setEnabled(create);
    ComboBox_Status->setEnabled(false);
    if (create)
        return;
    LoadKontrolle();
}

namespace {

// The inspection as the dialog shows it, :kid bound; `locking` reads it under its lock.
void selectKontrolle(platform::Query& q, bool locking)
{
    q.sql() << QStringLiteral("select")
            << QStringLiteral("id as kid, k.start, k.datum, k.osva,")
            << QStringLiteral("DATEDIFF(k.datum, k.start) +1 as dauer,")
            << QStringLiteral("k.typ, k.status, k.firma, k.firmam, k.hu, k.huneu,")
            << QStringLiteral("CONCAT (DATE_FORMAT(k.huneu, \"%m\"), '.', YEAR(k.huneu)) as HUNeu_Month_Jahr,")
            << QStringLiteral("(select count(*) from kontrollusers ku where ku.kontroll_id = k.id and ku.validity = 1")
            << QStringLiteral(" and k.typ = 0) as intern_users,")
            << QStringLiteral("(select count(*) from kontrollusers ku where ku.kontroll_id = k.id and ku.validity = 0")
            << QStringLiteral(" and k.typ = 0) as wrong_users,")
            << QStringLiteral("(select count(*) from kontrollanlagen ka where ka.kontroll_id = k.id) as count_anlagen")
            << QStringLiteral("from kontrollen k")
            << QStringLiteral("where")
            << QStringLiteral("id = :kid");
    if (locking)
        q.sql() << QStringLiteral("for update");
}

// Whether the dialog offers no status for the inspection of `q`'s row: it lacks data.
bool incompleteAsShown(const platform::DataSet& q)
{
    // Internal inspection: incomplete with no valid user or with any invalid one. For example, 2
    // valid and 1 invalid counts as incomplete. External inspection: incomplete when firma or
    // firmam is NULL. Either type: incomplete with no installation.
    const bool external = q.fieldByName(QStringLiteral("typ")).asInteger() == KontrollCodes::External;
    return (!external && (q.fieldByName(QStringLiteral("intern_users")).asInteger() == 0
                          || q.fieldByName(QStringLiteral("wrong_users")).asInteger() > 0))
           || (external && (q.fieldByName(QStringLiteral("firma")).isNull() || q.fieldByName(QStringLiteral("firmam")).isNull()))
           || q.fieldByName(QStringLiteral("count_anlagen")).asInteger() == 0;
}

}  // namespace

void TKontrolleForm::LoadKontrolle()
{
    platform::Query q(&DataModul->ZConnection);
    selectKontrolle(q, false);
    q.paramByName(QStringLiteral("kid")).setAsInteger(KontrolleEditID);
    q.open();
    // With no row, the controls stay as FormShow left them, with the dates and type disabled, and
    // the snapshots stay empty.
    if (q.isEmpty())
        return;
    // Both snapshots are taken from this same read. The later lockUnchanged calls compare the
    // locked row against exactly these values.
    m_read.take(q, KontrolleEditID);
    m_shownFirm.take(q, KontrolleEditID);
    m_loadedIncomplete = incompleteAsShown(q);

    auto text = [&q](const char* name) {
        const platform::Field& f = q.fieldByName(QLatin1String(name));
        return f.isNull() ? QString() : f.asString();
    };
    DateTimePicker1->setDate(q.fieldByName(QStringLiteral("start")).asDateTime().date());
    DateTimePicker2->setDate(q.fieldByName(QStringLiteral("datum")).asDateTime().date());
    m_loadedTyp = q.fieldByName(QStringLiteral("typ")).asInteger();
    {
        const QSignalBlocker blocker(ComboBox_Typ);
        // The row's type is mapped onto the box with its signal blocked, so the panel is set
        // explicitly just below.
        ComboBox_Typ->setCurrentIndex(m_loadedTyp == KontrollCodes::External ? 1 : 0);
    }
    const bool external = m_loadedTyp == KontrollCodes::External;
    const QString firma = text("firma");
    const QString firmam = text("firmam");
    Label_FirmaData->setText(firma);
    Panel_ExternData->setVisible(external);
    const platform::Field& dauer = q.fieldByName(QStringLiteral("dauer"));
    // Falls back to the pickers' own count when the query could not compute dauer.
    showDuration(dauer.isNull() ? KontrolleDauer(DateTimePicker1->date(), DateTimePicker2->date()) : dauer.asInteger());
    StatusBarPanel->setText(osvaText(q.fieldByName(QStringLiteral("osva")).asInteger()));
    DBMemo1->setPlainText(firmam);

    m_loadedStatus = q.fieldByName(QStringLiteral("status")).asInteger();
    // A closed inspection stays read-only. When hu is 1, the badge label shows the grant with the
    // new due month as "MM.yyyy", and the firm memo is always shown.
    if (m_loadedStatus == KontrollCodes::Closed) {
        LockClosedKontrolle();
        const bool badge = q.fieldByName(QStringLiteral("hu")).asInteger() == 1;
        Label_HUReady->setText(badge ? rsbadgegranted.text() + u' ' + text("HUNeu_Month_Jahr") : QString());
        Label_HUReady->setVisible(badge);
        DBMemo1->show();
        return;
    }
    // Any other stored status shows no choice, which a save would then write as -1.
    ComboBox_Status->setCurrentIndex(m_loadedStatus == KontrollCodes::Paused   ? 0
                                      : m_loadedStatus == KontrollCodes::InWork ? 1
                                                                                : -1);
    DateTimePicker1->setEnabled(true);
    DateTimePicker2->setEnabled(true);
    ComboBox_Typ->setEnabled(true);
    ComboBox_Status->setEnabled(true);

    // No status is offered for an incomplete inspection. Because the box is cleared, a save writes
    // status -1.
    if (m_loadedIncomplete) {
        ComboBox_Status->setEnabled(false);
        ComboBox_Status->setCurrentIndex(-1);
    }
    DBMemo1->setVisible(!firmam.isEmpty());
}

void TKontrolleForm::LockClosedKontrolle()
{
    DateTimePicker1->setEnabled(false);
    DateTimePicker2->setEnabled(false);
    ComboBox_Typ->setEnabled(false);
    ComboBox_Status->clear();
    ComboBox_Status->addItem(rsauditclosed);
    ComboBox_Status->setCurrentIndex(0);
    ComboBox_Status->setEnabled(false);
}

// Keeps the planned day no earlier than the start. Setting it fires DateTimePicker2Change, which
// returns here and finds the order already right.
void TKontrolleForm::DateTimePicker1Change()
{
    if (DateTimePicker2->date() < DateTimePicker1->date())
        DateTimePicker2->setDate(DateTimePicker1->date());
    showDuration(KontrolleDauer(DateTimePicker1->date(), DateTimePicker2->date()));
}

// Moving the planned day before the start snaps it back to the start through the same check.
void TKontrolleForm::DateTimePicker2Change()
{
    DateTimePicker1Change();
}

void TKontrolleForm::ComboBox_TypChange()
{
    // The box index is the type code, so it is compared directly with External.
    Panel_ExternData->setVisible(ComboBox_Typ->currentIndex() == KontrollCodes::External);
}

void TKontrolleForm::InsertKontrolle()
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("insert into kontrollen")
            << QStringLiteral("(locid, osva, start, datum, typ, status")
            << QStringLiteral(") values")
            << QStringLiteral("(:locid, :osva, :start, :datum, :typ, :status")
            << QStringLiteral(")");
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.paramByName(QStringLiteral("osva")).setAsInteger(AppConfig.ObservInAudit);
    q.paramByName(QStringLiteral("start")).setAsDateTime(midnight(DateTimePicker1->date()));
    q.paramByName(QStringLiteral("datum")).setAsDateTime(midnight(DateTimePicker2->date()));
    q.paramByName(QStringLiteral("typ")).setAsInteger(ComboBox_Typ->currentIndex());
    q.paramByName(QStringLiteral("status")).setAsInteger(chosenStatus());
    q.execSql();

    // LAST_INSERT_ID is scoped to the connection, so it must be read on the same connection that
    // ran the insert.
    platform::Query lastId(&DataModul->ZConnection, QStringLiteral("SELECT LAST_INSERT_ID() as LIID"));
    lastId.open();
    KontrolleResultID = lastId.fieldByName(QStringLiteral("LIID")).asInteger();
}

bool TKontrolleForm::UpdateKontrolle()
{
    const int typ = ComboBox_Typ->currentIndex();
    // Only a change to an internal inspection clears the firm, and only then is the firm snapshot
    // checked.
    const bool clearsFirm = typ != m_loadedTyp && typ == KontrollCodes::Internal;
    // Reset so that datesChangedElsewhere reflects only this call.
    m_nowIncomplete = false;
    // The inspection as this dialog showed it: still there, of the type and status it had when
    // loaded (so never closed), still complete when a status was offered, and with the firm it
    // showed when the change of type clears it. Otherwise another workstation changed it and
    // nothing is written.
    return RunWrite([&] {
            platform::Query state(&DataModul->ZConnection);
            selectKontrolle(state, true);
            state.setParam(QStringLiteral("kid"), KontrolleEditID);
            state.open();
            // A deleted row, or a status or type changed since loading, refuses the write before
            // any update runs.
            if (state.isEmpty() || state.fieldByName(QStringLiteral("status")).asInteger() != m_loadedStatus
                || state.fieldByName(QStringLiteral("typ")).asInteger() != m_loadedTyp)
                throw StaleRecord();
            m_read.lockUnchanged();
            // Only a dialog that offered a status is refused when the row has become incomplete
            // since. One loaded as incomplete writes -1 anyway.
            m_nowIncomplete = !m_loadedIncomplete && incompleteAsShown(state);
            if (m_nowIncomplete)
                throw StaleRecord();
            if (clearsFirm)
                m_shownFirm.lockUnchanged();
            platform::Query q(&DataModul->ZConnection);
            q.sql() << QStringLiteral("update kontrollen set")
                    << QStringLiteral("start = :start, datum = :datum,")
                    << QStringLiteral("typ = :typ, status = :status")
                    << QStringLiteral("where id = :SQLID");
            q.paramByName(QStringLiteral("start")).setAsDateTime(midnight(DateTimePicker1->date()));
            q.paramByName(QStringLiteral("datum")).setAsDateTime(midnight(DateTimePicker2->date()));
            q.paramByName(QStringLiteral("typ")).setAsInteger(typ);
            q.paramByName(QStringLiteral("status")).setAsInteger(chosenStatus());
            q.paramByName(QStringLiteral("SQLID")).setAsInteger(KontrolleEditID);
            q.execSql();
            // Same type: the firm and the users' validity stay untouched.
            if (typ == m_loadedTyp)
                return;
            if (typ == KontrollCodes::Internal) {
                platform::Query firm(&DataModul->ZConnection);
                firm.sql() << QStringLiteral("update kontrollen set")
                           << QStringLiteral("firma = NULL, firmam = NULL")
                           << QStringLiteral("where id = :SQLID");
                firm.paramByName(QStringLiteral("SQLID")).setAsInteger(KontrolleEditID);
                firm.execSql();
            }
            // Runs for a change in either direction, after the firm has been cleared.
            ResetKontrollUsersValidity(KontrolleEditID);
        });
}

void TKontrolleForm::BitBtn1Click()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    // OK on a closed inspection writes nothing and closes as a cancel.
    if (KontrolleEditID >= 1 && m_loadedStatus == KontrollCodes::Closed) {
        done(ResultCancel);
        return;
    }
    // For a refused update: a deleted row, or a type or status changed elsewhere, closes the
    // dialog. Only changes to dates, firm or completeness reload the row for another edit.
    if (KontrolleEditID < 1)
        InsertKontrolle();
    else if (!UpdateKontrolle()) {
        // Only the dates changed: the dialog shows them as they are now, to edit again.
        if (datesChangedElsewhere()) {
            LoadKontrolle();
            m_unsaved.remember();  // what is stored now is what the window holds
        } else
            done(ResultCancel);
        return;
    }
    done(ResultStored);
}
