/*
 * Runs the dialog that closes one inspection: the one whose id is in KontrollClosedID, which done
 * sets back to -1. On show it opens the inspection as a master query, with installations, staff
 * and details as linked queries. It fills the template boxes, the remarks editor and, for an
 * external inspection, the badge month and year; fills run with m_filling set so they do not count
 * as edits. OK checks the right, the template, open inbox reports and the badge, then
 * closeWithReport does all storing and the PDF report in one write. The m_remarks snapshot keeps
 * remarks from overwriting ones changed elsewhere, and m_unsaved tracks edits not yet stored.
 */
#include "inspections/KontrollClosed.h"

#include "inspections/InspectionsUi.h"
#include "inspections/KontrollClosed_resstrings.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/umaintabkontrollen.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/RecordSnapshot.h"
#include "core/ToolIcons.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include "documents/DruckenDialog.h"
#include "documents/TemplateFiles.h"
#include "documents/uMainMailSystem.h"

#include "platform/ui/DBRichMemo.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/StandardIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kontrollclosed;
using platform::named;

// The id of the inspection every query, remark write and closing step uses; done sets it back to
// -1.
int KontrollClosedID = -1;
// Template folder, read again on each show by FormShow and used to find, edit, preview and load
// the chosen template.
QString KontrollTemplateDir;
// The dialog instance: the constructor sets it, and the destructor clears it only while it still
// points to that instance.
TKontrollClosedForm* KontrollClosedForm = nullptr;

