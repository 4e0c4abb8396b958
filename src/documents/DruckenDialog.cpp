/*
 * Runs the print dialog that turns one record or a list into a report through a template chosen
 * for the kind. The opener sets the global kind, record id and list filter, and ShowPrintDialog
 * restores the master data set's filter and position afterwards. FormShow fills the entry box from
 * the Kinds table. Changing the entry refilters the master and reloads the templates, and
 * CheckTemplateFile enables the actions only when the template file exists. Preview, designer, OK
 * and PDF each set variables and bindings, load the template and then use the one report engine.
 */
#include "documents/DruckenDialog.h"

#include "documents/DruckenDialog_resstrings.h"
#include "documents/TemplateFiles.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/ToolIcons.h"
#include "core/karvex_mainsys.h"

#include "platform/files/Paths.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace documents;
using platform::named;

int DruckenReportKind = 0;
int DruckenRecordID = 0;
QString DruckenListFilter;
QString DruckenTemplateDir;
// Points at the live dialog: the constructor sets it, the destructor clears it, and DruckenDialog
// hands it to OnFirstUse.
TDruckenDialogForm* DruckenDialogForm = nullptr;

std::vector<const platform::ResourceString*> druckendialog_ResourceStrings()
{
    return {DRUCKENDIALOG_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// What the dialog offers for a kind: its two entries, the one selected at first, the kind's
// text in the title, the key of a single record and the main window's filter controls whose
// texts become the list variables.
struct KindEntry {
    // A ReportKinds base value such as 1100; the combo data adds SingleRecord or List to it.
    int kind;
    // Index 0 is the single-record entry and index 1 the list entry, in the order FormShow adds
    // them.
    const platform::ResourceString* entries[2];
    // The entry index selected when the dialog opens: 0 for the record, 1 for the list.
    int selected;
    const platform::ResourceString* title;
    // The field used to locate and filter the single record; Mandate and Emptying both use "mid".
    const char* key;
    const char* von;         // "Dataset_von"
    const char* bis;         // "Dataset_bis"
    const char* filterSet;   // "Filter_Set"
    const char* filterData;  // "Filter_Data"
    const char* filterWert;  // "Filter_Wert"
};

// A null control name yields an empty variable, so Inbox and Mandate get no date range and
// Emptying gets only Filter_Data. Emptying preselects the list and titles itself with its list
// text.
const KindEntry Kinds[] = {
    {ReportKinds::Inbox, {&rsinboxreport, &rsinboxlist}, 1, &rsinboxreport, "ibid", nullptr, nullptr,
     "ComboBox_InBoxAnlagenFilter", "ComboBox_InBoxUserFilter", nullptr},
    {ReportKinds::Kontrollen, {&rsauditreport, &rsauditlist}, 0, &rsauditreport, "kid", "DateTimePicker1",
     "DateTimePicker2", "ComboBox_KontrollenFilter", "Edit_KontrollenFilterID", nullptr},
    {ReportKinds::Mandate, {&rsrepairorder, &rsorderlist}, 1, &rsrepairorder, "mid", nullptr, nullptr,
     "ComboBox_RepFilter", "ComboBox_RepUserFilter", "ComboBox_RepUserFilterSets"},
    {ReportKinds::StatusListen, {&rsstatusreport, &rsstatusmessages}, 0, &rsstatusreport, "slid", "DateTimePicker3",
     "DateTimePicker4", "ComboBox_RepMessageFilter", "ComboBox_ListenTypFilter", nullptr},
    {ReportKinds::Emptying, {&rsemptyingorder, &rsemptyinglist}, 1, &rsemptyinglist, "mid", nullptr, nullptr, nullptr,
     "ComboBox_ListenTypFilter", nullptr},
};

// Linear search of Kinds; an unknown kind gives null, which callers turn into no entries, an empty
// key and an empty title part.
const KindEntry* kindEntry(int kind)
{
    for (const KindEntry& k : Kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// A function-local static built on first call; an entry here overrides the data module's defaults
// in ReportDataSetsOf.
QHash<int, ReportDataSets>& registeredDataSets()
{
    static QHash<int, ReportDataSets> sets;
    return sets;
}

// The current text of a filter control of the main window; dates as "dd.mm.yyyy".
QString mainFormControlText(const char* name)
{
    // An absent name or a missing main window gives empty text; findChild searches all descendants
    // by object name, and a widget of any other type also gives empty text.
    if (!name || !Karvex_MainForm)
        return {};
    QWidget* w = Karvex_MainForm->findChild<QWidget*>(QLatin1String(name));
    if (auto* date = qobject_cast<QDateTimeEdit*>(w))
        return date->date().toString(QStringLiteral("dd.MM.yyyy"));
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return {};
}

// Without the raudite right or the expert state, FormShow disables the template box.
bool mayChooseTemplate()
{
    return CurrentUser.raudite == 1 || CurrentUser.IsExpert;
}

// The designer right also gates the designer button and is passed to the template list query.
bool mayDesign()
{
    return CurrentUser.rfrmdsgn == 1;
}

// Sets the wait cursor for its scope and restores it on exit, also when the call inside throws;
// the scopes below end before a preview or file is opened.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// A registered set wins; otherwise the data module's queries for the kind are used. Without a data
// module, or for an unknown kind, master and details are all null.
ReportDataSets ReportDataSetsOf(int reportKind)
{
    if (auto it = registeredDataSets().constFind(reportKind); it != registeredDataSets().constEnd())
        return *it;
    ReportDataSets sets;
    if (!DataModul)
        return sets;
    TDataModul& d = *DataModul;
    switch (reportKind) {
    case ReportKinds::Inbox:
        sets.master = &d.ZQuery_Inbox;
        break;
    case ReportKinds::Kontrollen:
        // The inspection closing sets its own queries; until then the page's lists serve.
        sets.master = &d.ZQuery_Kontrollen;
        sets.details = {&d.ZQuery_KontrollAnlagen, &d.ZQuery_Kontrollusers, &d.ZQuery_KontrollDetails};
        break;
    case ReportKinds::Mandate:
        sets.master = &d.ZQuery_Mandate;
        sets.details = {&d.ZQuery_MandatePartList, &d.ZQuery_MandateMeldeList, nullptr};
        break;
    case ReportKinds::StatusListen:
        sets.master = &d.ZQuery_RepStatusMeldungList;
        sets.details = {&d.ZQuery_RepStatusMeldungEntry, nullptr, nullptr};
        break;
    case ReportKinds::Emptying:
        sets.master = &d.ZQuery_InboxEmptying;
        break;
    default:
        break;
    }
    return sets;
}

// Clearing first drops any variables left from an earlier report before the six standard ones are
// set.
void SetStandardReportVariables(platform::report::ReportEngine& report)
{
    report.clearVariables();
    report.setVariable(QStringLiteral("ToolName"), AppConfig.AppName);
    report.setVariable(QStringLiteral("ToolVersion"), AppConfig.AppVersion);
    report.setVariable(QStringLiteral("DBVersion"), AppConfig.DBVersion);
    report.setVariable(QStringLiteral("Standort"), AppConfig.Standort);
    report.setVariable(QStringLiteral("UserName"), CurrentUser.Name);
    report.setVariable(QStringLiteral("UserAbteilung"), CurrentUser.Area);
}

void SetReportDataSets(int reportKind, const ReportDataSets& sets)
{
    registeredDataSets().insert(reportKind, sets);
}

// The earlier registration, if any, is kept so the destructor can put it back.
ReportDataSetsInUse::ReportDataSetsInUse(int reportKind, const ReportDataSets& sets) : m_kind(reportKind)
{
    if (auto it = registeredDataSets().constFind(reportKind); it != registeredDataSets().constEnd())
        m_before = *it;
    SetReportDataSets(reportKind, sets);
}

// With no earlier registration the entry is removed, so ReportDataSetsOf falls back to the data
// module's queries; nested scopes unwind in reverse order.
ReportDataSetsInUse::~ReportDataSetsInUse()
{
    if (m_before)
        SetReportDataSets(m_kind, *m_before);
    else
        registeredDataSets().remove(m_kind);
}

// An unknown kind gives an empty key, which turns off locating and filtering the single record.
QString ReportKeyField(int reportKind)
{
    const KindEntry* k = kindEntry(reportKind);
    return k ? QLatin1String(k->key) : QString();
}

// Registers itself as the global dialog first, then builds the widgets, layout and connections;
// the template query gets the connection only when the data module exists.
TDruckenDialogForm::TDruckenDialogForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DruckenDialogForm"));
    DruckenDialogForm = this;
    if (DataModul)
        ZQuery_Templates.setConnection(&DataModul->ZConnection);
    ZQuery_Templates.setName(QStringLiteral("ZQuery_Templates"));

    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    ComboBox_GroupName = named(new QComboBox(GroupBox1), "ComboBox_GroupName");
    ComboBox_TemplateFiles = named(new QComboBox(GroupBox1), "ComboBox_TemplateFiles");
    ComboBox_TemplateFiles->setMinimumWidth(260);
    for (QComboBox* box : {ComboBox_GroupName, ComboBox_TemplateFiles})
        platform::fitToContents(box);
    Label1 = named(new QLabel(GroupBox1), "Label1");
    Label1->setTextFormat(Qt::PlainText);
    Label_TemplateFileNotExist = named(new QLabel(GroupBox1), "Label_TemplateFileNotExist");
    Label_TemplateFileNotExist->setTextFormat(Qt::PlainText);
    platform::showAsWarning(Label_TemplateFileNotExist);
    SpeedButton_Designer = named(new QToolButton(GroupBox1), "SpeedButton_Designer");
    SpeedButton_Designer->setIcon(platform::standardIcon(QStyle::SP_FileDialogDetailedView));
    SpeedButton_Preview = named(new QToolButton(GroupBox1), "SpeedButton_Preview");
    SpeedButton_Preview->setIcon(platform::standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton_Printer = named(new QToolButton(this), "SpeedButton_Printer");
    SpeedButton_Printer->setIcon(ToolIcon(QStringLiteral("document-print")));
    BitBtn_OK = named(new QPushButton(this), "BitBtn_OK");
    BitBtn_OK->setIcon(platform::standardIcon(QStyle::SP_DialogOkButton));
    BitBtn_OK->setDefault(true);
    BitBtn_PDF = named(new QPushButton(this), "BitBtn_PDF");
    BitBtn_PDF->setIcon(platform::standardIcon(QStyle::SP_FileIcon));  // makes a document, saves no data
    BitBtn_Cancel = named(new QPushButton(this), "BitBtn_Cancel");
    BitBtn_Cancel->setIcon(platform::standardIcon(QStyle::SP_DialogCancelButton));
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(ComboBox_GroupName, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0, 1, 3);
    grid->addWidget(ComboBox_TemplateFiles, 2, 0);
    grid->addWidget(SpeedButton_Preview, 2, 1);
    grid->addWidget(SpeedButton_Designer, 2, 2);
    grid->addWidget(Label_TemplateFileNotExist, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(SpeedButton_Printer);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_PDF);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    // These two handlers receive m_filling, which FormShow and LoadTemplateFiles hold set while
    // they refill the boxes.
    connect(ComboBox_GroupName, &QComboBox::currentIndexChanged, this,
            guarded(this, &TDruckenDialogForm::ComboBox_GroupNameChange, m_filling));
    connect(ComboBox_TemplateFiles, &QComboBox::currentIndexChanged, this,
            guarded(this, &TDruckenDialogForm::ComboBox_TemplateFilesChange, m_filling));
    connect(SpeedButton_Preview, &QToolButton::clicked, this, guarded(this, &TDruckenDialogForm::SpeedButton_PreviewClick));
    connect(SpeedButton_Designer, &QToolButton::clicked, this, guarded(this, &TDruckenDialogForm::SpeedButton_DesignerClick));
    connect(SpeedButton_Printer, &QToolButton::clicked, this, guarded(this, &TDruckenDialogForm::SpeedButton_PrinterClick));
    connect(BitBtn_OK, &QPushButton::clicked, this, guarded(this, &TDruckenDialogForm::BitBtn_OKClick));
    connect(BitBtn_PDF, &QPushButton::clicked, this, guarded(this, &TDruckenDialogForm::BitBtn_PDFClick));
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well
    setCaptions();
}

// Unbinding leaves the engine holding no data-set pointers; the global is cleared only if it still
// refers to this dialog.
TDruckenDialogForm::~TDruckenDialogForm()
{
    frReport.unbindAll();
    if (DruckenDialogForm == this)
        DruckenDialogForm = nullptr;
}

TDruckenDialogForm& DruckenDialog()
{
    return OnFirstUse(DruckenDialogForm);
}

void TDruckenDialogForm::setCaptions()
{
    setWindowTitle(rsfdruckendlg);
    BitBtn_OK->setText(QStringLiteral("OK"));
    BitBtn_Cancel->setText(rscancel);
    BitBtn_PDF->setText(rspdfprint);
    GroupBox1->setTitle(rsprintdata);
    SpeedButton_Designer->setToolTip(rsformdesigner);
    SpeedButton_Printer->setToolTip(rsselectprinter);
    SpeedButton_Preview->setToolTip(rsformpreview);
}

void TDruckenDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TDruckenDialogForm::showPrinter(const QString& name)
{
    StatusBar1->showMessage(rsprinter.text() + QStringLiteral(": ") + name);
}

// The template folder and printer are set first. The entry box is then filled under the filling
// flag, the templates are opened for the sub-kind, and the buttons and variables are set. Last,
// the entry handler is called directly, because the selection changed while m_filling was set. For
// Inbox the entries carry 1010 and 1020 and index 1 is selected.
void TDruckenDialogForm::FormShow()
{
    setCaptions();
    DruckenTemplateDir = TemplateFolder();
    showPrinter(platform::interaction().currentPrinterName());
    Label_TemplateFileNotExist->clear();
    ComboBox_GroupName->setEnabled(true);
    ComboBox_TemplateFiles->setEnabled(mayChooseTemplate());

    const KindEntry* k = kindEntry(DruckenReportKind);
    {
        const platform::FlagGuard filling(m_filling);
        ComboBox_GroupName->clear();
        ComboBox_TemplateFiles->clear();
        if (k) {
            ComboBox_GroupName->addItem(k->entries[0]->text(), k->kind + ReportKinds::SingleRecord);
            ComboBox_GroupName->addItem(k->entries[1]->text(), k->kind + ReportKinds::List);
            ComboBox_GroupName->setCurrentIndex(k->selected);
        }
    }
    // Without a table entry the boxes stay empty, and CheckTemplateFile below disables every
    // action.
    if (k) {
        OpenReportTemplates(SubKind());
        LoadTemplateFiles();
    }
    CheckTemplateFile();
    SetReportVariables(DruckenReportKind);
    ComboBox_GroupNameChange();
}

bool TDruckenDialogForm::listEntrySelected() const
{
    return ComboBox_GroupName->currentIndex() == 1;
}

// The item data, such as 1110 for the Kontrollen record entry; 0 when no entry is selected.
int TDruckenDialogForm::SubKind() const
{
    return ComboBox_GroupName->currentIndex() >= 0 ? ComboBox_GroupName->currentData().toInt() : 0;
}

QString TDruckenDialogForm::TemplateName() const
{
    return ComboBox_TemplateFiles->currentIndex() >= 0 ? ComboBox_TemplateFiles->currentText() : QString();
}

// Entry 0 narrows the master to the one record; entry 1 puts the list filter back and counts the
// records. Either way the template list is reopened for the new sub-kind.
void TDruckenDialogForm::ComboBox_GroupNameChange()
{
    const int entry = ComboBox_GroupName->currentIndex();
    if (entry < 0)
        return;
    platform::DataSet* master = ReportDataSetsOf(DruckenReportKind).master;
    const QString key = ReportKeyField(DruckenReportKind);
    if (entry == 0) {
        Label1->setText(rsselectedrecord.text() + QStringLiteral(" (") + QString::number(DruckenRecordID) + u')');
        // Locate runs before the filter; for record 42 of Kontrollen the filter reads "kid = 42".
        if (master && !key.isEmpty()) {
            if (master->active())
                master->locate(key, DruckenRecordID);
            master->setFilter(key + QStringLiteral(" = ") + QString::number(DruckenRecordID));
            master->setFiltered(true);
        }
    } else {
        QString text = rsselectedlist.text();
        if (master) {
            // Only the filter text changes here; whether filtering is on is left as it was.
            master->setFilter(DruckenListFilter);
            const int count = master->recordCount();
            text += QStringLiteral(" - ") + platform::countText(count, rsrecord, rsrecords);
            if (master->active())
                master->first();
        }
        Label1->setText(text);
    }
    OpenReportTemplates(SubKind());
    LoadTemplateFiles();
}

// The connection is set again before every open, and mayDesign is passed along with the sort
// clause.
void TDruckenDialogForm::OpenReportTemplates(int subKind)
{
    if (DataModul)
        ZQuery_Templates.setConnection(&DataModul->ZConnection);
    OpenTemplateList(ZQuery_Templates, DruckenReportKind, subKind, mayDesign(), QStringLiteral("order by hgroup, ugroup, template"));
}

void TDruckenDialogForm::LoadTemplateFiles()
{
    {
        // The box is filled under the flag so the template handler does not run for each item; one
        // check follows.
        const platform::FlagGuard filling(m_filling);
        FillTemplateBox(*ComboBox_TemplateFiles, ZQuery_Templates);
    }
    CheckTemplateFile();
}

void TDruckenDialogForm::CheckTemplateFile()
{
    // A template counts as present only with a name and an existing file; the designer also needs
    // the design right.
    const bool present = !TemplateName().isEmpty() && TemplateFileExists(DruckenTemplateDir, TemplateName());
    SpeedButton_Designer->setEnabled(present && mayDesign());
    SpeedButton_Preview->setEnabled(present);
    BitBtn_OK->setEnabled(present);
    BitBtn_PDF->setEnabled(present);
    // The unpublished text is chosen only when nothing is present, the box is empty and
    // HiddenAsUnpublished reports it for this kind and sub-kind.
    const bool unpublished = !present && ComboBox_TemplateFiles->count() == 0
                             && HiddenAsUnpublished(ZQuery_Templates.connection(), DruckenReportKind, SubKind());
    Label_TemplateFileNotExist->setText(present ? QString() : MissingTemplateText(unpublished));
}

void TDruckenDialogForm::ComboBox_TemplateFilesChange()
{
    CheckTemplateFile();
}

// With program name Tool, template Standard and record 42, the title is "Tool: <kind title>
// (Standard) - [ID 42]"; the list entry ends in "- [" plus the list text plus "]" instead.
QString TDruckenDialogForm::reportTitle() const
{
    const KindEntry* k = kindEntry(DruckenReportKind);
    QString title = AppConfig.AppName + QStringLiteral(": ") + (k ? k->title->text() : QString()) + QStringLiteral(" (")
                    + TemplateName();
    if (listEntrySelected())
        title += QStringLiteral(") - [") + rslist.text() + u']';
    else
        title += QStringLiteral(") - [ID ") + QString::number(DruckenRecordID) + u']';
    return title;
}

// The standard variables come first, then the master and detail bands 1 to 3 are bound, null where
// the kind has none. The list variables are set only for the list entry.
void TDruckenDialogForm::SetReportVariables(int reportKind)
{
    SetStandardReportVariables(frReport);

    const ReportDataSets sets = ReportDataSetsOf(reportKind);
    frReport.bindMaster(sets.master);
    for (int detail = 1; detail <= 3; ++detail)
        frReport.bindDetail(detail, sets.details[size_t(detail - 1)]);

    const KindEntry* k = kindEntry(reportKind);
    if (k && listEntrySelected()) {
        frReport.setVariable(QStringLiteral("Record_count"), sets.master ? sets.master->recordCount() : 0);
        frReport.setVariable(QStringLiteral("Dataset_von"), mainFormControlText(k->von));
        frReport.setVariable(QStringLiteral("Dataset_bis"), mainFormControlText(k->bis));
        frReport.setVariable(QStringLiteral("Filter_Set"), mainFormControlText(k->filterSet));
        frReport.setVariable(QStringLiteral("Filter_Data"), mainFormControlText(k->filterData));
        frReport.setVariable(QStringLiteral("Filter_Wert"), mainFormControlText(k->filterWert));
    }
    const QString title = reportTitle();
    frReport.setTitle(title);
    frReport.setVariable(QStringLiteral("ReportTitel"), title);
}

// This runs before every template load, so the designer folder and the variables follow the
// current entry.
void TDruckenDialogForm::PrepareTemplate()
{
    frReport.setDesignerFolder(DruckenTemplateDir);
    SetReportVariables(DruckenReportKind);
}

// A missing path, or a path that is not a regular file, refreshes the buttons and label and
// returns false without touching the engine.
bool TDruckenDialogForm::LoadChosenTemplate()
{
    const QString path = TemplateFilePath(DruckenTemplateDir, TemplateName());
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        CheckTemplateFile();
        return false;
    }
    return frReport.loadFromFile(path);
}

// The wait cursor is gone again before the preview opens; a failed preparation shows nothing.
void TDruckenDialogForm::SpeedButton_PreviewClick()
{
    PrepareTemplate();
    if (!LoadChosenTemplate())
        return;
    bool prepared = false;
    {
        BusyCursor busy;
        prepared = frReport.prepare();
    }
    if (prepared)
        frReport.showPreview(this);
}

// The right is checked before any template work, so without it nothing is loaded.
void TDruckenDialogForm::SpeedButton_DesignerClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    PrepareTemplate();
    if (LoadChosenTemplate())
        frReport.design(this);
}

// A cancelled choice changes nothing; after a confirmed one the engine's own printer name is
// emptied and the status bar shows the new current printer.
void TDruckenDialogForm::SpeedButton_PrinterClick()
{
    if (!ChooseCurrentPrinter(rsselectprinter))
        return;
    frReport.setPrinterName(QString());
    showPrinter(platform::interaction().currentPrinterName());
}

void TDruckenDialogForm::BitBtn_OKClick()
{
    PrepareTemplate();
    // A template that cannot be read was reported; nothing is printed from the one loaded before.
    if (!LoadChosenTemplate())
        return;
    {
        BusyCursor busy;
        if (frReport.prepare()) {
            // A printer set through setOutputPrinter takes precedence over the current system
            // printer.
            if (m_outputPrinter)
                frReport.print(*m_outputPrinter, QStringLiteral("1"), 1);
            else
                frReport.print(QStringLiteral("1"), 1);
        }
    }
    // This is reached whenever a template was loaded, so the dialog closes as accepted whether or
    // not preparing succeeded.
    done(QDialog::Accepted);
}

// The file name is asked for before any report work, so a cancel or an empty path leaves the
// engine untouched. The proposed name comes from the entry text, the template name and the current
// time.
void TDruckenDialogForm::BitBtn_PDFClick()
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.startFolder = platform::documentsFolder();
    request.defaultExtension = QStringLiteral("pdf");
    request.filter = rspdffilter;
    request.proposedName = documents::ProposedPdfName(ComboBox_GroupName->currentText(), TemplateName(),
                                                      QDateTime::currentDateTime());
    const platform::FileDialogResult file = platform::interaction().fileDialog(request);
    if (!file.accepted || file.path.isEmpty())
        return;
    PrepareTemplate();
    if (!LoadChosenTemplate())
        return;
    bool exported = false;
    {
        BusyCursor busy;
        exported = frReport.prepare() && frReport.exportPdf(file.path);
    }
    // Only a file written now is opened, never an older one of that name.
    if (exported && QFileInfo::exists(file.path))
        platform::interaction().openWrittenFile(file.path);
}

namespace documents {

// Creates the dialog on first use, freezes the grids and notes the master's filtered state, then
// sets the globals the dialog reads. The restore step runs on return and, before rethrowing, on an
// exception.
void ShowPrintDialog(int reportKind, int recordId, const QString& listFilter, const QList<QWidget*>& grids)
{
    TDruckenDialogForm& dialog = DruckenDialog();
    for (QWidget* grid : grids)
        grid->setUpdatesEnabled(false);
    platform::DataSet* master = ReportDataSetsOf(reportKind).master;
    // Taken now because entry 0 in the dialog switches filtering on.
    const bool wasFiltered = master && master->filtered();
    DruckenRecordID = recordId;
    DruckenListFilter = listFilter;
    dialog.ComboBox_GroupName->setEnabled(true);
    DruckenReportKind = reportKind;
    auto restore = [&] {
        // The list filter passed in is put back, and the record is located again only when the
        // kind has a key and the set is open.
        if (master) {
            master->setFilter(DruckenListFilter);
            master->setFiltered(wasFiltered);
            const QString key = ReportKeyField(reportKind);
            if (!key.isEmpty() && master->active())
                master->locate(key, DruckenRecordID);
        }
        for (QWidget* grid : grids)
            grid->setUpdatesEnabled(true);
    };
    try {
        platform::interaction().execDialog(dialog);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// The printer dialog starts on the current printer; cancelling returns false and leaves the
// current printer unchanged.
bool ChooseCurrentPrinter(const QString& title)
{
    platform::PrintRequest request;
    request.kind = platform::PrintDialogKind::PrinterSetup;
    request.title = title;
    request.printerName = platform::interaction().currentPrinterName();
    const platform::PrintChoice choice = platform::interaction().printDialog(request);
    if (!choice.accepted)
        return false;
    platform::interaction().setCurrentPrinterName(choice.printerName);
    return true;
}

}  // namespace documents
