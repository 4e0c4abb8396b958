#pragma once

#include "core/RecordSnapshot.h"

#include "platform/db/Query.h"
#include "platform/ui/UnsavedChanges.h"

#include <QDateTime>
#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;

namespace platform {
class DBRichMemo;
}

// The inspection to close; set by the opener, -1 after the dialog has closed.
extern int KontrollClosedID;
// The template folder, set when the dialog is shown.
extern QString KontrollTemplateDir;

// The badge's due date: the last day of the month at 23:59:59 (whole seconds, as the columns keep them).
QDateTime KontrollBadgeDueDate(int year, int month);
// The report's PDF in the mail folder: the program name, "_", "Kontrolle", "[ID.", the id, "]-",
// the send date as "dd.mm.yyyy", "-", the send time as "hh.mm" and ".pdf".
QString KontrollReportPdfPath(const QString& mailDir, int kid, const QDateTime& sendTime);
// True when every order of the inspection concerns an installation listed in some inspection.
bool CheckKontrollDetails(int kid);

// Closing an inspection: remarks, the badge of an external inspection, the report template, and
// OK, which moves the due dates, closes the inspection with its report PDF in one transaction, then
// mails and prints the report. Its four queries are also the data of the inspection reports the
// inspections page prints.
class TKontrollClosedForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultClosed = 1;
    static constexpr int ResultCancel = 3;

    explicit TKontrollClosedForm(QWidget* parent = nullptr);
    ~TKontrollClosedForm() override;

    platform::Query ZQuery_Kontrollen;
    platform::Query ZQuery_KontrollAnlagen;
    platform::Query ZQuery_KontrollUsers;
    platform::Query ZQuery_KontrollDetails;
    platform::Query ZQuery_Templates;
    platform::Query ZQuery;  // the inspection's installations for the badge

    QToolButton* ToolButton_TemplateEdit = nullptr;
    QToolButton* ToolButton_DirectPrint = nullptr;
    QToolButton* ToolButton_ViewPreview = nullptr;
    QToolButton* ToolButton6 = nullptr;  // unused, hidden
    QComboBox* ComboBox_GroupName = nullptr;
    QComboBox* ComboBox_TemplateFiles = nullptr;
    QLabel* Label_TemplateFileNotExist = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // "Anmerkungen"
    platform::DBRichMemo* RichMemo1 = nullptr;
    QToolButton* ToolButton_Office = nullptr;
    QToolButton* ToolButton_SaveAnmerkung = nullptr;
    QToolButton* ToolButton_ClearAnmerkung = nullptr;
    QWidget* Panel_ExternPlakette = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // "externe Kontrolle"
    QCheckBox* CheckBox_HUReady = nullptr;
    QComboBox* ComboBox_HUMonth = nullptr;
    QComboBox* ComboBox_HUYear = nullptr;
    QCheckBox* CheckBox_DirectPrint = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abruch"
    QStatusBar* StatusBar1 = nullptr;

    // Handlers.
    void FormShow();
    void ComboBox_TemplateFilesChange();
    void CheckBox_HUReadyChange();
    void CheckBox_DirectPrintChange();
    void ToolButton_DirectPrintClick();
    void RichMemo1Change();
    void ToolButton_SaveAnmerkungClick();
    void ToolButton_ClearAnmerkungClick();
    void ToolButton_OfficeClick();
    void ToolButton_TemplateEditClick();
    void ToolButton_ViewPreviewClick();
    void BitBtn1Click();

    // Routines of the module.
    void OpenKontrollClosedQueries();
    void OpenKontrollTemplates(int hgroup, int ugroup);
    void LoadKontrollClosedData();
    void CheckKontrollTemplateFile();
    void SetupKontrollClosedButtons();
    void SetKontrollClosedCaptions();
    int CountOpenInboxReports();
    void SaveKontrollBadge(const QDateTime& dueDate);
    void OpenBadgeInstallations();
    void CloseKontrolle();
    // Prepares the report and writes its PDF into the mail folder; the path, or nothing (after a
    // message) when the template cannot be loaded, prepared or exported.
    std::optional<QString> CreateKontrollReport();
    void SetKontrollReportVariables();
    // The four queries with the inspections page's lists: the site, `von` to `bis`, the id search.
    void OpenKontrollenPrintQueries(const QDate& von, const QDate& bis, std::optional<int> searchId);

    // The remarks file handed to the word processor.
    static QString AnmerkungFilePath(int kid);
    // A printer of the caller's own (a PDF file printer) that "Direkt Druck" prints on in place of
    // the chosen system printer; nullptr returns to the chosen one.
    void setOutputPrinter(QPrinter* printer) { m_outputPrinter = printer; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    // The type as the dialog drew its badge panel, not as a read after one of its own commands
    // has it: the closing compares the stored type with it.
    bool isExternal() const;
    QString templateName() const;
    bool templateFilePresent() const;
    void showPrinter();
    void writeRemarks(platform::Query& q);
    void reloadKontrolle();
    // Stores the remarks (or NULL for none) over the remarks as the dialog read them; a refusal
    // shows the remarks as they are now. True when stored.
    bool storeRemarks(bool clear);
    // The editor filled with the stored remarks (while filling); whether there are any.
    bool loadRemarks();
    // The same with the remark buttons, after a refusal.
    void showStoredRemarks();
    // What a write of the remarks compares: the remarks as read.
    static RecordSnapshot shownRemarks();
    void closeWithReport(const std::optional<QDateTime>& badge);
    void mailAndPrint(const QString& pdfPath);

    QPrinter* m_outputPrinter = nullptr;
    bool m_filling = false;
    bool m_shownExternal = false;  // taken when the badge panel is drawn
    RecordSnapshot m_remarks{shownRemarks()};  // the remarks as the editor shows them stored
};

extern TKontrollClosedForm* KontrollClosedForm;

// The dialog of the program (its queries also serve the inspections page's print), created on first use.
TKontrollClosedForm& KontrollClosedDialog();
