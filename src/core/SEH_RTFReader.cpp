/*
 * Builds and runs the quick-start help reader. It is a window whose left grid lists the RTF
 * documents found under the help folder, filtered by the folder chosen in the combo box, and whose
 * right pane shows the current document read-only. Each activation rebuilds the in-memory table
 * BufDataSet from disk and restores the folder and document remembered in the globals at the last
 * deactivation; the table's scroll hook then loads the current document into the rich memo. The
 * file-list width is read from the user's grid settings when the window is shown, and written back
 * through SEHReaderSaveUserSet when it closes. Administrators may also open the current document
 * in the desktop's editor, or zip all help documents into a backup folder.
 */
#include "core/SEH_RTFReader.h"

#include "core/DialogOnDemand.h"
#include "core/Karvex_MainData.h"
#include "core/SEH_RTFReader_resstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/files/Zip.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SEH_RTFReaderTexts;

// The one reader window: the constructor sets it, and the destructor clears it only while it still
// points at that window; SEH_RTFReaderWindow hands it to OnFirstUse.
TSEH_RTFReaderForm* SEH_RTFReaderForm = nullptr;
// Combo entry and record ID saved by FormDeactivate and restored by rebuildFileList on the next
// activation; as globals they survive the window itself.
int SEHReaderDirIndex = 0;
int SEHReaderDocID = 0;
// Empty until FormShow sets it; while empty, LoadHelpFileState does nothing and rebuildFileList
// writes no file.
QString SEHReaderStateFile;
// Left unset, SaveRTFReaderSettings stores nothing.
std::function<void(int, int, int, int, int, int)> SEHReaderSaveUserSet;

