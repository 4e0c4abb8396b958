#pragma once

#include "core/RecordSnapshot.h"

#include "platform/db/Query.h"
#include "platform/ui/UnsavedChanges.h"

#include <QDialog>
#include <QStringList>
#include <QList>

#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace platform {
class DBGrid;
class DBRichMemo;
}  // namespace platform

// The opening protocol of the repair order dialog.
extern int ReparaturMandateID;       // the order shown
extern int ReparaturPictureChanged;  // 1 after a picture file was loaded in this opening

// The values of the status actions.
namespace MandateAction {
inline constexpr int NoChange = -9;
inline constexpr int ClearAgain = 0;
inline constexpr int ClearingNeeded = 1;
inline constexpr int ClearingDone = 3;
inline constexpr int Repaired = 5;
inline constexpr int Unblock = 6;
inline constexpr int Block = 7;
inline constexpr int MakeRepairOrder = 8;
}  // namespace MandateAction

// The actions an editable order offers by its list, status and clearing, the empty entry first.
QList<int> OfferedMandateActions(int vlist, int status, int emptying);
// Whether the order can only be shown: the user may not work on orders, or it is repaired,
// released or done.
bool MandateReadOnly(bool userMayEdit, int status, int repdone);

// The repair order dialog: an order's description, ticket, picture, risk, clearing and list, one
// status action, and the parts booked on it.
class TReparaturClosedForm : public QDialog {
    Q_OBJECT
public:
    // Escape, "Abbruch" and the window's close button: names the part changes this window already
    // stored (they stay) and asks unsaved edits away first; stays open on No.
    void reject() override;
    static constexpr int ResultSaved = 1;
    static constexpr int ResultCancel = 2;
    static constexpr int ResultClosed = 11;
    static constexpr int PartsGridId = 600;

    explicit TReparaturClosedForm(QWidget* parent = nullptr);
    ~TReparaturClosedForm() override;

    QLabel* Label_Position = nullptr;
    QLabel* Label_Kontrolle = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel[4] = {};
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QGroupBox* GroupBox_Beschreibung = nullptr;
    QGroupBox* GroupBox_Bauteil = nullptr;
    QGroupBox* GroupBox_Bins = nullptr;
    QGroupBox* GroupBox_Status = nullptr;
    platform::DBRichMemo* RichMemo1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLineEdit* Edit_Ticket = nullptr;
    QLabel* Label_Ticket = nullptr;
    QToolButton* ToolButton_Office = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label_ImagePfad = nullptr;
    QToolButton* ToolButton_AddImage = nullptr;
    QToolButton* ToolButton_DelImage = nullptr;
    QLineEdit* Edit_Bauteil = nullptr;
    QLineEdit* Edit_BauteilNotiz = nullptr;
    QLabel* Label_BTGroup = nullptr;
    platform::DBGrid* DBGrid_RepParts = nullptr;
    QToolButton* ToolButton_AddPart = nullptr;
    QToolButton* ToolButton_EditPart = nullptr;
    QToolButton* ToolButton_DelPart = nullptr;
    QLabel* Panel_Risiko = nullptr;
    QLabel* Label_BinCount = nullptr;
    QLabel* Label_Liste = nullptr;
    QLabel* Label_Risiko = nullptr;
    QLabel* Label_Empty = nullptr;
    QLabel* Label_SetStatus = nullptr;
    QComboBox* ComboBox_SetRepListe = nullptr;
    QComboBox* ComboBox_Risiko = nullptr;
    QComboBox* ComboBox_Empty = nullptr;
    QComboBox* ComboBox_SetStatus = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK, "Schließen" when read-only
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"

    platform::Query ZQuery_RepMandat;
    platform::Query ZQuery_PartList;

    bool ReadOnly() const { return m_readOnly; }
    QString DescriptionFile() const;

    void FormShow();
    void ShowMandateData();
    void SetStatusChoices();
    void ComboBox_SetRepListeChange();
    void ComboBox_SetStatusChange();
    void ComboBox_RisikoChange();
    void BitBtn1Click();
    void SaveMandate();
    void SetMandateStatus(int status, int emptying);
    void SetMandateRepaired();
    void SetClearingEntriesDone();
    void RemoveFromOpenClearingLists();
    void Label_TicketClick();
    void Edit_TicketChange();
    void Edit_TicketExit();
    void ToolButton_OfficeClick();
    void ToolButton_AddImageClick();
    void ToolButton_DelImageClick();
    void FormCloseQuery();

    // The booked parts.
    void ZQuery_PartListAfterScroll();
    void ToolButton_AddPartClick();
    void ToolButton_EditPartClick();
    void ToolButton_DelPartClick();
    void DBGrid_RepPartsDblClick();
    bool PartAlreadyBooked(int partId);
    void InsertBookedPart(int partId, int amount);
    void UpdateBookedPartAmount(int rplid, int amount);
    void DeleteBookedPart(int rplid);
    void LoadRepPartsLayout();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    void buildLayout();
    void SetReparaturCaptions();
    void EnableOrderControls();
    void DisableOrderControls();
    void OpenPartList();
    void fillStatusBox(const QList<int>& actions);
    QString actionText(int action) const;
    bool mayEditParts() const;
    // Inside RunWrite: the order locked and still open for changes to its booked parts.
    void lockEditableOrder() const;
    // The action's writes in one transaction, the order locked and still as the dialog read it
    // (or as its save wrote it); refused, the dialog answers as a refused save does.
    bool writeAction(const std::function<void()>& writes);
    void answerRefusal();
    bool runAction(int action);
    bool unblock();
    bool confirmedByPrivilegedUser();
    void showPicture(const QByteArray& bytes);
    QString field(const char* name) const;
    int intField(const char* name) const;

    // The parts whose booking this window changed since it was shown: the amount each had before
    // the first change (none: not booked) and its name, by part id.
    struct PartBefore {
        std::optional<int> amount;
        QString name;
    };
    std::map<int, PartBefore> m_partsChangedHere;
    void notePartChange(int partId, std::optional<int> before, const QString& name);
    // Per part changed here, what stays stored now against what it was before: one line for each
    // whose booking differs from its start.
    QStringList partChangesThatStay() const;
    bool mayCancel();

    bool m_readOnly = false;
    bool m_filling = false;
    int m_vlist = 0;
    int m_status = 0;
    int m_emptying = 0;
    int m_repdone = 0;
    QString m_pictureFile;
    // What the save writes and the status actions start from, as the dialog read it.
    RecordSnapshot m_read{QStringLiteral("mandate"),
                          {QStringLiteral("status"), QStringLiteral("repdone"), QStringLiteral("vlist"),
                           QStringLiteral("emptying"), QStringLiteral("risiko"), QStringLiteral("ticket"),
                           QStringLiteral("beschreibung"), QStringLiteral("picture")}};
};

extern TReparaturClosedForm* ReparaturClosedForm;

// The dialog of the program, created on first use.
TReparaturClosedForm& ReparaturClosedDialog();
