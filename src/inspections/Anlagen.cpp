/*
 * Adds or edits one installation in a dialog: its name, system, due month and year, and a matrix
 * of rows, bays, bins and levels. Callers set the globals AnlageEditID and AnlageEditMode before
 * showing the form, and the form always resets AnlageEditID when it closes. On show, FormShow and
 * loadInstallation fill the fields from the database. On OK, BitBtn1Click validates with check,
 * then runs StoreAnlage inside RunWrite. StoreAnlage locks and writes the anlagen record and calls
 * GenerateAnlagenRows when the row fields changed. Row numbers that another workstation created
 * meanwhile come back sorted and are shown compressed by RowNumbersText.
 */
#include "inspections/Anlagen.h"

#include "inspections/Anlagen_resstrings.h"
#include "inspections/InspectionsUi.h"
#include "inspections/KontrollenRecords.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/karvex_mainsys_routines.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace anlagen;

// Id of the record that is loaded and updated, or -1 for none. loadInstallation queries with it
// even in add mode, and done resets it to -1 on every close.
int AnlageEditID = -1;
// A value of 1 means edit. Any other value means add: that gives the add title, clears the read
// values and stores with editId -1, which makes it an insert.
int AnlageEditMode = 0;
// Receives the new id after an insert only. An update leaves it unchanged.
int AnlageResultID = -1;
// Set by any text change of the first, last or gap row field and cleared at the start of FormShow.
// BitBtn1Click copies it into generateRows.
bool AnlageMatrixChanged = false;
// The current dialog instance. The constructor sets it, and the destructor clears it only while it
// still points to the object being destroyed.
TAnlagenForm* AnlagenForm = nullptr;

std::vector<const platform::ResourceString*> anlagen_ResourceStrings()
{
    // Expands the ANLAGEN_STRINGS list with KARVEX_RS_POINTER into the returned initializer list.
    return {ANLAGEN_STRINGS(KARVEX_RS_POINTER)};
}

using platform::named;

QStringList AnlageWrittenColumns()
{
    // These are the thirteen columns that the update in StoreAnlage sets. The insert writes the
    // same columns plus locid, with prefix as a literal NULL.
    return {QStringLiteral("bezeichnung"), QStringLiteral("asystem"), QStringLiteral("prefix"), QStringLiteral("firstrow"),
            QStringLiteral("lastrow"), QStringLiteral("gaprow"), QStringLiteral("firstbay"), QStringLiteral("lastbay"),
            QStringLiteral("gapbay"), QStringLiteral("incbay"), QStringLiteral("bins"), QStringLiteral("highlevel"),
            QStringLiteral("hu_date")};
}