std::vector<const platform::ResourceString*> kontrollclosed_ResourceStrings()
{
    // Expands the KONTROLLCLOSED_STRINGS list into pointers to each of its resource strings.
    return {KONTROLLCLOSED_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// Item data of the group box: the inspection kind plus the single-record or list offset, passed as
// the sub-group when templates are listed.
constexpr int SubKindKontrolle = ReportKinds::Kontrollen + ReportKinds::SingleRecord;
constexpr int SubKindKontrollListe = ReportKinds::Kontrollen + ReportKinds::List;

// The same test as inspectionsui::hasKontrollenRight; decides whether the template box may be
// changed.
bool mayChooseTemplate()
{
    return CurrentUser.raudite == 1 || CurrentUser.IsExpert;
}

// The form-designer right: enables template editing and is also handed to the template list query.
bool mayDesign()
{
    return CurrentUser.rfrmdsgn == 1;
}

platform::Connection& connection()
{
    // Every query and write of this dialog goes through the data module's one connection.
    return DataModul->ZConnection;
}

QVariant dateOrNull(const platform::Field& field)
{
    // A null date stays null rather than being converted, so an installation without a due date
    // passes on an empty value.
    return field.isNull() ? QVariant() : QVariant(field.asDateTime());
}

}  // namespace

// Due date of a badge: the last second of the chosen month. For month 2 this is day 29 at 23:59:59
// in a leap year, otherwise day 28.
QDateTime KontrollBadgeDueDate(int year, int month)
{
    // The first of the month serves only to ask how many days the month has.
    const QDate first(year, month, 1);
    return QDateTime(QDate(year, month, first.daysInMonth()), QTime(23, 59, 59));
}

QString KontrollReportPdfPath(const QString& mailDir, int kid, const QDateTime& sendTime)
{
    // Joins mail folder, app name, inspection word, "[ID.<kid>]-", the send date as dd.MM.yyyy and
    // the time as hh.mm with dots, so no colon enters the file name. For kid 42 the name ends in
    // "[ID.42]-dd.MM.yyyy-hh.mm.pdf".
    return mailDir + u'/' + AppConfig.AppName + u'_' + rskontrolle.text() + QStringLiteral("[ID.") + QString::number(kid)
           + QStringLiteral("]-") + sendTime.date().toString(QStringLiteral("dd.MM.yyyy")) + u'-'
           + sendTime.time().toString(QStringLiteral("hh.mm")) + QStringLiteral(".pdf");
}

namespace {

// The refusal of a closing while damage reports of the inspection are still unchecked.
QString openReportsText(int open)
{
    // The warning text with the count in brackets: 3 open reports append " (3)".
    return rscheckinboxverify.text() + QStringLiteral(" (") + QString::number(open) + u')';
}

}  // namespace

// True when no order of inspection kid points at an installation missing from kontrollanlagen. The
// subquery drops null anlage_id values, because a single null in a NOT IN list would make the test
// match no row at all.
bool CheckKontrollDetails(int kid)
{
    platform::Query q(&connection());
    q.sql() << QStringLiteral("select m.id, m.kontroll_id, m.anlage_id, a.bezeichnung from mandate m")
            << QStringLiteral("left join anlagen a on a.id = m.anlage_id") << QStringLiteral("where")
            << QStringLiteral("m.kontroll_id = :SQLID and")
            << QStringLiteral("m.anlage_id not in (select ka.anlage_id from kontrollanlagen ka where ka.anlage_id is not null)");
    q.setParam(QStringLiteral("SQLID"), kid);
    q.open();
    // An empty result means every order's installation was found, so the check passes.
    return q.isEmpty();
}

// Builds the widgets, binds the queries and connects the handlers; the filling itself happens on
// each show in FormShow.
TKontrollClosedForm::TKontrollClosedForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KontrollClosedForm"));
    // Registers itself as the global dialog so KontrollClosedDialog and other code find it.
    KontrollClosedForm = this;
    // Without a data module the queries stay without a connection.
    if (DataModul) {
        for (platform::Query* q : {&ZQuery_Kontrollen, &ZQuery_KontrollAnlagen, &ZQuery_KontrollUsers,
                                   &ZQuery_KontrollDetails, &ZQuery_Templates, &ZQuery})
            q->setConnection(&DataModul->ZConnection);
    }
    ZQuery_Kontrollen.setName(QStringLiteral("ZQuery_Kontrollen"));
    ZQuery_KontrollAnlagen.setName(QStringLiteral("ZQuery_KontrollAnlagen"));
    ZQuery_KontrollUsers.setName(QStringLiteral("ZQuery_KontrollUsers"));
    ZQuery_KontrollDetails.setName(QStringLiteral("ZQuery_KontrollDetails"));
    ZQuery_Templates.setName(QStringLiteral("ZQuery_Templates"));
    ZQuery.setName(QStringLiteral("ZQuery"));

    auto* toolBar = new QToolBar(this);
    ToolButton_TemplateEdit = named(new QToolButton(toolBar), "ToolButton_TemplateEdit");
    ToolButton_DirectPrint = named(new QToolButton(toolBar), "ToolButton_DirectPrint");
    ToolButton_ViewPreview = named(new QToolButton(toolBar), "ToolButton_ViewPreview");
    ToolButton6 = named(new QToolButton(toolBar), "ToolButton6");
    ToolButton_TemplateEdit->setIcon(platform::standardIcon(QStyle::SP_FileDialogDetailedView));
    ToolButton_DirectPrint->setIcon(ToolIcon(QStringLiteral("document-print")));
    ToolButton_ViewPreview->setIcon(platform::standardIcon(QStyle::SP_FileDialogContentsView));
    for (QToolButton* b : {ToolButton_TemplateEdit, ToolButton_DirectPrint, ToolButton_ViewPreview, ToolButton6})
        toolBar->addWidget(b);

    ComboBox_GroupName = named(new QComboBox(this), "ComboBox_GroupName");
    ComboBox_TemplateFiles = named(new QComboBox(this), "ComboBox_TemplateFiles");
    ComboBox_TemplateFiles->setMinimumWidth(260);
    for (QComboBox* box : {ComboBox_GroupName, ComboBox_TemplateFiles})
        platform::fitToContents(box);
    Label_TemplateFileNotExist = named(new QLabel(this), "Label_TemplateFileNotExist");
    // Plain text, so the missing-template message is always shown literally and never taken as
    // rich text.
    Label_TemplateFileNotExist->setTextFormat(Qt::PlainText);
    platform::showAsWarning(Label_TemplateFileNotExist);

    GroupBox2 = named(new QGroupBox(this), "GroupBox2");
    auto* remarksBar = new QToolBar(GroupBox2);
    ToolButton_Office = named(new QToolButton(remarksBar), "ToolButton_Office");
    ToolButton_SaveAnmerkung = named(new QToolButton(remarksBar), "ToolButton_SaveAnmerkung");
    ToolButton_ClearAnmerkung = named(new QToolButton(remarksBar), "ToolButton_ClearAnmerkung");
    ToolButton_Office->setIcon(platform::standardIcon(QStyle::SP_DialogOpenButton));
    ToolButton_SaveAnmerkung->setIcon(platform::standardIcon(QStyle::SP_DialogSaveButton));
    ToolButton_ClearAnmerkung->setIcon(platform::standardIcon(QStyle::SP_DialogDiscardButton));
    for (QToolButton* b : {ToolButton_Office, ToolButton_SaveAnmerkung, ToolButton_ClearAnmerkung})
        remarksBar->addWidget(b);
    RichMemo1 = named(new platform::DBRichMemo(GroupBox2), "RichMemo1");
    auto* remarks = new QVBoxLayout(GroupBox2);
    remarks->addWidget(remarksBar);
    remarks->addWidget(RichMemo1, 1);

    Panel_ExternPlakette = named(new QWidget(this), "Panel_ExternPlakette");
    GroupBox1 = named(new QGroupBox(Panel_ExternPlakette), "GroupBox1");
    CheckBox_HUReady = named(new QCheckBox(GroupBox1), "CheckBox_HUReady");
    ComboBox_HUMonth = named(new QComboBox(GroupBox1), "ComboBox_HUMonth");
    ComboBox_HUYear = named(new QComboBox(GroupBox1), "ComboBox_HUYear");
    auto* badge = new QHBoxLayout(GroupBox1);
    badge->addWidget(CheckBox_HUReady);
    badge->addWidget(ComboBox_HUMonth);
    badge->addWidget(ComboBox_HUYear);
    badge->addStretch(1);
    auto* panel = new QVBoxLayout(Panel_ExternPlakette);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(GroupBox1);

    CheckBox_DirectPrint = named(new QCheckBox(this), "CheckBox_DirectPrint");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox_DirectPrint);
    buttons->addStretch(1);
    // Creates BitBtn1 as OK and BitBtn2 as Cancel in the button row, with icons.
    platform::addOkCancel(buttons, this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2", {.icons = true});
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* templates = new QGridLayout;
    templates->addWidget(ComboBox_GroupName, 0, 0);
    templates->addWidget(ComboBox_TemplateFiles, 1, 0);
    templates->addWidget(Label_TemplateFileNotExist, 2, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addLayout(templates);
    layout->addWidget(GroupBox2, 1);
    layout->addWidget(Panel_ExternPlakette);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    resize(520, 460);

    // These two handlers get m_filling: the fill steps hold it set through FlagGuard, so their own
    // changes to the box and the editor are not handled as user edits.
    connect(ComboBox_TemplateFiles, &QComboBox::currentIndexChanged, this,
            guarded(this, &TKontrollClosedForm::ComboBox_TemplateFilesChange, m_filling));
    connect(CheckBox_HUReady, &QCheckBox::toggled, this, guarded(this, &TKontrollClosedForm::CheckBox_HUReadyChange));
    connect(CheckBox_DirectPrint, &QCheckBox::toggled, this, guarded(this, &TKontrollClosedForm::CheckBox_DirectPrintChange));
    connect(RichMemo1, &QTextEdit::textChanged, this, guarded(this, &TKontrollClosedForm::RichMemo1Change, m_filling));
    // Table of each command button with its handler; every click runs through guarded like the
    // other handlers.
    const struct {
        QAbstractButton* button;
        void (TKontrollClosedForm::*handler)();
    } commands[] = {{ToolButton_DirectPrint, &TKontrollClosedForm::ToolButton_DirectPrintClick},
                    {ToolButton_SaveAnmerkung, &TKontrollClosedForm::ToolButton_SaveAnmerkungClick},
                    {ToolButton_ClearAnmerkung, &TKontrollClosedForm::ToolButton_ClearAnmerkungClick},
                    {ToolButton_Office, &TKontrollClosedForm::ToolButton_OfficeClick},
                    {ToolButton_TemplateEdit, &TKontrollClosedForm::ToolButton_TemplateEditClick},
                    {ToolButton_ViewPreview, &TKontrollClosedForm::ToolButton_ViewPreviewClick},
                    {BitBtn1, &TKontrollClosedForm::BitBtn1Click}};
    for (const auto& c : commands)
        connect(c.button, &QAbstractButton::clicked, this, guarded(this, c.handler));
    // Cancel first asks m_unsaved whether unsaved remarks may be dropped; reject does the same for
    // Esc and the window's close.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
    // Captions are set here and again on each show.
    SetKontrollClosedCaptions();
}

TKontrollClosedForm::~TKontrollClosedForm()
{
    // The print dialog's engine may still hold these queries.
    if (DruckenDialogForm)
        DruckenDialogForm->frReport.unbindAll();
    // Clears the global only if no newer dialog has taken its place.
    if (KontrollClosedForm == this)
        KontrollClosedForm = nullptr;
}

TKontrollClosedForm& KontrollClosedDialog()
{
    // Hands out the single dialog through OnFirstUse on the global pointer.
    return OnFirstUse(KontrollClosedForm);
}

void TKontrollClosedForm::showEvent(QShowEvent* event)
{
    // Filling runs after the base class has shown the window; RunGuarded keeps an error of
    // FormShow inside the event.
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
    // Recorded after the fill, so the remarks as loaded are the baseline m_unsaved compares later
    // edits against.
    m_unsaved.rememberShown(this);
}

void TKontrollClosedForm::reject()
{
    // Closing by Esc or the window frame keeps the dialog open when m_unsaved refuses to drop the
    // edits.
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

void TKontrollClosedForm::SetKontrollClosedCaptions()
{
    setWindowTitle(rsfkontrollclosed);
    ToolButton_TemplateEdit->setToolTip(rstemplatedesigner);
    ToolButton_DirectPrint->setToolTip(rsselectprinter);
    ToolButton_ViewPreview->setToolTip(rstemplatepreview);
    GroupBox2->setTitle(rsanmerkungen);
    ToolButton_Office->setToolTip(rsoffice);
    ToolButton_SaveAnmerkung->setToolTip(rssaveremarks);
    ToolButton_ClearAnmerkung->setToolTip(rsclearremarks);
    GroupBox1->setTitle(rsexternaudit);
    CheckBox_HUReady->setText(rshugranted);
    CheckBox_DirectPrint->setText(rsdirectprint);
    BitBtn1->setText(rsok);
    BitBtn2->setText(rsabort);
}

void TKontrollClosedForm::FormShow()
{
    // Order matters: folder, queries, boxes, buttons, then the templates of the chosen group and
    // last the data, because LoadKontrollClosedData fills the template box from the list opened
    // just before it.
    KontrollTemplateDir = documents::TemplateFolder();
    Label_TemplateFileNotExist->clear();
    SetKontrollClosedCaptions();
    OpenKontrollClosedQueries();

    {
        const platform::FlagGuard filling(m_filling);
        ComboBox_GroupName->clear();
        // Two groups, but SetupKontrollClosedButtons disables the box, so the first group (single
        // inspection) stays chosen.
        ComboBox_GroupName->addItem(rskontrollen, SubKindKontrolle);
        ComboBox_GroupName->addItem(rskontrollliste, SubKindKontrollListe);
        ComboBox_GroupName->setCurrentIndex(0);

        const QDate today = QDate::currentDate();
        ComboBox_HUMonth->clear();
        // An empty first item makes index equal month: index 3 holds month 03, so
        // setCurrentIndex(today.month()) picks the current month.
        ComboBox_HUMonth->addItem(QString());
        for (int month = 1; month <= 12; ++month)
            ComboBox_HUMonth->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')), month);
        ComboBox_HUMonth->setCurrentIndex(today.month());
        ComboBox_HUYear->clear();
        ComboBox_HUYear->addItem(QString());
        // Six years from two ahead down to three back; with the current year Y the list runs Y+2
        // to Y-3 after the empty item, and findData selects Y+1.
        for (int year = today.year() + 2; year >= today.year() - 3; --year)
            ComboBox_HUYear->addItem(QString::number(year), year);
        ComboBox_HUYear->setCurrentIndex(ComboBox_HUYear->findData(today.year() + 1));
    }

    // The buttons' defaults set here are then overridden per template by CheckKontrollTemplateFile
    // inside LoadKontrollClosedData.
    SetupKontrollClosedButtons();
    OpenKontrollTemplates(ReportKinds::Kontrollen, ComboBox_GroupName->currentData().toInt());
    LoadKontrollClosedData();
}

void TKontrollClosedForm::OpenKontrollClosedQueries()
{
    // The master is the one inspection KontrollClosedID of the current location, keyed by kid.
    SetKontrolleSql(ZQuery_Kontrollen);
    ZQuery_Kontrollen.setKeyField(QStringLiteral("kid"));
    ZQuery_Kontrollen.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    ZQuery_Kontrollen.setParam(QStringLiteral("kid"), KontrollClosedID);
    // Clears any filter left from an earlier list or print on the same query.
    ZQuery_Kontrollen.setFiltered(false);
    ZQuery_Kontrollen.open();
    // Each detail query follows the master's kid through its own link field: kakid for
    // installations, kontroll_id for staff and details.
    const struct {
        platform::Query& q;
        void (*sql)(platform::Query&);
        const char* link;
    } details[] = {{ZQuery_KontrollAnlagen, SetKontrollAnlagenSql, "kakid"},
                   {ZQuery_KontrollUsers, SetKontrollUsersSql, "kontroll_id"},
                   {ZQuery_KontrollDetails, SetKontrollDetailsSql, "kontroll_id"}};
    for (const auto& d : details) {
        // The master link is set before the SQL, then the location parameter, then the detail
        // opens.
        d.q.setMasterLink(&ZQuery_Kontrollen, QStringLiteral("kid"), QLatin1String(d.link));
        d.sql(d.q);
        d.q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        d.q.setFiltered(false);
        d.q.open();
    }
}

// Prepares the four queries for printing lists between von and bis, or for the one searchId;
// detail filters are cleared first.
void TKontrollClosedForm::OpenKontrollenPrintQueries(const QDate& von, const QDate& bis, std::optional<int> searchId)
{
    for (platform::Query* q : {&ZQuery_KontrollAnlagen, &ZQuery_KontrollUsers, &ZQuery_KontrollDetails})
        q->setFiltered(false);
    OpenKontrollenLists({ZQuery_Kontrollen, ZQuery_KontrollAnlagen, ZQuery_KontrollUsers, ZQuery_KontrollDetails}, von,
                        bis, searchId);
}

void TKontrollClosedForm::OpenKontrollTemplates(int hgroup, int ugroup)
{
    // Ordered by group, then std descending so higher std values come first, then by template
    // name.
    documents::OpenTemplateList(ZQuery_Templates, hgroup, ugroup, mayDesign(),
                                QStringLiteral("order by hgroup, ugroup, std desc, template"));
}

// Fills the template box, decides the external badge panel and loads remarks with m_filling set,
// then updates the template checks and the remarks buttons.
void TKontrollClosedForm::LoadKontrollClosedData()
{
    bool stored = false;
    {
        const platform::FlagGuard filling(m_filling);
        documents::FillTemplateBox(*ComboBox_TemplateFiles, ZQuery_Templates);

        // The type as shown now; closeWithReport later refuses to close when the stored type no
        // longer matches it.
        m_shownExternal = !ZQuery_Kontrollen.isEmpty()
                          && ZQuery_Kontrollen.fieldByName(QStringLiteral("typ")).asInteger() == KontrollCodes::External;
        Panel_ExternPlakette->setVisible(m_shownExternal);
        // Brings month and year in line with the checkbox's state.
        if (m_shownExternal)
            CheckBox_HUReadyChange();

        stored = loadRemarks();
    }
    CheckKontrollTemplateFile();
    ToolButton_SaveAnmerkung->setEnabled(false);
    // Save stays off until an edit; Clear is on only while stored remarks exist.
    ToolButton_ClearAnmerkung->setEnabled(stored);
}

// Empties editor and snapshot, takes a snapshot only when the master row really is
// KontrollClosedID, and returns whether anmerkung is stored. Without a snapshot storeRemarks reads
// the row itself.
bool TKontrollClosedForm::loadRemarks()
{
    RichMemo1->clear();
    m_remarks.clear();
    if (!ZQuery_Kontrollen.isEmpty() && ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger() == KontrollClosedID)
        m_remarks.take(ZQuery_Kontrollen, KontrollClosedID);
    const bool stored = !ZQuery_Kontrollen.isEmpty() && !ZQuery_Kontrollen.fieldByName(QStringLiteral("anmerkung")).isNull();
    if (stored)
        RichMemo1->loadRtf(ZQuery_Kontrollen.fieldByName(QStringLiteral("anmerkung")).asBytes());
    return stored;
}

QString TKontrollClosedForm::templateName() const
{
    // With no item chosen (index -1) the name is empty.
    return ComboBox_TemplateFiles->currentIndex() >= 0 ? ComboBox_TemplateFiles->currentText() : QString();
}

bool TKontrollClosedForm::templateFilePresent() const
{
    // An empty name never counts as present, so no file lookup runs for it.
    return !templateName().isEmpty() && documents::TemplateFileExists(KontrollTemplateDir, templateName());
}

void TKontrollClosedForm::CheckKontrollTemplateFile()
{
    // OK, preview and edit all need the file; edit also needs the designer right.
    const bool present = templateFilePresent();
    ToolButton_TemplateEdit->setEnabled(present && mayDesign());
    ToolButton_ViewPreview->setEnabled(present);
    BitBtn1->setEnabled(present);
    // Asked only when the box is empty, to choose between the message for unpublished templates
    // and the plain missing-file one.
    const bool unpublished = !present && ComboBox_TemplateFiles->count() == 0
                             && documents::HiddenAsUnpublished(ZQuery_Templates.connection(), ReportKinds::Kontrollen,
                                                               ComboBox_GroupName->currentData().toInt());
    Label_TemplateFileNotExist->setText(present ? QString() : documents::MissingTemplateText(unpublished));
}

void TKontrollClosedForm::ComboBox_TemplateFilesChange()
{
    CheckKontrollTemplateFile();
}

void TKontrollClosedForm::SetupKontrollClosedButtons()
{
    // ToolButton6 is built but always hidden.
    ToolButton6->setVisible(false);
    showPrinter();
    ComboBox_GroupName->setEnabled(false);
    ComboBox_TemplateFiles->setEnabled(mayChooseTemplate());
    ToolButton_TemplateEdit->setEnabled(mayDesign());
    ToolButton_ViewPreview->setEnabled(true);
}

bool TKontrollClosedForm::isExternal() const
{
    return m_shownExternal;
}

void TKontrollClosedForm::CheckBox_HUReadyChange()
{
    ComboBox_HUMonth->setEnabled(CheckBox_HUReady->isChecked());
    ComboBox_HUYear->setEnabled(CheckBox_HUReady->isChecked());
}

void TKontrollClosedForm::showPrinter()
{
    if (CheckBox_DirectPrint->isChecked())
        StatusBar1->showMessage(rsprinter.text() + QStringLiteral(": ") + platform::interaction().currentPrinterName());
    else
        StatusBar1->clearMessage();
}

void TKontrollClosedForm::CheckBox_DirectPrintChange()
{
    showPrinter();
}

void TKontrollClosedForm::ToolButton_DirectPrintClick()
{
    if (!documents::ChooseCurrentPrinter(rsselectprinter))
        return;
    // Checking the box triggers showPrinter through its handler only when it was unchecked; the
    // direct call covers the case where it was already checked and the printer changed.
    CheckBox_DirectPrint->setChecked(true);
    showPrinter();
}

void TKontrollClosedForm::RichMemo1Change()
{
    const QString text = RichMemo1->plainText();
    // An emptied editor cannot be saved but may clear the stored remarks; a text of blanks only
    // turns both buttons off, any other text turns both on.
    if (text.isEmpty()) {
        ToolButton_SaveAnmerkung->setEnabled(false);
        ToolButton_ClearAnmerkung->setEnabled(true);
    } else {
        const bool blank = RichMemo1->isBlank();
        ToolButton_SaveAnmerkung->setEnabled(!blank);
        ToolButton_ClearAnmerkung->setEnabled(!blank);
    }
}

// Binds the editor's remarks to :anmerkung and :plaintext; a text of blanks only is no remark.
void TKontrollClosedForm::writeRemarks(platform::Query& q)
{
    if (RichMemo1->isBlank()) {
        q.setParam(QStringLiteral("anmerkung"), QVariant());
        q.setParam(QStringLiteral("plaintext"), QVariant());
    } else {
        // The RTF goes into the blob column and the plain text copy beside it.
        q.paramByName(QStringLiteral("anmerkung")).setAsBlob(RichMemo1->rtf());
        q.setParam(QStringLiteral("plaintext"), RichMemo1->plainText());
    }
}

void TKontrollClosedForm::reloadKontrolle()
{
    // Re-reads the master row so the dialog and the report see what the last write left.
    ZQuery_Kontrollen.refresh();
}

RecordSnapshot TKontrollClosedForm::shownRemarks()
{
    // Names the table and the two columns a remarks snapshot covers.
    return RecordSnapshot(QStringLiteral("kontrollen"), {QStringLiteral("anmerkung"), QStringLiteral("plaintext")});
}

// Shows the remarks as now stored, loaded with m_filling set so loading is no edit, and resets the
// buttons.
void TKontrollClosedForm::showStoredRemarks()
{
    bool present = false;
    {
        const platform::FlagGuard filling(m_filling);
        present = loadRemarks();
    }
    ToolButton_SaveAnmerkung->setEnabled(false);
    ToolButton_ClearAnmerkung->setEnabled(present);
}

bool TKontrollClosedForm::storeRemarks(bool clear)
{
    // The remarks as the editor was filled with them, or as this dialog last stored them.
    RecordSnapshot& shown = m_remarks;
    // With no snapshot taken at show, the row is read now; a row that no longer exists ends the
    // store with a warning.
    if (shown.isEmpty() && !shown.read(KontrollClosedID)) {
        platform::interaction().warning(rsrecordchangedelsewhere);
        return false;
    }
    // stored is false when the write did not go through, including a refusal by lockUnchanged
    // because the columns changed since the snapshot.
    const bool stored = RunWrite(connection(), [&] {
        LockOpenKontrolle(KontrollClosedID);
        shown.lockUnchanged();
        platform::Query save(&connection());
        save.sql() << QStringLiteral("update kontrollen set") << QStringLiteral("anmerkung = :anmerkung, plaintext = :plaintext")
                   << QStringLiteral("where id = :kid");
        // Clearing writes nulls; otherwise the editor's text is bound, where blanks only also
        // count as no remark.
        if (clear) {
            save.setParam(QStringLiteral("anmerkung"), QVariant());
            save.setParam(QStringLiteral("plaintext"), QVariant());
        } else {
            writeRemarks(save);
        }
        save.setParam(QStringLiteral("kid"), KontrollClosedID);
        save.execSql();
        // Keeps the values just written so the next store compares against them rather than
        // against the old snapshot.
        shown.keepWritten(connection());
    });
    // Reloaded whatever the outcome, so the master shows the current row after success or refusal.
    reloadKontrolle();
    if (stored) {
        // On success the written values become the new baseline for both the snapshot and
        // m_unsaved.
        shown.adoptWritten();
        m_unsaved.remember();
    }
    // Changed elsewhere: the editor shows the remarks as they are now.
    if (!stored && shown.refused() && !shown.gone()) {
        showStoredRemarks();
        m_unsaved.remember();  // what is stored now is what the window holds
    }
    return stored;
}

void TKontrollClosedForm::ToolButton_SaveAnmerkungClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    if (storeRemarks(false))
        ToolButton_SaveAnmerkung->setEnabled(false);
}

void TKontrollClosedForm::ToolButton_ClearAnmerkungClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    // The editor is cleared only after the nulls were stored, so a refused clear keeps the text.
    if (!storeRemarks(true))
        return;
    {
        // m_filling stops this clearing from counting as an edit that would turn the buttons on
        // again.
        const platform::FlagGuard filling(m_filling);
        RichMemo1->clear();
    }
    m_unsaved.remember();
    ToolButton_SaveAnmerkung->setEnabled(false);
    ToolButton_ClearAnmerkung->setEnabled(false);
}

