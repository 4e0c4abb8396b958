/*
 * Shows an open query result in a modal window and writes it to an .xls file. ShowQueryResult
 * makes the single window on first use, sets DataSource and runs it modally. Afterwards it clears
 * DataSource and the grid's and navigator's links, so the window keeps no result past its show.
 * FormShow, run on each non-spontaneous show, binds the grid and navigator and fills in the count.
 * BitBtn2Click, reached by the button or by F9, asks for a path, removes an existing file after
 * confirmation, writes the records while ExportState holds, and reports what the format cut.
 */
#include "admin/ShowQuery.h"

#include "admin/ShowQuery_resstrings.h"

#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"

#include "platform/db/DataSet.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/QtInteraction.h"
#include "platform/xls/XlsDataSet.h"
#include "platform/xls/XlsWriter.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

using namespace ShowQueryTexts;

// Set by the constructor; the destructor clears it only while it still points to that instance.
// ShowQueryResult tests it to decide whether a window must be made.
TShowQueryForm* ShowQueryForm = nullptr;

std::vector<const platform::ResourceString*> showquery_ResourceStrings()
{
    // Expands each entry of SHOWQUERY_STRINGS through KARVEX_RS_POINTER, so the list follows the
    // macro's entries in their order.
    return {SHOWQUERY_STRINGS(KARVEX_RS_POINTER)};
}

using platform::named;

namespace {

// The name given to the one sheet of the written file.
constexpr const char* SheetName = "Query";

// While a result is written: no display updates, the bar shown, the hourglass; all undone after.
class ExportState {
public:
    // Grid updates stop before the bar is set up. The bar runs from 0 to the record count, the
    // range in which the export callback's values are shown.
    ExportState(TShowQueryForm& form, platform::DataSet& data) : m_form(form), m_data(data)
    {
        m_data.disableControls();
        m_form.ProgressBar1->setRange(0, m_data.recordCount());
        m_form.ProgressBar1->setValue(0);
        m_form.ProgressBar1->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ExportState()
    {
        // Returns the data set to its first record after the export has moved through it, and does
        // so before the controls are enabled again.
        m_data.first();
        m_form.ProgressBar1->hide();
        QApplication::restoreOverrideCursor();
        m_data.enableControls();
    }
    // Copying is removed so that only one object undoes the state; a copy would restore the cursor
    // and re-enable the controls a second time.
    ExportState(const ExportState&) = delete;
    ExportState& operator=(const ExportState&) = delete;

private:
    TShowQueryForm& m_form;
    platform::DataSet& m_data;
};

// What the file could not hold, one line each.
QString cutNotes(const platform::xls::XlsCuts& cuts, int records, int fields)
{
    using platform::xls::XlsWriter;
    // Each kind of cut adds one line, and nothing cut gives an empty string, which the caller
    // tests. The singular text is chosen when exactly one text or one character was affected.
    QStringList notes;
    if (cuts.rowsCut)
        notes << rsrowscut.text().arg(XlsWriter::MaxRows - 1).arg(records);
    if (cuts.columnsCut)
        notes << rscolumnscut.text().arg(XlsWriter::MaxColumns).arg(fields);
    if (cuts.textsCut)
        notes << (cuts.textsCut == 1 ? rstextcut : rstextscut).text().arg(cuts.textsCut).arg(XlsWriter::MaxTextLength);
    if (cuts.charactersReplaced)
        notes << (cuts.charactersReplaced == 1 ? rscharreplaced : rscharsreplaced).text().arg(cuts.charactersReplaced);
    return notes.join(QStringLiteral("\n\r"));
}

// Builds "what: path", a line break, then the reason, and throws it as runtime_error, so it ends
// the lambda run by RunGuarded.
[[noreturn]] void fail(const platform::ResourceString& what, const QString& path, const QString& reason)
{
    throw std::runtime_error((what.text() + QStringLiteral(": ") + path + QStringLiteral("\n\r") + reason).toStdString());
}

}  // namespace

QString ExportFolder()
{
    // Ends with '/', so a name from ProposedExportName can be appended directly.
    return platform::localAppDataFolder() + AppConfig.AppName + QStringLiteral("/export/");
}

QString ProposedExportName(const QString& extension)
{
    // The time is taken to the second, so two exports within one second propose the same name.
    return QStringLiteral("query_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss"))
        + extension;
}