TAnlagenForm::TAnlagenForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AnlagenForm"));
    // Registers this instance as the global one before any child widget exists.
    AnlagenForm = this;
    auto* column = new QVBoxLayout(this);

    GroupBox_Description = named(new QGroupBox(this), "GroupBox_Description");
    auto* description = new QGridLayout(GroupBox_Description);
    Label_Bezeichnung = named(new QLabel(GroupBox_Description), "Label_Bezeichnung");
    Edit_Anlagen_Bezeichnung = named(new QLineEdit(GroupBox_Description), "Edit_Anlagen_Bezeichnung");
    Label_System = named(new QLabel(GroupBox_Description), "Label_System");
    Edit_Anlagen_asystem = named(new QLineEdit(GroupBox_Description), "Edit_Anlagen_asystem");
    Label_HU = named(new QLabel(GroupBox_Description), "Label_HU");
    Label_HUMonth = named(new QLabel(GroupBox_Description), "Label_HUMonth");
    ComboBox_HUMonth = named(new QComboBox(GroupBox_Description), "ComboBox_HUMonth");
    Label_HUYear = named(new QLabel(GroupBox_Description), "Label_HUYear");
    ComboBox_HUYear = named(new QComboBox(GroupBox_Description), "ComboBox_HUYear");
    Edit_Anlagen_Prefix = named(new QLineEdit(GroupBox_Description), "Edit_Anlagen_Prefix");
    // Hidden, but it is still filled by loadInstallation and read by BitBtn1Click.
    Edit_Anlagen_Prefix->hide();
    Label_Bezeichnung->setBuddy(Edit_Anlagen_Bezeichnung);
    Label_System->setBuddy(Edit_Anlagen_asystem);
    Label_HUMonth->setBuddy(ComboBox_HUMonth);
    Label_HUYear->setBuddy(ComboBox_HUYear);
    description->addWidget(Label_Bezeichnung, 0, 0);
    description->addWidget(Edit_Anlagen_Bezeichnung, 0, 1, 1, 5);
    description->addWidget(Label_System, 1, 0);
    description->addWidget(Edit_Anlagen_asystem, 1, 1, 1, 5);
    description->addWidget(Label_HU, 2, 0);
    description->addWidget(Label_HUMonth, 2, 1);
    description->addWidget(ComboBox_HUMonth, 2, 2);
    description->addWidget(Label_HUYear, 2, 3);
    description->addWidget(ComboBox_HUYear, 2, 4);
    description->setColumnStretch(5, 1);
    column->addWidget(GroupBox_Description);

    GroupBox_Matrix = named(new QGroupBox(this), "GroupBox_Matrix");
    auto* matrix = new QGridLayout(GroupBox_Matrix);
    // One digits-only validator is shared by all nine number fields.
    QValidator* digitsOnly = inspectionsui::digitsOnly(this);
    // A number field at the cell, behind its caption in the cells before it.
    auto number = [&](const char* name, int row, int col, int captionSpan = 1) {
        auto* edit = named(new QLineEdit(GroupBox_Matrix), name);
        edit->setValidator(digitsOnly);
        edit->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(GroupBox_Matrix);
        label->setBuddy(edit);
        // The caption spans the captionSpan cells left of the field. For example,
        // number("Edit_Anlagen_IncBay", 2, 2, 2) puts the label in row 2, columns 0–1, and the
        // field in column 2.
        matrix->addWidget(label, row, col - captionSpan, 1, captionSpan);
        matrix->addWidget(edit, row, col);
        m_captionLabels.append(label);
        return edit;
    };
    Label_Row = named(new QLabel(GroupBox_Matrix), "Label_Row");
    Label_Bays = named(new QLabel(GroupBox_Matrix), "Label_Bays");
    matrix->addWidget(Label_Row, 0, 0);
    matrix->addWidget(Label_Bays, 1, 0);
    // Creation order is from, to, gap for rows, the same for bays, then inc bay, bins and level.
    // This matches the captions array in setCaptions.
    Edit_Anlagen_FirstRow = number("Edit_Anlagen_FirstRow", 0, 2);
    Edit_Anlagen_LastRow = number("Edit_Anlagen_LastRow", 0, 4);
    Edit_Anlagen_GapRow = number("Edit_Anlagen_GapRow", 0, 6);
    Edit_Anlagen_FirstBay = number("Edit_Anlagen_FirstBay", 1, 2);
    Edit_Anlagen_LastBay = number("Edit_Anlagen_LastBay", 1, 4);
    Edit_Anlagen_GapBay = number("Edit_Anlagen_GapBay", 1, 6);
    Edit_Anlagen_IncBay = number("Edit_Anlagen_IncBay", 2, 2, 2);
    Edit_Anlagen_Bins = number("Edit_Anlagen_Bins", 3, 2, 2);
    Edit_Anlagen_HLevel = number("Edit_Anlagen_HLevel", 4, 2, 2);
    Label_IncBayHint = named(new QLabel(GroupBox_Matrix), "Label_IncBayHint");
    Label_IncBayHint->setTextFormat(Qt::PlainText);
    // The hint sits in row 2, to the right of the inc bay field, across columns 3 to 7.
    matrix->addWidget(Label_IncBayHint, 2, 3, 1, 5);
    matrix->setColumnStretch(7, 1);  // the hint's width goes here, not into the fields
    column->addWidget(GroupBox_Matrix);

    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));

    SetHelpKeyword(this, QStringLiteral("html/Anlagenbearbeiten.html"));
    // Only the three row fields mark the matrix as changed. Edits to bays, bins or levels do not
    // by themselves lead to row generation.
    for (QLineEdit* edit : {Edit_Anlagen_FirstRow, Edit_Anlagen_LastRow, Edit_Anlagen_GapRow})
        connect(edit, &QLineEdit::textChanged, this, [] { AnlageMatrixChanged = true; });
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TAnlagenForm::BitBtn1Click));
    // Cancel closes only when m_unsaved allows the changes to be discarded.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
    // Captions are set once here and again on each show, because the title depends on
    // AnlageEditMode.
    setCaptions();
}