// Pointers to each text of the module's list, in list order, for the translation checks.
std::vector<const platform::ResourceString*> seh_rtfreader_ResourceStrings()
{
    return {SEH_RTFREADER_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

using platform::named;

// SUB of a document directly in the help folder; no folder can carry this name.
const QString TopFolderMark = QStringLiteral("../");
// The same mask selects the documents for the list and for the archive.
constexpr const char* DocumentMask = "*.rtf";
// Sizes of the table's string fields: SUB and DOCFILE hold names of up to 259 characters,
// DIRECTORY paths of up to 4096.
constexpr int NameLength = 259;
constexpr int PathLength = 4096;
// Starting width of the file list in pixels, set in FormCreate before FormShow looks for a stored
// width.
constexpr int DefaultListWidth = 220;
// The language of the documents directly in "help/"; other languages have a folder named by code.
constexpr const char* SourceLanguage = "de";

// Shows the wait cursor for its lifetime, so every return from BufDataSetAfterScroll restores it;
// copying is deleted because each copy's destructor would restore the cursor once more.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

QString QuickStartHelpFolder()
{
    return platform::programFolder() + QStringLiteral("help/");
}

// Builds the widgets, then the table's four fields and hooks, then connects the controls;
// FormCreate runs last because it needs the grid and splitter in place.
TSEH_RTFReaderForm::TSEH_RTFReaderForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SEH_RTFReaderForm"));
    SEH_RTFReaderForm = this;
    BufDataSet.setName(QStringLiteral("BufDataSet"));

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    ToolButton_Office = named(new QToolButton(ToolBar1), "ToolButton_Office");
    ToolButton_Office->setIcon(platform::standardIcon(QStyle::SP_FileDialogDetailedView));
    ToolBar1->addWidget(ToolButton_Office);
    ToolButton_Zip = named(new QToolButton(ToolBar1), "ToolButton_Zip");
    ToolButton_Zip->setIcon(platform::standardIcon(QStyle::SP_DialogSaveButton));
    ToolBar1->addWidget(ToolButton_Zip);
    ToolButton_Zoom = named(new QToolButton(ToolBar1), "ToolButton_Zoom");
    ToolButton_Zoom->setIcon(platform::standardIcon(QStyle::SP_FileDialogContentsView));
    PopupMenu_Zoom = named(new QMenu(this), "PopupMenu_Zoom");
    // The menu texts stay empty here; setCaptions fills every caption on each activation.
    mnu_zoom_1 = PopupMenu_Zoom->addAction(QString());
    mnu_zoom_1->setObjectName(QStringLiteral("mnu_zoom_1"));
    mnu_zoom_2 = PopupMenu_Zoom->addAction(QString());
    mnu_zoom_2->setObjectName(QStringLiteral("mnu_zoom_2"));
    ToolButton_Zoom->setMenu(PopupMenu_Zoom);
    // In this mode a click on the button's body emits clicked, which ToolButton_ZoomClick answers
    // by popping up the same menu; the arrow opens the menu directly.
    ToolButton_Zoom->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addWidget(ToolButton_Zoom);
    top->addWidget(ToolBar1);
    ComboBox_DirList = named(new QComboBox(this), "ComboBox_DirList");
    ComboBox_DirList->setEditable(false);
    ComboBox_DirList->setMinimumWidth(200);
    platform::fitToContents(ComboBox_DirList);
    top->addWidget(ComboBox_DirList);
    top->addStretch(1);
    column->addLayout(top);

    Splitter1 = named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    Panel3 = named(new QWidget(Splitter1), "Panel3");
    auto* left = new QVBoxLayout(Panel3);
    left->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = named(new QGroupBox(Panel3), "GroupBox1");
    auto* list = new QVBoxLayout(GroupBox1);
    DBGrid_FileList = named(new platform::DBGrid(GroupBox1), "DBGrid_FileList");
    DBGrid_FileList->setRowSelect(true);
    DBGrid_FileList->horizontalHeader()->hide();
    DBGrid_FileList->horizontalHeader()->setStretchLastSection(true);
    DBGrid_FileList->verticalHeader()->hide();
    list->addWidget(DBGrid_FileList);
    left->addWidget(GroupBox1);
    GroupBox2 = named(new QGroupBox(Splitter1), "GroupBox2");
    auto* viewer = new QVBoxLayout(GroupBox2);
    RichMemo = named(new platform::DBRichMemo(GroupBox2), "RichMemo");
    RichMemo->setReadOnly(true);
    viewer->addWidget(RichMemo);
    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(GroupBox2);
    // Only the viewer pane takes extra width when the window is resized; the list keeps the width
    // it was given.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Neither pane can be collapsed by dragging the handle.
    Splitter1->setChildrenCollapsible(false);
    column->addWidget(Splitter1, 1);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    BitBtn1 = named(new QPushButton(this), "BitBtn1");
    BitBtn1->setIcon(platform::standardIcon(QStyle::SP_DialogCloseButton));
    bottom->addWidget(BitBtn1);
    column->addLayout(bottom);
    resize(900, 600);

    // ID is the key, the value the paint hook colours by and the one FormDeactivate remembers.
    BufDataSet.addField(QStringLiteral("ID"), platform::FieldType::Integer);
    BufDataSet.addField(QStringLiteral("SUB"), platform::FieldType::String, NameLength);
    BufDataSet.addField(QStringLiteral("DIRECTORY"), platform::FieldType::String, PathLength);
    BufDataSet.addField(QStringLiteral("DOCFILE"), platform::FieldType::String, NameLength);
    BufDataSet.setKeyField(QStringLiteral("ID"));
    // The filter reads the combo box, so rebuildFileList switches it off while it fills the table
    // and installs it again afterwards.
    BufDataSet.setRecordFilter([this](const platform::BufRecord& r) { return BufDataSetFilterRecord(r); });
    // Every move of the current record loads that document into the viewer.
    BufDataSet.setAfterScroll([this](platform::DataSet&) { BufDataSetAfterScroll(); });
    DBGrid_FileList->setDataSet(&BufDataSet);
    // One column only: the document's name without folder and extension.
    DBGrid_FileList->setColumns({{QStringLiteral("DOCFILE"), {}, 0}});
    // Rows take their colour by the document's ID, so a document keeps it in every folder.
    DBGrid_FileList->setPaintHook([this](platform::CellPaint& cell) {
        if (!BufDataSet.active())
            return;
        const platform::GridColors colors = platform::DBGrid::shownColors(DBGrid_FileList->colors(), DBGrid_FileList->palette());
        if (cell.selected)
            return;  // the selection colour, as the grid paints it
        // Example: ID 3 gives row1 and ID 4 gives row2; since the rows are sorted by name and
        // filtered, neighbouring rows may share a colour.
        cell.background = cell.value(QStringLiteral("ID")).toInt() % 2 ? colors.row1 : colors.row2;
    });

    // activated is emitted only for the user's choice and not for setCurrentIndex, so
    // rebuildFileList reapplies the filter itself.
    connect(ComboBox_DirList, &QComboBox::activated, this, [this] { ComboBox_DirListChange(); });
    connect(DBGrid_FileList, &platform::DBGrid::dblClick, this, [this] { DBGrid_FileListDblClick(); });
    connect(ToolButton_Office, &QToolButton::clicked, this, [this] { ToolButton_OfficeClick(); });
    connect(ToolButton_Zip, &QToolButton::clicked, this, [this] { ToolButton_ZipClick(); });
    connect(ToolButton_Zoom, &QToolButton::clicked, this, [this] { ToolButton_ZoomClick(); });
    connect(mnu_zoom_1, &QAction::triggered, this, [this] { mnu_zoom_1Click(); });
    connect(mnu_zoom_2, &QAction::triggered, this, [this] { mnu_zoom_2Click(); });
    // Closing goes through closeEvent, which saves the list width.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
    FormCreate();
}

TSEH_RTFReaderForm::~TSEH_RTFReaderForm()
{
    if (SEH_RTFReaderForm == this)
        SEH_RTFReaderForm = nullptr;
}

TSEH_RTFReaderForm& SEH_RTFReaderWindow()
{
    return OnFirstUse(SEH_RTFReaderForm);
}

// GridId also keys the stored list width in FormShow and SaveRTFReaderSettings; the default width
// here holds until a stored width is found.
void TSEH_RTFReaderForm::FormCreate()
{
    DBGrid_FileList->setGridId(GridId);
    SetHelpKeyword(this, QStringLiteral("html/Schnelleinstieg.html"));
    SetFileListWidth(DefaultListWidth);
}

void TSEH_RTFReaderForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs after the base class has handled the event.
    RunGuarded([this] { FormShow(); });
}

