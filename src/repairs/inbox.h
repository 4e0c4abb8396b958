#pragma once

#include "core/RecordSnapshot.h"

#include "platform/db/Query.h"
#include "platform/ui/UnsavedChanges.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace platform {
class DBRichMemo;
struct ResourceString;
}

// The opening protocol of the damage report dialog.
extern int InboxEditID;    // report to edit; -1 for a new one
extern int InboxResultID;  // report inserted by this run of the dialog; 0 when none
extern int InboxOrderID;   // order created by verification; 0 otherwise

// Positions compared bin by bin (the matrix rules that make them are core/AnlagenMatrix.h).
namespace InboxPositions {
// The bins of a position text ("A10 A11"): its blank-separated tokens.
QStringList BinsOf(const QString& position);
// Whether every bin of the position is a bin of the container, bin by bin ("A1" is not "A10").
bool ContainsBins(const QString& container, const QString& position);
}  // namespace InboxPositions

// The damage report dialog: a new report or an existing one, its position over the rack's
// matrix, the part, risk and clearing, ticket, description and picture; verification for users
// who may verify.
class TInBoxForm : public QDialog {
    Q_OBJECT
public:
    // Escape, "Abbruch" and the window's close button: leaves after asking when edits are unsaved.
    void reject() override;
    static constexpr int ResultSaved = 1;
    static constexpr int ResultStorno = 2;
    static constexpr int ResultCancel = 3;
    static constexpr qint64 MaxPictureBytes = 20 * 1024 * 1024;
    static constexpr int MaxPositionLength = 1024;  // the position column's size
    static constexpr int MaxPartTextLength = 255;   // partbezeichnung
    static constexpr int MaxTicketLength = 100;     // ticket
    static constexpr int MatrixNameLength = 6;      // characters the row, bay and level boxes show

    explicit TInBoxForm(QWidget* parent = nullptr);
    ~TInBoxForm() override;

    // Position.
    QComboBox* ComboBox_Anlage = nullptr;
    QComboBox* ComboBox_Rows = nullptr;
    QComboBox* ComboBox_Bays = nullptr;
    QComboBox* ComboBox_Level = nullptr;
    QListWidget* ListBox_Bins = nullptr;
    QToolButton* SpeedButton3 = nullptr;  // "Auswahl übernehmen"
    QToolButton* SpeedButton4 = nullptr;  // "Auswahl entfernen"
    QToolButton* SpeedButton1 = nullptr;  // "zurück setzen"
    QLabel* Label_PanelPosition = nullptr;
    QLabel* Panel_Position = nullptr;
    QLabel* Label_ListBox1 = nullptr;
    QListWidget* ListBox1 = nullptr;      // additional bin groups
    QLabel* Label_Position = nullptr;
    QLabel* Label_BinCount = nullptr;
    // Part.
    QGroupBox* GroupBox_Bauteil = nullptr;
    QLabel* Label_BTGroup = nullptr;
    QLabel* Label_Bauteil = nullptr;
    QLabel* Label_BauteilNotiz = nullptr;
    QLineEdit* Edit_Bauteil = nullptr;
    QLineEdit* Edit_BauteilNotiz = nullptr;
    QComboBox* ComboBox_BTGroup = nullptr;
    QToolButton* ToolButton_AddPart = nullptr;
    // Ticket.
    QLabel* Label_Ticket = nullptr;
    QLineEdit* Edit_Ticket = nullptr;
    // Verification.
    QGroupBox* GroupBox_Verify = nullptr;
    QLabel* Label_Validet = nullptr;
    QComboBox* ComboBox_Validet = nullptr;
    QLabel* Label_Risiko = nullptr;
    QComboBox* ComboBox_Risiko = nullptr;
    QLabel* Label_Empty = nullptr;
    QComboBox* ComboBox_Empty = nullptr;
    QLabel* Panel_Risiko = nullptr;
    QLabel* Label_Kontrolle = nullptr;
    // Bottom pages: description and picture.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet_Info = nullptr;
    QWidget* TabSheet_Bild = nullptr;
    QGroupBox* GroupBox_Beschreibung = nullptr;
    platform::DBRichMemo* RichMemo1 = nullptr;
    QToolButton* ToolButton_Office = nullptr;
    QToolButton* ToolButton_AddPicture = nullptr;
    QToolButton* ToolButton_Storno = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Panel_ImagePfad = nullptr;
    QLabel* StatusPanel0 = nullptr;  // creation
    QLabel* StatusPanel1 = nullptr;  // last change
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"

    // The report as loaded when the dialog opened (no row for a new report).
    platform::Query ZQuery_Report;

    void FormShow();
    void LoadInboxReport();
    void ComboBox_AnlageChange();
    void ComboBox_RowsChange();
    void ComboBox_BaysChange();
    void ListBox_BinsDblClick();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton1Click();
    void ToolButton_AddPartClick();
    void Edit_BauteilChange();
    void ComboBox_RisikoChange();
    void ToolButton_OfficeClick();
    void ToolButton_AddPictureClick();
    void Image1DblClick();
    void Label_TicketClick();
    void Edit_TicketChange();
    void Edit_TicketExit();
    void ToolButton_StornoClick();
    void BitBtn1Click();

