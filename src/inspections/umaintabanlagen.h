#pragma once

#include <QObject>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class TKarvex_MainForm;

namespace platform {
class DBGrid;
class DBRichMemo;
class DBText;
class Query;
}  // namespace platform

// The installations page of the main window: the site's installations with their rows, an
// installation's details, matrix and description, the installation dialog, a row's bay range and
// the description as RTF. Takes the page, grids and buttons the main window holds and builds the
// inner pages beside them.
class MainTabAnlagen : public QObject {
    Q_OBJECT
public:
    explicit MainTabAnlagen(TKarvex_MainForm& form);
    ~MainTabAnlagen() override;

    // The main window's controls.
    QWidget* TabSheet_Anlagen = nullptr;
    platform::DBGrid* DBGrid_Anlagen = nullptr;
    platform::DBGrid* DBGrid_AnlagenRows = nullptr;
    QToolBar* ToolBar_EditAnlagen = nullptr;
    QToolButton* ToolButton_AnlagenAdd = nullptr;
    QToolButton* ToolButton_AnlagenDel = nullptr;
    QToolButton* ToolButton_AnlagenEdit = nullptr;
    QToolButton* ToolButton_Anlagen_DeskSave = nullptr;
    QToolButton* ToolButton_Anlagen_DeskOffice = nullptr;
    QToolButton* ToolButton_AnlagenRowSave = nullptr;
    QToolButton* ToolButton_AnlagenRowDel = nullptr;
    QLineEdit* Edit_SearchAnlagenRow = nullptr;
    QLineEdit* Edit_AnlagenRowStart = nullptr;
    QLineEdit* Edit_AnlagenRowEnde = nullptr;

    // The inner pages.
    QTabWidget* PageControl_Anlagen = nullptr;
    QWidget* TabSheet_AnlagenDetails = nullptr;
    QWidget* TabSheet_AnlagenDescription = nullptr;
    QWidget* TabSheet_AnlagenMatrix = nullptr;
    QWidget* TabSheet_AnlagenRows = nullptr;
    platform::DBText* DBText_Bezeichnung = nullptr;
    platform::DBText* DBText_System = nullptr;
    QLabel* Label_Anlagen_HU_MonthYear = nullptr;
    platform::DBText* DBText_IntAudits = nullptr;
    platform::DBText* DBText_ExtAudits = nullptr;
    platform::DBRichMemo* RichMemo2 = nullptr;
    QGroupBox* GroupBox_Konfiguration = nullptr;
    QLabel* Label_BinCountTotal = nullptr;  // BinCountTotal: the sum of the installation's rows' bins
    QLabel* Label_SearchAnlagenRow = nullptr;
    QLabel* Label_AnlagenRowStart = nullptr;
    QLabel* Label_AnlagenRowEnde = nullptr;

    // Routines of the module.
    void SetAnlagenCaptions();
    void OpenAnlagenQueries();
    void SetAnlagenGridColumns();
    void SetAnlagenButtons();
    void RefreshAnlagen();
    // The rows again, and in the same read the current installation's total bins; the
    // installation's own read, and so its description, stays as it was.
    void RefreshAnlagenRows();
    void OpenAnlagenDescriptionOffice(int aid);
    // Both need `rconstre` and store only while the record is there; true when stored.
    bool SaveAnlagenDescription(int aid);
    bool SaveAnlagenRow(int arid);

    // Handlers.
    void TabSheet_AnlagenShow();
    void TabSheet_AnlagenExit();
    void ToolButton_AnlagenAddClick();
    void ToolButton_AnlagenEditClick();
    void DBGrid_AnlagenDblClick();
    void ToolButton_AnlagenRowSaveClick();
    void ToolButton_Anlagen_DeskSaveClick();
    void ToolButton_Anlagen_DeskOfficeClick();
    void RichMemo2Change();
    void Edit_SearchAnlagenRowChange();
    void ZQuery_AnlagenAfterScroll();
    void ZQuery_AnlagenRowsAfterScroll();

private:
    void buildPages();
    QWidget* buildDetails();
    QWidget* buildDescription();
    QWidget* buildMatrix();
    QWidget* buildRows();
    bool installationSelected() const;
    bool rowSelected() const;
    int currentAid() const;
    void enableRowFields(bool enabled);
    void editInstallation(int mode, int id);

    platform::Query& m_anlagen;
    platform::Query& m_rows;
    QList<QLabel*> m_captions;  // the pages' fixed labels, in the order of their texts
    bool m_loadingDescription = false;
};

// The statements of the installations list and of the rows of all its installations, for the
// site bound as :locid.
void SetAnlagenListSql(platform::Query& q);
void SetAnlagenRowsSql(platform::Query& q);

// The installations page of the running program, once the module is registered.
extern MainTabAnlagen* MainTabAnlagenModule;