// Activation rebuilds the list and reopens the remembered document; deactivation records the combo
// entry and the current document, so switching away and back keeps the reader's place.
void TSEH_RTFReaderForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        RunGuarded([this] { FormActivate(); });
    else
        FormDeactivate();
}

void TSEH_RTFReaderForm::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery always returns true, so the close is always accepted once the settings were
    // saved.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TSEH_RTFReaderForm::keyPressEvent(QKeyEvent* event)
{
    // Escape closes through close(), so closeEvent saves the width just as for the close button;
    // other keys go to the base class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

int TSEH_RTFReaderForm::FileListWidth() const
{
    // While the panel is hidden, the splitter's first size is used instead; value(0, ...) falls
    // back to the panel width when the splitter reports no sizes.
    return Panel3->isVisible() ? Panel3->width() : Splitter1->sizes().value(0, Panel3->width());
}

void TSEH_RTFReaderForm::SetFileListWidth(int width)
{
    // A width of zero or less, as when no setting was stored, leaves the splitter as it is.
    if (width <= 0)
        return;
    // Activating the layout first brings the splitter's width up to date, so the split is computed
    // against its real size.
    if (QLayout* l = layout())
        l->activate();
    const int total = Splitter1->width() - Splitter1->handleWidth();
    // Example: a splitter 900 wide with a 5-pixel handle and width 220 gets sizes 220 and 675; the
    // second pane never goes below 1.
    Splitter1->setSizes({width, std::max(total - width, 1)});
}

void TSEH_RTFReaderForm::FormShow()
{
    // The viewer's base colour becomes the button colour, so the read-only text sits on the window
    // face.
    RichMemo->setBackgroundRole(QPalette::Button);
    QPalette face = RichMemo->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    RichMemo->setPalette(face);

    if (DataModul && DataModul->ZQuery_UserSets.active()) {
        platform::Query& sets = DataModul->ZQuery_UserSets;
        // The bookmark returns the settings query to its row, whether or not locate finds the
        // grid's row.
        const platform::Bookmark kept = sets.bookmark();
        // The row whose dbg equals GridId keeps the list width in idx, the same value
        // SaveRTFReaderSettings writes.
        if (sets.locate(QStringLiteral("dbg"), GridId))
            SetFileListWidth(sets.fieldByName(QStringLiteral("idx")).asInteger());
        sets.gotoBookmark(kept);
    }

    // The folder is created when missing before the state file's path is stored.
    const QString stateFolder = platform::localAppDataFolder() + AppConfig.AppName + QStringLiteral("/inc");
    platform::forceDirectories(stateFolder);
    HidePath(stateFolder);
    SEHReaderStateFile = stateFolder + QStringLiteral("/uhs.bds");
}

// Called on each activation, so the captions follow the current language.
void TSEH_RTFReaderForm::setCaptions()
{
    setWindowTitle(rsfseh);
    BitBtn1->setText(rsclose);
    GroupBox1->setTitle(rsfilelist);
    GroupBox2->setTitle(rsopenfile);
    ToolButton_Office->setToolTip(rsoffice);
    ToolButton_Zip->setToolTip(rsbackup);
    ToolButton_Zoom->setToolTip(rszoom);
    mnu_zoom_1->setText(rszoomout);
    mnu_zoom_2->setText(rszoomin);
}

// Opens the table from the state file if there is one, else empty, then drops the filter, deletes
// every row and writes the emptied table back; rebuildFileList refills it and saves it again.
void TSEH_RTFReaderForm::LoadHelpFileState()
{
    if (SEHReaderStateFile.isEmpty())
        return;
    if (platform::fileExists(SEHReaderStateFile))
        BufDataSet.loadFromFile(SEHReaderStateFile);
    else
        BufDataSet.open();
    BufDataSet.setRecordFilter({});
    BufDataSet.applyRecordFilter();
    BufDataSet.emptyTable();
    BufDataSet.saveToFile(SEHReaderStateFile);
}

// The table's controls stay disabled while it is rebuilt; the guard's destructor re-enables them
// on every exit from the block, exceptions included, and only then does BufDataSetAfterScroll show
// the current record.
void TSEH_RTFReaderForm::FormActivate()
{
    setCaptions();
    {
        BufDataSet.disableControls();
        struct EnableAgain {
            platform::DataSet& set;
            ~EnableAgain() { set.enableControls(); }
        } enableAgain{BufDataSet};
        rebuildFileList();
    }
    BufDataSetAfterScroll();
}

void TSEH_RTFReaderForm::rebuildFileList()
{

    LoadHelpFileState();
    if (!BufDataSet.active())
        BufDataSet.open();
    // The filter stays off while rows are appended, since it reads the combo box, which is cleared
    // next and refilled only after the loop.
    BufDataSet.setRecordFilter({});
    BufDataSet.applyRecordFilter();
    BufDataSet.emptyTable();
    // Sorting by DOCFILE orders the grid by name, while ID keeps the order of the search.
    BufDataSet.setSortedFields(QStringLiteral("DOCFILE"));

    ComboBox_DirList->clear();
    // Entry 0 is empty and stands for the documents directly in the help folder.
    ComboBox_DirList->addItem(QString());

    const QString helpFolder = QuickStartHelpFolder();
    const QStringList files = platform::findFiles(helpFolder, QLatin1String(DocumentMask), true);
    QStringList folders;
    // Example: help/Start.rtf gets SUB "../" and help/en/Start.rtf gets SUB "en"; each folder name
    // enters the combo box once, in the order it is first met.
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo file(files.at(i));
        const QString directory = platform::includeTrailingPathDelimiter(file.absolutePath());
        // QDir objects are compared, not strings, so a trailing separator on one path does not
        // matter.
        const bool top = QDir(file.absolutePath()) == QDir(helpFolder);
        const QString sub = top ? TopFolderMark : QFileInfo(file.absolutePath()).fileName();
        if (!top && !folders.contains(sub))
            folders << sub;
        // ID is the 1-based position in the search result, so a remembered ID names the same
        // document only while the set of found files stays the same.
        BufDataSet.appendRecord({i + 1, sub, directory, file.completeBaseName()});
    }
    // The table is written before the filter returns, so the file holds every document.
    if (!SEHReaderStateFile.isEmpty())
        BufDataSet.saveToFile(SEHReaderStateFile);
    // The grid is disabled when no document was found.
    DBGrid_FileList->setEnabled(!BufDataSet.isEmpty());

    ComboBox_DirList->addItems(folders);
    ComboBox_DirList->setCurrentIndex(0);
    // The filter comes back only now that the combo box holds its entries; entry 0 is current, so
    // the top-level documents show.
    BufDataSet.setRecordFilter([this](const platform::BufRecord& r) { return BufDataSetFilterRecord(r); });
    BufDataSet.applyRecordFilter();

    // Only a user whose radmin is 1 gets the editor and archive buttons.
    const bool admin = CurrentUser.radmin == 1;
    ToolButton_Office->setEnabled(admin);
    ToolButton_Zip->setEnabled(admin);

    DBGrid_FileList->setFocus();
    // Until a document was remembered, the documents of the current language are shown: its folder
    // ("help/en/") when there is one, else the German documents directly in "help/".
    const bool remembered = SEHReaderDirIndex > 0 || SEHReaderDocID > 0;
    // Example: with nothing remembered and the language "en", chosen is the index of the "en"
    // entry; a remembered index beyond the current entries is ignored, and the top-level documents
    // stay.
    const int chosen = remembered ? SEHReaderDirIndex : LanguageFolderEntry();
    if (chosen > 0 && chosen < ComboBox_DirList->count()) {
        ComboBox_DirList->setCurrentIndex(chosen);
        BufDataSet.applyRecordFilter();
    }
    // A remembered ID moves the current record to that document.
    if (SEHReaderDocID > 0)
        BufDataSet.locate(QStringLiteral("ID"), SEHReaderDocID);
}