QString TKontrollClosedForm::AnmerkungFilePath(int kid)
{
    // Joined without a separator, so the users folder string has to end in one; for kid 7 the name
    // reads "<Kontrollen> - (7) - <Anmerkungen>.rtf". done deletes this file.
    return AppConfig.UsersDir + rskontrollen.text() + QStringLiteral(" - (") + QString::number(kid) + QStringLiteral(") - ")
           + rsanmerkungen.text() + QStringLiteral(".rtf");
}

void TKontrollClosedForm::ToolButton_OfficeClick()
{
    if (AppConfig.UsersDir.isEmpty())
        return;
    // Creates the users folder if missing before writing into it.
    QDir().mkpath(AppConfig.UsersDir);
    const QString path = AnmerkungFilePath(KontrollClosedID);
    RichMemo1->saveRtfFile(path);  // a failure to write is ignored
    // Opens only a file that exists, checking the file rather than the write's result.
    if (QFile::exists(path))
        platform::interaction().openWrittenFile(path);
}

void TKontrollClosedForm::SetKontrollReportVariables()
{
    // Binds the master and the three details to bands 1 to 3 of the shared print engine; these
    // bindings outlive the dialog unless the destructor unbinds them.
    platform::report::ReportEngine& report = DruckenDialog().frReport;
    report.setDesignerFolder(KontrollTemplateDir);
    report.bindMaster(&ZQuery_Kontrollen);
    report.bindDetail(1, &ZQuery_KontrollAnlagen);
    report.bindDetail(2, &ZQuery_KontrollUsers);
    report.bindDetail(3, &ZQuery_KontrollDetails);
    SetStandardReportVariables(report);
    const QString title = AppConfig.AppName + QStringLiteral(": ") + rskontrollen.text() + QStringLiteral(" (")
                          + templateName() + QStringLiteral(") - [ID ") + QString::number(KontrollClosedID) + u']';
    report.setVariable(QStringLiteral("ReportTitel"), title);
    report.setTitle(title);
}