    // The reported state the dialog keeps.
    int PartId() const { return m_partId; }
    int BinCount() const { return m_binCount; }
    bool PictureShown() const { return m_pictureShown; }
    const QString& PictureFile() const { return m_pictureFile; }
    QString DescriptionFile() const;
    // The ticket's address, or empty when there is no ticket address or no ticket.
    QString TicketAddress() const;

    // Storing and verifying.
    int InsertInboxReport();
    void UpdateInboxReport();
    bool MandateExists();
    void InsertMandate(int listCode);
    void UpdateReportPicture(const QString& table, int recordId, const QByteArray& picture);
    void DeleteInboxReport();
    // The id of the report this run of the dialog stored: the edited one, else the one inserted.
    int storedReportId() const { return InboxEditID > 0 ? InboxEditID : InboxResultID; }
    // The stored report's row deleted (inside the caller's transaction).
    void deleteStoredReport();
    // Report ids start at 1 again once the whole table is empty (outside any transaction: the
    // statement commits by itself).
    void ResetInboxAutoIncrement();
    void SetInboxStatus();
    // Mails the report (mail code 1000) with the sub-state: 0 new, 1 edited, 3 cancelled,
    // 4 cancellation undone, 5 marked for later. The list is filtered to the report meanwhile.
    void SendInboxMail(int subStatus);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void setCaptions();
    void resetState();
    void fillChoices();
    void updateBinCountLabel();
    void setPosition(const QString& position);
    void selectByText(QComboBox* box, const QString& text);
    void selectPart(int partId, bool selectGroup);
    bool mayVerify() const;
    bool seesVerification() const;
    bool hasStoredReport() const;
    // A question about the stored report, its %1 the report's id and %2 its place as shown.
    QString askedOfReport(const platform::ResourceString& question) const;
    void refuse(const QString& message, QWidget* focus);
    bool verify();
    bool reportStillStored();
    // The user may change the stored report as read: a reviewer, or the author of his own new,
    // uncancelled report.
    bool mayChangeReport(int author, int status, int delFlag) const;
    // Inside RunWrite: the stored report locked, the columns of `read` as the dialog read them and
    // still one the user may change; StaleRecord when it is gone or was changed meanwhile.
    void lockStoredReport(RecordSnapshot& read);
    // After a refusal of lockStoredReport: a report changed meanwhile is shown as it is now, for the
    // edit to be made again; one that is gone or no longer the user's to change closes the dialog.
    void answerStaleReport(const RecordSnapshot& read);
    // The list re-read and the dialog closed.
    void closeOnStaleReport();
    bool checkPicture(const QString& path, QByteArray* bytes);
    void readMatrix(int installationId);
    QByteArray descriptionRtf() const;
    void bindReportValues(platform::Query& q) const;
    QString levelLetter() const;
    QString binsText() const;
    void showPicture(const QByteArray& bytes);
    void clearPicture();
    void deleteDescriptionFile();

    int m_partId = -1;
    int m_binCount = 0;
    bool m_pictureShown = false;
    QString m_pictureFile;
    QByteArray m_pictureBytes;  // of the chosen file, read and checked when it was chosen
    QString m_descriptionFile;
    bool m_loading = false;
    platform::UnsavedChanges m_unsaved;  // the report as loaded
    struct RowBays {
        int firstBay = 0;
        int lastBay = 0;
    };
    QList<RowBays> m_rows;  // per entry of the row list
    // The stored report as read: what a save writes, and the cancel mark the cancel toggles.
    RecordSnapshot m_read{QStringLiteral("inbox"),
                          {QStringLiteral("anlage_id"), QStringLiteral("row_id"), QStringLiteral("group_id"),
                           QStringLiteral("bay_index"), QStringLiteral("position"), QStringLiteral("level"),
                           QStringLiteral("bins"), QStringLiteral("bincount"), QStringLiteral("bauteil_id"),
                           QStringLiteral("partbezeichnung"), QStringLiteral("ticket"), QStringLiteral("risiko"),
                           QStringLiteral("emptying"), QStringLiteral("beschreibung"), QStringLiteral("picture")}};
    RecordSnapshot m_readCancel{QStringLiteral("inbox"), {QStringLiteral("del_flag")}};
    // What a verification decides on besides: the cancel mark and state the dialog showed, and the
    // inspection the order takes over.
    RecordSnapshot m_readVerify{QStringLiteral("inbox"),
                                m_read.columns()
                                    + QStringList{QStringLiteral("status"), QStringLiteral("del_flag"),
                                                  QStringLiteral("kontroll_id")}};
    int m_gapBay = 0;
    int m_incBay = 0;
    int m_bins = 0;
    int m_highLevel = 0;
};

extern TInBoxForm* InBoxForm;

// The dialog of the program, created on first use.
TInBoxForm& InBoxDialog();