int TSEH_RTFReaderForm::LanguageFolderEntry() const
{
    const QString code = UsableLanguageCode(AppConfig.Language);
    // German documents lie directly in help/, so German always gives entry 0.
    if (code == QLatin1String(SourceLanguage))
        return 0;
    // MatchFixedString compares without case, so a folder "EN" also serves "en"; findText returns
    // -1 when there is no such folder, which becomes 0, the top-level documents.
    return std::max(ComboBox_DirList->findText(code, Qt::MatchFixedString), 0);
}

void TSEH_RTFReaderForm::FormDeactivate()
{
    // The -1 of an empty combo box is stored as 0.
    SEHReaderDirIndex = std::max(ComboBox_DirList->currentIndex(), 0);
    // The current record's ID, or 0 when nothing is listed; rebuildFileList treats 0 as nothing
    // remembered.
    SEHReaderDocID = hasRecords() ? BufDataSet.fieldByName(QStringLiteral("ID")).asInteger() : 0;
}

bool TSEH_RTFReaderForm::FormCloseQuery()
{
    RunGuarded([this] { SaveRTFReaderSettings(); });
    return true;
}

void TSEH_RTFReaderForm::SaveRTFReaderSettings()
{
    // The six values are grid id, idx, src, srt, srto and flt; only idx, the list width, carries
    // data here, and FormShow reads it back.
    if (SEHReaderSaveUserSet)
        SEHReaderSaveUserSet(GridId, FileListWidth(), 0, 0, 0, 0);
}