void TKontrollClosedForm::ToolButton_TemplateEditClick()
{
    // Editing needs the designer right and an existing template file; the engine loads the file
    // before the designer opens.
    if (!RequireRight(&TUser::rfrmdsgn) || !templateFilePresent())
        return;
    SetKontrollReportVariables();
    platform::report::ReportEngine& report = DruckenDialog().frReport;
    if (report.loadFromFile(documents::TemplateFilePath(KontrollTemplateDir, templateName())))
        report.design(this);
}

void TKontrollClosedForm::ToolButton_ViewPreviewClick()
{
    if (!templateFilePresent())
        return;
    SetKontrollReportVariables();
    platform::report::ReportEngine& report = DruckenDialog().frReport;
    if (!report.loadFromFile(documents::TemplateFilePath(KontrollTemplateDir, templateName())))
        return;
    // Preparing runs under the busy cursor, released before the preview or the error message
    // appears.
    bool prepared = false;
    {
        inspectionsui::BusyCursor busy;
        prepared = report.prepare();
    }
    if (prepared)
        report.showPreview(this);
    else
        platform::interaction().error(report.prepareError());
}

// Counts every inbox row of the inspection; the query has no condition beyond kontroll_id.
int TKontrollClosedForm::CountOpenInboxReports()
{
    platform::Query q(&connection());
    q.sql() << QStringLiteral("select count(ib.kontroll_id) as NotChecked") << QStringLiteral("from inbox ib")
            << QStringLiteral("where ib.kontroll_id = :SQLID");
    q.setParam(QStringLiteral("SQLID"), KontrollClosedID);
    q.open();
    return q.fieldByName(QStringLiteral("NotChecked")).asInteger();
}