TAnlagenForm::~TAnlagenForm()
{
    if (AnlagenForm == this)
        AnlagenForm = nullptr;
}

// Passes the global instance pointer to OnFirstUse and returns the form it yields.
TAnlagenForm& AnlagenDialog()
{
    return OnFirstUse(AnlagenForm);
}

void TAnlagenForm::setCaptions()
{
    // The title is the dialog name plus the edit text when AnlageEditMode is 1, else the add text.
    setWindowTitle(rsfanlagen.text() + u' ' + (AnlageEditMode == 1 ? rsfmodusedit.text() : rsfmodusadd.text()));
    BitBtn1->setText(rsok);
    BitBtn2->setText(rsabort);
    GroupBox_Description->setTitle(rsgroupdescription);
    GroupBox_Matrix->setTitle(rsgroupmatrix);
    Label_Bezeichnung->setText(rsbezeichnung);
    Label_System->setText(rssystem);
    Label_HU->setText(rsdue);
    Label_HUMonth->setText(rsmonth);
    Label_HUYear->setText(rsyear);
    Label_Row->setText(rsrow);
    Label_Bays->setText(rsbays);
    // Nine captions for the nine labels that number() created, in creation order. Adding a number
    // field needs a matching entry here, or the loop reads past the array.
    const platform::ResourceString* captions[] = {&rsfrom, &rsto, &rsgap, &rsfrom, &rsto, &rsgap, &rsincbay, &rsbins, &rslevel};
    for (int i = 0; i < m_captionLabels.size(); ++i)
        m_captionLabels[i]->setText(captions[i]->text());
    Label_IncBayHint->setText(rsincbayhint);
    Label_IncBayHint->setToolTip(rsincbayhint);
    Edit_Anlagen_IncBay->setToolTip(rsincbayhint);
    Edit_Anlagen_GapBay->setToolTip(rsgapbayhint);
    // Runs after the field tooltips above are set, so each caption copies its field's tooltip.
    // Captions of fields without a tooltip get an empty one.
    for (QLabel* label : m_captionLabels)
        label->setToolTip(label->buddy()->toolTip());
}

void TAnlagenForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs after the base show event and before rememberShown, so m_unsaved is given the
    // window after the fields are filled.
    RunGuarded([this] { FormShow(); });
    m_unsaved.rememberShown(this);
}