bool TSEH_RTFReaderForm::BufDataSetFilterRecord(const platform::BufRecord& record) const
{
    const int entry = ComboBox_DirList->currentIndex();
    const QString sub = record.asString(QStringLiteral("SUB"));
    // Entry 0, or no entry, keeps only rows whose SUB is "../"; any other entry keeps rows whose
    // SUB equals its text, so "en" keeps the help/en/ documents.
    return entry <= 0 ? sub == TopFolderMark : sub == ComboBox_DirList->itemText(entry);
}

// After the user picks a folder the filter is reapplied, and the folder's first document becomes
// current, which the scroll hook shows.
void TSEH_RTFReaderForm::ComboBox_DirListChange()
{
    BufDataSet.applyRecordFilter();
    BufDataSet.first();
}

QString TSEH_RTFReaderForm::CurrentDocumentFile() const
{
    if (!hasRecords())
        return QString();
    const QString directory = BufDataSet.fieldByName(QStringLiteral("DIRECTORY")).asString();
    const QString name = BufDataSet.fieldByName(QStringLiteral("DOCFILE")).asString() + QStringLiteral(".rtf");
    // The exact name with a lower-case extension is tried first.
    if (platform::fileExists(directory + name))
        return directory + name;
    // Found by a mask that ignores case: "Handbuch.RTF" is the document "Handbuch".
    const QStringList same = platform::listFiles(directory, name);
    // With no match, the built name is returned anyway, and LoadRtfFile then leaves the viewer
    // empty.
    return directory + (same.isEmpty() ? name : same.first());
}