// Reads the inspection's installations in ka.id order with row locks, so it belongs inside a
// write; SaveKontrollBadge uses it during closeWithReport.
void TKontrollClosedForm::OpenBadgeInstallations()
{
    ZQuery.close();
    ZQuery.sql().clear();
    ZQuery.sql() << QStringLiteral("select a.id as aid, ka.id as kaid, a.bezeichnung, a.hu_date, a.hu_lastdate")
                 << QStringLiteral("from anlagen a")
                 << QStringLiteral("join kontrollanlagen ka on (ka.anlage_id = a.id)")
                 << QStringLiteral("join kontrollen k on (k.id = ka.kontroll_id)")
                 << QStringLiteral("where ka.kontroll_id = :kid")
                 << QStringLiteral("order by ka.id")
                 << QStringLiteral("for update");
    ZQuery.setParam(QStringLiteral("kid"), KontrollClosedID);
    ZQuery.open();
}

// Marks the badge on the inspection and moves the due dates on each installation. With old due
// date P and new date D, the kontrollanlagen row gets hu_date P and hu_lastdate D, while the
// anlagen row gets hu_date D and hu_lastdate P.
void TKontrollClosedForm::SaveKontrollBadge(const QDateTime& dueDate)
{
    OpenBadgeInstallations();
    platform::Query kontrolle(&connection());
    kontrolle.sql() << QStringLiteral("update kontrollen set") << QStringLiteral("hu = 1, huneu = :huneu")
                    << QStringLiteral("where id = :kid");
    kontrolle.setParam(QStringLiteral("huneu"), dueDate);
    kontrolle.setParam(QStringLiteral("kid"), KontrollClosedID);
    kontrolle.execSql();

    platform::Query inspected(&connection());
    inspected.sql() << QStringLiteral("update kontrollanlagen set") << QStringLiteral("hu_date = :hu_date")
                    << QStringLiteral(", hu_lastdate = :hu_lastdate") << QStringLiteral("where id = :kaid");
    platform::Query installation(&connection());
    installation.sql() << QStringLiteral("update anlagen set") << QStringLiteral("hu_date = :hu_date, hu_lastdate = :hu_lastdate")
                       << QStringLiteral("where id = :aid");
    // The two update statements are prepared once and re-bound for each locked row.
    for (ZQuery.first(); !ZQuery.eof(); ZQuery.next()) {
        const QVariant previous = dateOrNull(ZQuery.fieldByName(QStringLiteral("hu_date")));
        inspected.setParam(QStringLiteral("hu_date"), previous);
        inspected.setParam(QStringLiteral("hu_lastdate"), dueDate);
        inspected.setParam(QStringLiteral("kaid"), ZQuery.fieldByName(QStringLiteral("kaid")).asInteger());
        inspected.execSql();
        installation.setParam(QStringLiteral("hu_date"), dueDate);
        installation.setParam(QStringLiteral("hu_lastdate"), previous);
        installation.setParam(QStringLiteral("aid"), ZQuery.fieldByName(QStringLiteral("aid")).asInteger());
        installation.execSql();
    }
    ZQuery.close();
    // Refreshes the installations and the master so the report is made from the new dates.
    ZQuery_KontrollAnlagen.refresh();
    reloadKontrolle();
}