void TAnlagenForm::reject()
{
    // Escape and closing the window go through the same discard check as Cancel.
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

void TAnlagenForm::done(int result)
{
    // Every close, whatever the result, forgets the edited id, so each opening must set
    // AnlageEditID again.
    AnlageEditID = -1;
    QDialog::done(result);
}

void TAnlagenForm::FormShow()
{
    // Cleared before loadInstallation fills the row fields.
    AnlageMatrixChanged = false;
    setCaptions();
    loadInstallation();
    Edit_Anlagen_Bezeichnung->setFocus();
}

void TAnlagenForm::loadInstallation()
{
    platform::Query q(&DataModul->ZConnection);
    // Reads the record together with two counts of kontrollen linked through kontrollanlagen with
    // status 2: one for typ 0 and one for typ 1. Only the typ 1 count is used below.
    q.sql() << QStringLiteral("select a.id, a.bezeichnung, a.asystem, a.prefix, a.firstrow, a.lastrow, a.gaprow,")
            << QStringLiteral("a.firstbay, a.lastbay, a.gapbay, a.incbay, a.bins, a.highlevel, a.hu_date, a.hu_lastdate,")
            << QStringLiteral("DATE_FORMAT(a.hu_date, '%m.%Y') as hu_date_view,")
            << QStringLiteral("DATE_FORMAT(a.hu_lastdate, '%m.%Y') as hu_lastdate_view,")
            << QStringLiteral("(select count(*) from kontrollanlagen ka join kontrollen k on (k.id = ka.kontroll_id)")
            << QStringLiteral(" where ka.anlage_id = a.id and k.typ = 0 and k.status = 2) as count_int_audits,")
            << QStringLiteral("(select count(*) from kontrollanlagen ka join kontrollen k on (k.id = ka.kontroll_id)")
            << QStringLiteral(" where ka.anlage_id = a.id and k.typ = 1 and k.status = 2) as count_ext_audits")
            << QStringLiteral("from anlagen a")
            << QStringLiteral("where a.id = :aid");
    q.paramByName(QStringLiteral("aid")).setAsInteger(AnlageEditID);
    q.open();
    // The values read are kept only in edit mode with a row found. BitBtn1Click hands them to
    // StoreAnlage as values.read.
    if (AnlageEditMode == 1 && !q.isEmpty())
        m_read.take(q, AnlageEditID);
    else
        m_read.clear();
    // The row names that exist at load time. They become knownRows, so GenerateAnlagenRows reports
    // only rows that appeared after this point.
    platform::Query rows(&DataModul->ZConnection);
    rows.sql() << QStringLiteral("select ar.rowname from anlagenrows ar where ar.anlagen_id = :aid");
    rows.paramByName(QStringLiteral("aid")).setAsInteger(AnlageEditID);
    rows.open();
    m_knownRows.clear();
    for (rows.first(); !rows.eof(); rows.next())
        m_knownRows.insert(rows.fieldByName(QStringLiteral("rowname")).asInteger());

    const QDateTime due = q.fieldByName(QStringLiteral("hu_date")).asDateTime();
    ComboBox_HUMonth->clear();
    // The blank first item makes each month's index equal its number. Both setCurrentIndex below
    // and dueDateValue rely on that.
    ComboBox_HUMonth->addItem(QString());
    for (int month = 1; month <= 12; ++month)
        ComboBox_HUMonth->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    ComboBox_HUYear->clear();
    ComboBox_HUYear->addItem(QString());
    // The stored year, or 0 without a due date, is passed to dueYears together with the current
    // year.
    for (int year : anlagenmatrix::dueYears(QDate::currentDate().year(), due.isValid() ? due.date().year() : 0))
        ComboBox_HUYear->addItem(QString::number(year));
    ComboBox_HUMonth->setCurrentIndex(due.isValid() ? due.date().month() : 0);
    // findText gives -1 when the stored year is not listed. That leaves no selection, which
    // dueDateValue treats as no date.
    ComboBox_HUYear->setCurrentIndex(due.isValid() ? ComboBox_HUYear->findText(due.toString(QStringLiteral("yyyy"))) : 0);
    // Once any typ 1 kontrolle with status 2 is counted, the due date can no longer be changed
    // here.
    const bool closedExternal = q.fieldByName(QStringLiteral("count_ext_audits")).asInteger() > 0;
    ComboBox_HUMonth->setEnabled(!closedExternal);
    ComboBox_HUYear->setEnabled(!closedExternal);

    // NULL columns become empty text.
    auto text = [&q](const char* name) {
        const platform::Field& f = q.fieldByName(QLatin1String(name));
        return f.isNull() ? QString() : f.asString();
    };
    Edit_Anlagen_Bezeichnung->setText(text("bezeichnung"));
    Edit_Anlagen_asystem->setText(text("asystem"));
    // The raw value is kept so that a NULL prefix can be stored as NULL again.
    m_storedPrefix = q.fieldByName(QStringLiteral("prefix")).asVariant();
    Edit_Anlagen_Prefix->setText(text("prefix"));
    Edit_Anlagen_FirstRow->setText(text("firstrow"));
    Edit_Anlagen_LastRow->setText(text("lastrow"));
    Edit_Anlagen_GapRow->setText(text("gaprow"));
    Edit_Anlagen_FirstBay->setText(text("firstbay"));
    Edit_Anlagen_LastBay->setText(text("lastbay"));
    Edit_Anlagen_GapBay->setText(text("gapbay"));
    Edit_Anlagen_IncBay->setText(text("incbay"));
    Edit_Anlagen_Bins->setText(text("bins"));
    Edit_Anlagen_HLevel->setText(text("highlevel"));
}

void TAnlagenForm::refuse(const QString& message, QWidget* field)
{
    platform::interaction().warning(message);
    field->setFocus();
}

bool TAnlagenForm::check()
{
    using anlagenmatrix::MatrixCheck;
    // The checks run in a fixed order. The first failure shows its message, focuses its field and
    // ends the check.
    if (Edit_Anlagen_Bezeichnung->text().isEmpty()) {
        refuse(rsnameempty, Edit_Anlagen_Bezeichnung);
        return false;
    }
    if (CharacterCount(Edit_Anlagen_Bezeichnung->text()) > MaxTextLength) {
        refuse(rsnametoolong.text().arg(MaxTextLength), Edit_Anlagen_Bezeichnung);
        return false;
    }
    if (CharacterCount(Edit_Anlagen_asystem->text()) > MaxTextLength) {
        refuse(rssystemtoolong.text().arg(MaxTextLength), Edit_Anlagen_asystem);
        return false;
    }
    // The last three texts are passed as inc bay, level, bins, which is not the on-screen order.
    const anlagenmatrix::MatrixTexts texts{
        Edit_Anlagen_FirstRow->text(), Edit_Anlagen_LastRow->text(), Edit_Anlagen_GapRow->text(),
        Edit_Anlagen_FirstBay->text(), Edit_Anlagen_LastBay->text(), Edit_Anlagen_GapBay->text(),
        Edit_Anlagen_IncBay->text(),   Edit_Anlagen_HLevel->text(),  Edit_Anlagen_Bins->text()};
    // checkMatrix is given m_matrix, and BitBtn1Click stores m_matrix once check has returned
    // true.
    switch (anlagenmatrix::checkMatrix(texts, m_matrix)) {
    case MatrixCheck::Ok:
        break;
    case MatrixCheck::RowsInput:
        refuse(rscheckrows, Edit_Anlagen_FirstRow);
        return false;
    case MatrixCheck::RowStep:
        refuse(rsrowstep, Edit_Anlagen_GapRow);
        return false;
    case MatrixCheck::TooManyRows:
        refuse(rstoomanyrows.text().arg(anlagenmatrix::MaxRows), Edit_Anlagen_LastRow);
        return false;
    case MatrixCheck::BaysInput:
        refuse(rscheckbays, Edit_Anlagen_FirstBay);
        return false;
    case MatrixCheck::BayStepEmpty:
        refuse(rsincbayempty, Edit_Anlagen_IncBay);
        return false;
    case MatrixCheck::BayStep:
        refuse(rsbaystep, Edit_Anlagen_IncBay);
        return false;
    case MatrixCheck::LevelsEmpty:
        refuse(rslevelempty, Edit_Anlagen_HLevel);
        return false;
    case MatrixCheck::LevelsInput:
        refuse(rslevelinput.text().arg(anlagenmatrix::MaxLevels), Edit_Anlagen_HLevel);
        return false;
    case MatrixCheck::BinsEmpty:
        refuse(rsbinsempty, Edit_Anlagen_Bins);
        return false;
    case MatrixCheck::BinsInput:
        refuse(rsbinsinput, Edit_Anlagen_Bins);
        return false;
    case MatrixCheck::TooManyBins:
        refuse(rstoomanybins, Edit_Anlagen_Bins);
        return false;
    }

    return true;
}

QVariant TAnlagenForm::dueDateValue() const
{
    // The month is read from the index, not the text, because of the blank item at 0.
    const int month = ComboBox_HUMonth->currentIndex();
    const int year = ComboBox_HUYear->currentText().toInt();
    // Without both a month and a year, the result is a null QVariant, which binds as NULL. For
    // example, month index 0 with a year chosen gives no date.
    if (month <= 0 || ComboBox_HUYear->currentIndex() <= 0)
        return {};
    return anlagenmatrix::dueDate(month, year);
}

void TAnlagenForm::BitBtn1Click()
{
    // The right is checked before validation, so a user without it sees no field messages.
    if (!RequireRight(&TUser::rconstre))
        return;
    if (!check())
        return;
    AnlageValues values;
    values.locid = AppConfig.LocationId;
    // An editId of -1 makes StoreAnlage insert.
    values.editId = AnlageEditMode == 1 ? AnlageEditID : -1;
    values.bezeichnung = Edit_Anlagen_Bezeichnung->text();
    values.asystem = Edit_Anlagen_asystem->text();
    // An untouched NULL prefix stays NULL.
    const QString prefix = Edit_Anlagen_Prefix->text();
    values.prefix = prefix.isEmpty() ? m_storedPrefix : QVariant(prefix);
    values.huDate = dueDateValue();
    values.matrix = m_matrix;
    values.generateRows = AnlageMatrixChanged;
    // The values read and the known rows are passed only for an update. An insert gets an empty
    // knownRows.
    if (values.editId >= 0 && !m_read.isEmpty())
        values.read = &m_read;
    if (values.editId >= 0)
        values.knownRows = m_knownRows;

    AnlageStore outcome = AnlageStore::Gone;
    int id = -1;
    QList<int> rowsFound;
    {
        inspectionsui::BusyCursor busy;
        // When the write does not complete, the dialog stays open. If m_read reports a refusal,
        // the fields are reloaded first, and that stored state becomes the unsaved baseline.
        if (!RunWrite([&] { outcome = StoreAnlage(DataModul->ZConnection, values, &id, &rowsFound); })) {
            // Changed elsewhere: the dialog shows the installation as it is now.
            if (m_read.refused()) {
                loadInstallation();
                m_unsaved.remember();  // what is stored now is what the window holds
            }
            return;
        }
    }
    // A duplicate name keeps the dialog open on the name field. A record that has vanished closes
    // it as cancelled.
    switch (outcome) {
    case AnlageStore::NameExists:
        refuse(rsrecordexists, Edit_Anlagen_Bezeichnung);
        return;
    case AnlageStore::Gone:
        platform::interaction().warning(rsrecordchangedelsewhere);
        done(ResultCancel);
        return;
    case AnlageStore::Stored:
        break;
    }
    if (values.editId < 0)
        AnlageResultID = id;
    // The singular or plural message lists the rows, compressed with gaprow as the step.
    if (!rowsFound.isEmpty())
        platform::interaction().information((rowsFound.size() == 1 ? rsrowfoundelsewhere : rsrowsfoundelsewhere)
                                                 .text()
                                                 .arg(RowNumbersText(rowsFound, values.matrix.gaprow)));
    done(ResultStored);
}

namespace {

// The fields insert and update store alike.
void bindFields(platform::Query& q, const AnlageValues& v)
{
    // Binds the twelve parameters that the insert and update share. locid, prefix and aid are
    // bound by the callers where their statement has them.
    q.paramByName(QStringLiteral("bezeichnung")).setAsString(v.bezeichnung);
    q.paramByName(QStringLiteral("asystem")).setAsString(v.asystem);
    const anlagenmatrix::Matrix& m = v.matrix;
    q.paramByName(QStringLiteral("firstrow")).setAsInteger(m.firstrow);
    q.paramByName(QStringLiteral("lastrow")).setAsInteger(m.lastrow);
    q.paramByName(QStringLiteral("gaprow")).setAsInteger(m.gaprow);
    q.paramByName(QStringLiteral("firstbay")).setAsInteger(m.firstbay);
    q.paramByName(QStringLiteral("lastbay")).setAsInteger(m.lastbay);
    q.paramByName(QStringLiteral("gapbay")).setAsInteger(m.gapbay);
    q.paramByName(QStringLiteral("incbay")).setAsInteger(m.incbay);
    q.paramByName(QStringLiteral("bins")).setAsInteger(m.bins);
    q.paramByName(QStringLiteral("highlevel")).setAsInteger(m.highlevel);
    // setValue binds a null huDate as NULL.
    q.paramByName(QStringLiteral("hu_date")).setValue(v.huDate);
}

}  // namespace

// The steps run in this order: lock the edited row, check the values read, check the name, insert
// or update, then generate rows. Gone means the edited row no longer exists. NameExists comes
// either from the name query or from a unique key refusing the write.
AnlageStore StoreAnlage(platform::Connection& c, const AnlageValues& v, int* storedId, QList<int>* rowsFound)
{
    // Cleared first, so any early return leaves no found rows behind.
    if (rowsFound)
        rowsFound->clear();
    int id = -1;
    const bool create = v.editId < 0;
    if (!create) {
        platform::Query lock(&c);
        lock.sql() << QStringLiteral("select id from anlagen where id = :aid for update");
        lock.setParam(QStringLiteral("aid"), v.editId);
        lock.open();
        // The edited row is gone, so nothing is written.
        if (lock.isEmpty())
            return AnlageStore::Gone;
        // Runs only with values read at load, while the row lock is held.
        if (v.read)
            v.read->lockUnchanged(c);
    }
    // The name as stored now. The key's lock holds it from here to the commit: a name stored by
    // another workstation meanwhile makes the insert or update wait for it and then refuse. (A
    // locking read of a name that is not there would take a gap lock, on which two workstations
    // creating the same name deadlock each other again after every retry.)
    platform::Query same(&c);
    same.sql() << QStringLiteral("select a.id from anlagen a")
               << QStringLiteral("where a.locid = :locid and a.bezeichnung = :bezeichnung");
    same.setParam(QStringLiteral("locid"), v.locid);
    same.paramByName(QStringLiteral("bezeichnung")).setAsString(v.bezeichnung);
    same.open();
    // Any row with this name at this location makes a create fail. An update fails only when the
    // row is another id.
    for (same.first(); !same.eof(); same.next())
        if (create || same.fieldByName(QStringLiteral("id")).asInteger() != v.editId)
            return AnlageStore::NameExists;

    platform::Query q(&c);
    if (create) {
        q.sql() << QStringLiteral("insert into anlagen (locid, bezeichnung, asystem, prefix, firstrow, lastrow, gaprow,")
                << QStringLiteral("firstbay, lastbay, gapbay, incbay, bins, highlevel, hu_date)")
                << QStringLiteral("values (:locid, :bezeichnung, :asystem, NULL, :firstrow, :lastrow, :gaprow,")
                << QStringLiteral(":firstbay, :lastbay, :gapbay, :incbay, :bins, :highlevel, :hu_date)");
        q.setParam(QStringLiteral("locid"), v.locid);
        bindFields(q, v);
        // The statement runs through RefusedByUniqueKey. A refusal from a same-name write that
        // another workstation committed meanwhile is reported like a name found above.
        if (RefusedByUniqueKey(q))
            return AnlageStore::NameExists;
        // The 64-bit insert id is narrowed to int.
        id = int(q.lastInsertId());
    } else {
        q.sql() << QStringLiteral("update anlagen set")
                << QStringLiteral("bezeichnung = :bezeichnung, asystem = :asystem, prefix = :prefix,")
                << QStringLiteral("firstrow = :firstrow, lastrow = :lastrow, gaprow = :gaprow,")
                << QStringLiteral("firstbay = :firstbay, lastbay = :lastbay, gapbay = :gapbay, incbay = :incbay,")
                << QStringLiteral("bins = :bins, highlevel = :highlevel, hu_date = :hu_date")
                << QStringLiteral("where id = :aid");
        bindFields(q, v);
        q.paramByName(QStringLiteral("prefix")).setValue(v.prefix);
        q.setParam(QStringLiteral("aid"), v.editId);
        if (RefusedByUniqueKey(q))
            return AnlageStore::NameExists;
        id = v.editId;
    }
    // Rows are generated only when a row field changed, after an insert as well as after an
    // update.
    if (v.generateRows) {
        const QList<int> found = GenerateAnlagenRows(c, id, v.matrix, v.knownRows);
        if (rowsFound)
            *rowsFound = found;
    }
    if (storedId)
        *storedId = id;
    return AnlageStore::Stored;
}

// Locks the installation and its rows, then inserts every row number of the matrix that is not yet
// stored. It returns, sorted, the matrix row numbers that exist but were not known when the dialog
// loaded, plus those that a unique key refused. A vanished installation throws StaleRecord.
QList<int> GenerateAnlagenRows(platform::Connection& c, int anlageId, const anlagenmatrix::Matrix& matrix,
                               const QSet<int>& knownRows)
{
    platform::Query lock(&c);
    lock.sql() << QStringLiteral("select id from anlagen where id = :aid for update");
    lock.setParam(QStringLiteral("aid"), anlageId);
    lock.open();
    if (lock.isEmpty())
        throw StaleRecord();

    platform::Query rows(&c);
    rows.sql() << QStringLiteral("select ar.id, ar.rowname from anlagenrows ar")
               << QStringLiteral("where ar.anlagen_id = :aid")
               << QStringLiteral("order by ar.rowname")
               << QStringLiteral("for update");
    rows.paramByName(QStringLiteral("aid")).setAsInteger(anlageId);
    rows.open();
    QSet<int> existing;
    for (rows.first(); !rows.eof(); rows.next())
        existing.insert(rows.fieldByName(QStringLiteral("rowname")).asInteger());

    // Every new row gets the same first bay, last bay and bin count.
    const qint64 binCount = matrix.rowBins();
    platform::Query insert(&c);
    insert.sql() << QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount)")
                 << QStringLiteral("values (:aid, :rowname, :rowfirstbay, :rowlastbay, :rowbincount)");
    QList<int> found;
    // A row that exists now but was not in knownRows was made elsewhere. With an empty knownRows,
    // as on insert, every existing matrix row is reported.
    for (int rowname : anlagenmatrix::rowNumbers(matrix.firstrow, matrix.lastrow, matrix.gaprow))
        if (existing.contains(rowname) && !knownRows.contains(rowname))
            found.append(rowname);
    // Inserts each row number that missingRows yields for the existing set and the matrix range.
    for (int rowname : anlagenmatrix::missingRows(existing, matrix.firstrow, matrix.lastrow, matrix.gaprow)) {
        insert.paramByName(QStringLiteral("aid")).setAsInteger(anlageId);
        insert.paramByName(QStringLiteral("rowname")).setAsInteger(rowname);
        insert.paramByName(QStringLiteral("rowfirstbay")).setAsInteger(matrix.firstbay);
        insert.paramByName(QStringLiteral("rowlastbay")).setAsInteger(matrix.lastbay);
        insert.paramByName(QStringLiteral("rowbincount")).setAsInteger(binCount);
        // A row the key refuses was generated by another workstation at this moment.
        if (RefusedByUniqueKey(insert))
            found.append(rowname);
    }
    // Sorted because found rows come from two loops.
    std::sort(found.begin(), found.end());
    return found;
}

QString RowNumbersText(QList<int> rows, int step)
{
    // Sorts a copy, so the caller's list keeps its order.
    std::sort(rows.begin(), rows.end());
    QStringList parts;
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i;
        // The difference is taken in 64 bits so that extreme row numbers cannot overflow. A step
        // of 0 or less never joins rows.
        while (step > 0 && end + 1 < rows.size() && qint64(rows[end + 1]) - rows[end] == step)
            ++end;
        // Only runs of three or more become a range, and pairs are listed singly. For example,
        // rows {1, 3, 5, 9} with step 2 give "1–5, 9", while {1, 3} give "1, 3".
        if (end - i >= 2) {
            parts << QStringLiteral("%1–%2").arg(rows[i]).arg(rows[end]);
            i = end + 1;
        } else {
            parts << QString::number(rows[i]);
            ++i;
        }
    }
    return parts.join(QStringLiteral(", "));
}