void TSEH_RTFReaderForm::showCurrentDocument()
{
    // Every user sees the document's name; where it lies on disk says nothing to a reader.
    GroupBox2->setTitle(BufDataSet.fieldByName(QStringLiteral("DOCFILE")).asString());
    LoadRtfFile(CurrentDocumentFile());
}

void TSEH_RTFReaderForm::BufDataSetAfterScroll()
{
    BusyCursor busy;
    // With no document, every tool button is disabled, the viewer is emptied and its title goes
    // back to the general caption.
    if (!hasRecords()) {
        ToolButton_Office->setEnabled(false);
        ToolButton_Zip->setEnabled(false);
        ToolButton_Zoom->setEnabled(false);
        GroupBox2->setTitle(rsopenfile);
        RichMemo->clear();
        return;
    }
    ToolButton_Zoom->setEnabled(true);
    ToolButton_Office->setEnabled(CurrentUser.radmin == 1);
    showCurrentDocument();
}

// A double click loads the current document from disk again, for instance after it was changed in
// the desktop's editor.
void TSEH_RTFReaderForm::DBGrid_FileListDblClick()
{
    if (hasRecords())
        showCurrentDocument();
}

// Clearing first means a missing file leaves the viewer empty rather than showing the previous
// document.
void TSEH_RTFReaderForm::LoadRtfFile(const QString& fileName)
{
    RichMemo->clear();
    if (platform::fileExists(fileName))
        RichMemo->loadRtfFile(fileName);
}

void TSEH_RTFReaderForm::ToolButton_ZoomClick()
{
    // Pops the menu up below the button's left corner, in screen coordinates.
    PopupMenu_Zoom->popup(ToolButton_Zoom->mapToGlobal(ToolButton_Zoom->rect().bottomLeft()));
}

// Factor 1 belongs to the zoom-out entry and factor 2 to the zoom-in entry.
void TSEH_RTFReaderForm::mnu_zoom_1Click()
{
    RichMemo->setZoomFactor(1);
}

void TSEH_RTFReaderForm::mnu_zoom_2Click()
{
    RichMemo->setZoomFactor(2);
}

void TSEH_RTFReaderForm::ToolButton_OfficeClick()
{
    // The right is checked again here, not only through the button's enabled state.
    if (CurrentUser.radmin != 1)
        return;
    // The desktop's editor gets the file as it is on disk; the viewer never writes it.
    const QString file = CurrentDocumentFile();
    if (!file.isEmpty() && platform::fileExists(file))
        platform::interaction().openDocumentOrSay(file);
}

void TSEH_RTFReaderForm::ToolButton_ZipClick()
{
    if (CurrentUser.radmin != 1)
        return;
    // The message appears only when an archive holding at least one document was written;
    // ZipHelpFiles has already reported a failure.
    if (ZipHelpFiles())
        platform::interaction().information(rssavedcompressedhelpfiles);
}

bool TSEH_RTFReaderForm::ZipHelpFiles()
{
    // Backups go to inc/.backup under the program folder, one archive per call, named with the
    // current date and time to the second.
    const QString backupFolder = platform::programFolder() + QStringLiteral("inc/.backup");
    platform::forceDirectories(backupFolder);
    const QString archive = backupFolder + QStringLiteral("/helpfiles_")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss"))
                            + QStringLiteral(".zip");
    int count = 0;
    QString error;
    // count receives the number of documents written; error is shown only when writing fails.
    if (!platform::zip::writeFolder(archive, QuickStartHelpFolder(), QLatin1String(DocumentMask), QString(), &count,
                                    &error)) {
        platform::interaction().error(error);
        return false;
    }
    return count > 0;
}

// Activating the window leads through changeEvent to FormActivate, so the list is rebuilt each
// time the reader is brought forward.
void ShowQuickStartReader()
{
    TSEH_RTFReaderForm& reader = SEH_RTFReaderWindow();
    reader.show();
    reader.raise();
    reader.activateWindow();
}