// Sets status 2, the editor's remarks and the current time as datum, then reloads the master so
// the report reads the changed row.
void TKontrollClosedForm::CloseKontrolle()
{
    platform::Query close(&connection());
    close.sql() << QStringLiteral("update kontrollen set") << QStringLiteral("status = 2,")
                << QStringLiteral("anmerkung = :anmerkung, plaintext = :plaintext, datum = :DoneDate")
                << QStringLiteral("where id = :kid");
    writeRemarks(close);
    close.setParam(QStringLiteral("DoneDate"), QDateTime::currentDateTime());
    close.setParam(QStringLiteral("kid"), KontrollClosedID);
    close.execSql();
    reloadKontrolle();
}

std::optional<QString> TKontrollClosedForm::CreateKontrollReport()
{
    // The mail folder is emptied and set up again before the PDF is written into it, and the mail
    // is tied to this inspection and its type.
    ClearMailDir();
    InitMailDir();
    CurrentMail.SqlId = KontrollClosedID;
    CurrentMail.SubStatus = ZQuery_Kontrollen.fieldByName(QStringLiteral("typ")).asInteger();
    SetMailContext(MailCodes::Kontrolle);

    SetKontrollReportVariables();
    platform::report::ReportEngine& report = DruckenDialog().frReport;
    if (!report.loadFromFile(documents::TemplateFilePath(KontrollTemplateDir, templateName())))
        return std::nullopt;
    // The file name uses the mail's send time from CurrentMail.
    const QString path = KontrollReportPdfPath(MailDir(), KontrollClosedID, CurrentMail.SendTime);
    report.setTitle(AppConfig.AppName + QStringLiteral(": ") + rskontrolle.text() + QStringLiteral(" (") + templateName()
                    + QStringLiteral(") - [ID ") + QString::number(KontrollClosedID) + u']');
    bool prepared = false;
    {
        inspectionsui::BusyCursor busy;
        prepared = report.prepare();
    }
    if (!prepared) {
        platform::interaction().error(rsreportnotcreated.text() + QStringLiteral(": ") + report.prepareError());
        return std::nullopt;
    }
    // A failed export, or an export that leaves no file, yields no path just as a failed load or
    // prepare does.
    if (!report.exportPdf(path) || !QFile::exists(path))
        return std::nullopt;
    return path;
}