TShowQueryForm::TShowQueryForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShowQueryForm"));
    // Registers itself as the single window; ShowQueryResult tests this pointer, not the owner,
    // before making one.
    ShowQueryForm = this;
    // CustomizeWindowHint turns off the default decorations, so only the title bar, close button
    // and maximize button listed here appear.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    SetHelpKeyword(this, QStringLiteral("html/ShowQuery.html"));

    auto* column = new QVBoxLayout(this);
    DBNavigator1 = named(new platform::DBNavigator(this), "DBNavigator1");
    DBNavigator1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(DBNavigator1);
    DBGrid1 = named(new platform::DBGrid(this), "DBGrid1");
    // The filter lets F9 reach the window even though the grid takes key presses first.
    DBGrid1->installEventFilter(this);
    column->addWidget(DBGrid1, 1);

    auto* buttons = new QHBoxLayout();
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->hide();
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch(0);
    BitBtn2 = named(new QPushButton(this), "BitBtn2");
    BitBtn2->setIcon(platform::standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn2->setToolTip(QStringLiteral("F9"));
    BitBtn1 = named(new QPushButton(this), "BitBtn1");
    BitBtn1->setIcon(platform::standardIcon(QStyle::SP_DialogCloseButton));
    // With autoDefault off on both buttons, QDialog's Enter handling presses neither Export nor
    // Close.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    column->addLayout(buttons);

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel_Count = named(new QLabel(StatusBar1), "StatusPanel_Count");
    StatusPanel_Count->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(StatusPanel_Count, 1);
    column->addWidget(StatusBar1);
    resize(900, 600);

    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Close rejects the dialog; ShowQueryResult does not look at the result of the modal run.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

TShowQueryForm::~TShowQueryForm()
{
    if (ShowQueryForm == this)
        ShowQueryForm = nullptr;
}

void TShowQueryForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only shows that the program causes run FormShow. A spontaneous show from the window system
    // keeps the current bindings and texts.
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TShowQueryForm::FormShow()
{
    setWindowTitle(rsfshowquery);
    BitBtn2->setText(rsexport);
    BitBtn1->setText(rsclose);
    ProgressBar1->hide();
    DBGrid1->setDataSet(DataSource);
    DBNavigator1->setDataSet(DataSource);
    // An absent or inactive data set counts as zero, which shows the "keine Datensätze gefunden"
    // text and disables export.
    const int count = DataSource && DataSource->active() ? DataSource->recordCount() : 0;
    if (count > 0)
        StatusPanel_Count->setText(QStringLiteral("   ") + platform::countText(count, rsquerycountone, rsquerycountdesccript));
    else
        StatusPanel_Count->setText(QStringLiteral("   ") + rsnot.text() + u' ' + rsquerycountdesccript.text() + u' '
                                   + rsfound.text());
    BitBtn2->setEnabled(count > 0);
}

// F9 exports from anywhere in the window, as the button would.
void TShowQueryForm::keyPressEvent(QKeyEvent* event)
{
    // F9 is taken here even while Export is disabled, so it never reaches QDialog's default
    // handling.
    if (event->key() == Qt::Key_F9) {
        if (BitBtn2->isEnabled())
            BitBtn2Click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TShowQueryForm::eventFilter(QObject* watched, QEvent* event)
{
    // The grid takes its keys itself; F9 still belongs to the window.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F9) {
        // Forwarded to keyPressEvent and consumed, so the grid does not act on F9 as well.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TShowQueryForm::BitBtn2Click()
{
    // Without an open data set there is nothing to export; this check lies outside RunGuarded, so
    // it shows no message.
    if (!DataSource || !DataSource->active())
        return;
    RunGuarded([this] {
        const QString folder = ExportFolder();
        // The folder is made before the file dialog so that the dialog can start in it.
        platform::forceDirectories(folder);
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogKind::Save;
        request.title = rsexport;
        request.startFolder = folder;
        request.filter = rsxlsfilefilter;
        request.defaultExtension = QStringLiteral("xls");
        request.proposedName = ProposedExportName(QStringLiteral(".xls"));
        request.confirmOverwrite = false; // asked below, in the program's words
        platform::Interaction& ui = platform::interaction();
        const platform::FileDialogResult chosen = ui.fileDialog(request);
        if (!chosen.accepted)
            return;
        // The extension is applied before the existence check, so the check and the save use the
        // same path.
        const QString path = platform::withDefaultExtension(chosen.path, QStringLiteral("xls"));
        if (platform::fileExists(path)) {
            // Declining ends the export without writing. A failed removal stops it with the
            // system's reason for that file.
            if (!ui.confirm(path + u' ' + rsalreadyexists.text() + QStringLiteral("\n\r") + rsdeletefile.text() + u'?'))
                return;
            QFile existing(path);
            if (!existing.remove())
                fail(rsfilenotdeleted, path, existing.errorString());
        }

        platform::DataSet& data = *DataSource;
        platform::xls::XlsWriter sheet{QLatin1String(SheetName)};
        {
            const ExportState busy(*this, data);
            platform::xls::writeDataSet(sheet, data, [this](int n) { ProgressBar1->setValue(n); });
        }
        QString error;
        if (!sheet.save(path, &error))
            fail(rsfilenotwritten, path, error);
        QString message = rsexport.text() + u' ' + rsto.text() + u' ' + path + u' ' + rssuccessful.text();
        // The totals the notes quote: for example rowsCut with 100000 records reports MaxRows - 1
        // of 100000 exported.
        if (const QString notes = cutNotes(sheet.cuts(), data.recordCount(), data.fieldCount()); !notes.isEmpty())
            message += QStringLiteral("\n\r") + notes;
        ui.information(message);
    });
}

void ShowQueryResult(platform::DataSet& result, QWidget* owner)
{
    // Made once, with the owner of the first call, and reused for later calls whatever owner they
    // pass.
    if (!ShowQueryForm)
        new TShowQueryForm(owner);
    ShowQueryForm->DataSource = &result;
    platform::interaction().execDialog(*ShowQueryForm);
    // Unbinding after the modal run leaves no pointer to result in the window, grid or navigator
    // once this returns.
    ShowQueryForm->DataSource = nullptr;
    ShowQueryForm->DBGrid1->setDataSet(nullptr);
    ShowQueryForm->DBNavigator1->setDataSet(nullptr);
}
