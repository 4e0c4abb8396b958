#pragma once

#include "platform/db/BufTable.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QAction;

namespace platform {
class DBGrid;
class DBRichMemo;
}

// The quick-start help reader: lists the RTF documents under "help/" by folder, shows the chosen
// one read-only with two zoom steps; administrators hand a document to the desktop's editor and
// archive all help documents. A window of its own beside the main window, not modal.
class TSEH_RTFReaderForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int GridId = 900;

    explicit TSEH_RTFReaderForm(QWidget* parent = nullptr);
    ~TSEH_RTFReaderForm() override;

    QToolBar* ToolBar1 = nullptr;  // the reader's tool bar
    QToolButton* ToolButton_Office = nullptr;
    QToolButton* ToolButton_Zip = nullptr;
    QToolButton* ToolButton_Zoom = nullptr;
    QMenu* PopupMenu_Zoom = nullptr;
    QAction* mnu_zoom_1 = nullptr;  // "Zoom aus"
    QAction* mnu_zoom_2 = nullptr;  // "Zoom ein"
    QComboBox* ComboBox_DirList = nullptr;  // empty first entry: the documents directly in "help/"
    QSplitter* Splitter1 = nullptr;  // between the file list and the opened file
    QWidget* Panel3 = nullptr;  // holds the file list
    QGroupBox* GroupBox1 = nullptr;  // "Dateiliste"
    platform::DBGrid* DBGrid_FileList = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // "geöffnete Datei"
    platform::DBRichMemo* RichMemo = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Schließen"

    // The file list: ID (position in the search, from 1), SUB (the file's folder name, "../" for a
    // file directly in "help/"), DIRECTORY (its folder, ending with "/"), DOCFILE (name without
    // folder and extension); kept in order of DOCFILE.
    platform::BufTable BufDataSet;

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    bool FormCloseQuery();
    void ComboBox_DirListChange();
    bool BufDataSetFilterRecord(const platform::BufRecord& record) const;
    void BufDataSetAfterScroll();
    void DBGrid_FileListDblClick();
    void ToolButton_OfficeClick();
    void ToolButton_ZipClick();
    void ToolButton_ZoomClick();
    void mnu_zoom_1Click();
    void mnu_zoom_2Click();

    void LoadRtfFile(const QString& fileName);
    void LoadHelpFileState();
    // True when an archive was written (there was at least one document).
    bool ZipHelpFiles();
    void SaveRTFReaderSettings();

    // The current document's file ("" when the list is empty).
    QString CurrentDocumentFile() const;
    int FileListWidth() const;
    void SetFileListWidth(int width);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setCaptions();
    void rebuildFileList();
    void showCurrentDocument();
    // The folder entry of the current language's documents, 0 for German or a language without one.
    int LanguageFolderEntry() const;
    bool hasRecords() const { return BufDataSet.active() && !BufDataSet.isEmpty(); }
};

extern TSEH_RTFReaderForm* SEH_RTFReaderForm;

// The reader of the program (a window of its own, owned by the main window), created on first use.
TSEH_RTFReaderForm& SEH_RTFReaderWindow();

// Remembered while the program runs: the chosen folder entry and document (0 at start).
extern int SEHReaderDirIndex;
extern int SEHReaderDocID;
// "inc/uhs.bds" of the program's folder under the local application-data folder.
extern QString SEHReaderStateFile;

// Stores the current user's settings row of a grid (grid id, idx, src, srt, srto, flt): the
// shared grid-settings routine, installed by the session module. Unset, the reader stores nothing.
extern std::function<void(int, int, int, int, int, int)> SEHReaderSaveUserSet;

// The menu item "Schnell Einstieg": shows the reader without waiting and brings it to the front.
void ShowQuickStartReader();

// The folder the documents are listed from: "help/" of the program folder.
QString QuickStartHelpFolder();