void TKontrollClosedForm::BitBtn1Click()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    // A template that has vanished meanwhile only refreshes the buttons and the message.
    if (!templateFilePresent()) {
        CheckKontrollTemplateFile();
        return;
    }
    const int open = CountOpenInboxReports();
    if (open > 0) {
        platform::interaction().warning(openReportsText(open));
        return;
    }
    std::optional<QDateTime> badge;
    if (isExternal()) {
        if (!CheckBox_HUReady->isChecked()) {
            // Declining to close without a badge turns the badge on and empties month and year, so
            // the user has to choose both.
            if (!platform::interaction().confirm(rsexternekontrolleohneplakettebeenden)) {
                CheckBox_HUReady->setChecked(true);
                ComboBox_HUMonth->setCurrentIndex(-1);
                ComboBox_HUYear->setCurrentIndex(-1);
                CheckBox_HUReadyChange();
                return;
            }
        } else {
            const int month = ComboBox_HUMonth->currentData().toInt();
            const int year = ComboBox_HUYear->currentData().toInt();
            // The empty first item carries no data, so toInt gives 0 and the choice is refused.
            if (month < 1 || year < 1) {
                platform::interaction().warning(rsfehlerdatumplakette);
                return;
            }
            badge = KontrollBadgeDueDate(year, month);
        }
    }
    // The same inbox check is repeated under the lock inside closeWithReport.
    closeWithReport(badge);
}

