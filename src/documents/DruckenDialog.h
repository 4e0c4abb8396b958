#pragma once

#include "platform/db/Query.h"
#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace platform {
class DataSet;
}

// The report kinds; kind + 10 is the single-record sub-kind, kind + 20 the list.
namespace ReportKinds {
inline constexpr int Inbox = 1000;
inline constexpr int Kontrollen = 1100;
inline constexpr int Mandate = 1400;
inline constexpr int StatusListen = 1500;
inline constexpr int Emptying = 1600;
inline constexpr int SingleRecord = 10;
inline constexpr int List = 20;
}  // namespace ReportKinds

// The data sets a kind's bands show: the master band and detail bands 1 to 3.
struct ReportDataSets {
    platform::DataSet* master = nullptr;
    std::array<platform::DataSet*, 3> details{};
};

// The data sets of the kind: the data module's list queries, or what the kind's module set.
ReportDataSets ReportDataSetsOf(int reportKind);
// The inspection closing puts its own queries in for kind 1100; other kinds may be set the same way.
void SetReportDataSets(int reportKind, const ReportDataSets& sets);
// While it lives the kind shows `sets`; afterwards what served before serves again (what was set,
// or else the data module's lists), so no data set outlives its owner in the list of set ones.
class ReportDataSetsInUse {
public:
    ReportDataSetsInUse(int reportKind, const ReportDataSets& sets);
    ~ReportDataSetsInUse();
    ReportDataSetsInUse(const ReportDataSetsInUse&) = delete;
    ReportDataSetsInUse& operator=(const ReportDataSetsInUse&) = delete;

private:
    int m_kind;
    std::optional<ReportDataSets> m_before;
};
// Clears the report's variables and sets the ones every report gets: ToolName, ToolVersion,
// DBVersion, Standort, UserName and UserAbteilung.
void SetStandardReportVariables(platform::report::ReportEngine& report);
// The key field of a single record of the kind ("ibid", "kid", "mid", "slid"); empty for other kinds.
QString ReportKeyField(int reportKind);

// Set by the opener before the dialog is shown.
extern int DruckenReportKind;
extern int DruckenRecordID;
extern QString DruckenListFilter;
// The template folder, set when the dialog is shown.
extern QString DruckenTemplateDir;

// The print dialog: one record or the whole list of a main list through a template of the site,
// previewed, printed (first page), exported as PDF or opened in the designer. It owns the
// program's one report engine, which the template manager, the mails and the inspection closing
// fill directly.
class TDruckenDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TDruckenDialogForm(QWidget* parent = nullptr);
    ~TDruckenDialogForm() override;

    platform::report::ReportEngine frReport;
    platform::Query ZQuery_Templates;

    QGroupBox* GroupBox1 = nullptr;  // "Druckdaten"
    QComboBox* ComboBox_GroupName = nullptr;
    QComboBox* ComboBox_TemplateFiles = nullptr;
    QLabel* Label1 = nullptr;  // the record or list chosen
    QLabel* Label_TemplateFileNotExist = nullptr;
    QToolButton* SpeedButton_Designer = nullptr;
    QToolButton* SpeedButton_Printer = nullptr;
    QToolButton* SpeedButton_Preview = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_PDF = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    void FormShow();
    void ComboBox_GroupNameChange();
    void ComboBox_TemplateFilesChange();
    void SpeedButton_PreviewClick();
    void SpeedButton_DesignerClick();
    void SpeedButton_PrinterClick();
    void BitBtn_OKClick();
    void BitBtn_PDFClick();

    void SetReportVariables(int reportKind);
    void PrepareTemplate();
    void OpenReportTemplates(int subKind);
    void LoadTemplateFiles();
    void CheckTemplateFile();

    // The chosen template's name and sub-kind; empty and 0 when none is chosen.
    QString TemplateName() const;
    int SubKind() const;
    // Loads the chosen template's file into the engine; false (after the engine's message) when
    // there is none or it cannot be read.
    bool LoadChosenTemplate();

    // A printer of the caller's own (a PDF file printer) that OK prints on in place of the
    // chosen system printer; nullptr returns to the chosen one.
    void setOutputPrinter(QPrinter* printer) { m_outputPrinter = printer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setCaptions();
    void showPrinter(const QString& name);
    bool listEntrySelected() const;
    QString reportTitle() const;
    bool m_filling = false;
    QPrinter* m_outputPrinter = nullptr;
};

extern TDruckenDialogForm* DruckenDialogForm;

// The print dialog of the program (its report engine serves the other windows too), created on first use.
TDruckenDialogForm& DruckenDialog();

namespace documents {

// The opening protocol of the lists' print commands: the given grids stop updating, the dialog
// opens for the kind with the selected record and the list's filter, and afterwards the kind's
// master data set has the opener's filter (and its on/off state) back, stands on the record again
// and the grids update again.
void ShowPrintDialog(int reportKind, int recordId, const QString& listFilter, const QList<QWidget*>& grids = {});

// The printer dialog on the current printer; a confirmed choice becomes the current printer of
// every print path. True when confirmed.
bool ChooseCurrentPrinter(const QString& title);

}  // namespace documents