namespace {

// The report could not be made: nothing of the closing is stored.
struct ReportNotMade {};

}  // namespace

// Badge, due dates, status, remarks and the report PDF are stored together, after the report was
// made from them, or not at all. Only an active inspection is closed: one closed, paused or made
// incomplete meanwhile is left as it is.
void TKontrollClosedForm::closeWithReport(const std::optional<QDateTime>& badge)
{
    std::optional<QString> pdf;
    bool alreadyClosed = false;
    bool stale = false;
    bool stored = false;
    // The closing stores the remarks too: not over remarks changed elsewhere since they were read.
    RecordSnapshot& remarks = m_remarks;
    // The whole body runs in one write; a StaleRecord ends it with stored false and its message,
    // and ReportNotMade as well as any other exception leave nothing stored.
    try {
        stored = RunWrite(connection(), [&] {
            // Clears any path from an earlier run of the body before this run starts.
            pdf.reset();
            platform::Query state(&connection());
            LockKontrolleState(state, KontrollClosedID);
            // A missing row counts as already closed.
            alreadyClosed = state.isEmpty() || state.fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed;
            // Active and of the type (badge or none) the dialog showed, and still complete: a staff
            // member reset or added, or an installation removed, since the status was last decided
            // leaves it open.
            const KontrollCompleteness now = KontrollCompletenessOf(state);
            // Stale when the row is no longer in work, its type no longer matches the shown panel,
            // or it is no longer complete.
            stale = alreadyClosed || state.fieldByName(QStringLiteral("status")).asInteger() != KontrollCodes::InWork
                    || (now.typ == KontrollCodes::External) != isExternal() || !IsKontrolleComplete(now);
            if (alreadyClosed)
                throw StaleRecord(rskontrollealreadyclosed);
            if (stale)
                throw StaleRecord();
            // Damage reports and orders of the inspection as they are now, under its lock.
            // A refusal here leaves the dialog open, as the same checks before the write do.
            if (const int open = CountOpenInboxReports(); open > 0)
                throw StaleRecord(openReportsText(open));
            if (!CheckKontrollDetails(KontrollClosedID))
                throw StaleRecord(rsthedetailtablecontainsentriesfromsystemsthathavenotbeenchecked);
            // Remarks are checked against changes elsewhere only when a snapshot was taken.
            if (!remarks.isEmpty())
                remarks.lockUnchanged();
            if (badge)
                SaveKontrollBadge(*badge);
            // The badge and the closing come first, so the report is made from the dates and
            // status just written.
            CloseKontrolle();
            pdf = CreateKontrollReport();
            if (!pdf)
                throw ReportNotMade{};
            // Stores the PDF within the same write, so the closing and its report are kept
            // together.
            SaveDocumentBlob(DocumentColumn::KontrollenReport, *pdf, KontrollClosedID);
        });
    } catch (const ReportNotMade&) {
        // Nothing was stored: the dialog shows the inspection as it is again.
        OpenKontrollClosedQueries();
        return;
    } catch (...) {
        // Reopened under RunGuarded so an error while reopening does not hide the exception that
        // is passed on.
        RunGuarded([this] { OpenKontrollClosedQueries(); });
        throw;
    }
    RunGuarded([this] { OpenKontrollClosedQueries(); });
    // A refusal because the remarks changed elsewhere keeps the dialog open and shows the stored
    // remarks.
    if (!stored && remarks.refused()) {
        showStoredRemarks();
        m_unsaved.remember();  // what is stored now is what the window holds
        return;
    }
    if (!stored) {
        // A refusal ends the dialog; after an error it stays open for another try.
        if (alreadyClosed)
            done(ResultClosed);
        else if (stale)
            done(ResultCancel);
        return;
    }
    // Mail and printing come after the write; a failure there leaves the closing stored and the
    // dialog still ends.
    RunGuarded([this, &pdf] { mailAndPrint(*pdf); });
    done(ResultClosed);
}

void TKontrollClosedForm::mailAndPrint(const QString& pdfPath)
{
    // The PDF is attached and sent only when mail is due for inspections.
    if (documents::MailDue(MailCodes::Kontrolle)) {
        AddMailAttachment(pdfPath);
        WriteAttachmentList();
        SendMail(MailCodes::Kontrolle);
    }
    // Prints the report as last prepared by CreateKontrollReport, on m_outputPrinter when one is
    // set.
    if (CheckBox_DirectPrint->isChecked()) {
        platform::report::ReportEngine& report = DruckenDialog().frReport;
        if (m_outputPrinter)
            report.print(*m_outputPrinter, QStringLiteral("1"), 1);
        else
            report.print(QStringLiteral("1"), 1);
    }
}

void TKontrollClosedForm::done(int result)
{
    // Every ending, OK, Cancel or Esc through QDialog::reject, runs here: it deletes the exported
    // remarks file and resets the inspection id.
    const QString remarksFile = AnmerkungFilePath(KontrollClosedID);
    if (!AppConfig.UsersDir.isEmpty() && QFile::exists(remarksFile))
        QFile::remove(remarksFile);
    KontrollClosedID = -1;
    QDialog::done(result);
}
