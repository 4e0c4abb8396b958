#pragma once

#include "core/RecordSnapshot.h"

#include "platform/db/Query.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QObject>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MainTabKontrollen;

namespace platform {
class Connection;
class DBGrid;
struct CellPaint;
}  // namespace platform

// The opening protocol of the staff picker.
extern int ExpertsListKontrollID;  // the inspection staff is picked for; set by the opener
extern int ExpertsListUserID;      // the picked user; -1 while nothing is picked
extern int ExpertsListExpertFlag;  // 1 qualified expert, 0 not, -1 while nothing is picked

// The staff picker: an active user of the site who is not yet staff of the inspection.
class TExpertsListForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 3;
    static constexpr int GridId = 500;

    explicit TExpertsListForm(QWidget* parent = nullptr);
    ~TExpertsListForm() override;

    platform::Query ZQuery_ExpertList;

    QComboBox* ComboBox_SearchField = nullptr;  // "Login", "Vorname", "Nachname"
    QLabel* Label_Search = nullptr;
    QLineEdit* Search_Edit = nullptr;
    QComboBox* ComboBox_Sort = nullptr;          // "Login", "Vorname", "Nachname"
    QCheckBox* CheckBox_SortOption = nullptr;    // ticked: reversed
    QComboBox* ComboBox_Filter = nullptr;        // "Alle Datensätze", "Experten"
    platform::DBGrid* DBGrid_ExpertList = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"

    void FormShow();
    void FormCloseQuery();
    void OpenExpertsList();
    void Search_EditChange();
    void ComboBox_SearchFieldChange();
    void ComboBox_SortChange();
    void ComboBox_FilterChange();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setTexts();
    void applyExpertFilter();
    void paintRow(platform::CellPaint& cell) const;
    bool m_filling = false;
};

extern TExpertsListForm* ExpertsListForm;

// The picker of the program, created on first use.
TExpertsListForm& ExpertsListDialog();

// Adds the user as unconfirmed staff of the inspection (confirmed when it is the current user).
// The message of a record changed elsewhere, and nothing added, when he already is staff, when
// the inspection is closed or gone, or when the user is no longer of the site, active, or an
// expert as `expert` says. True when a row was added.
bool InsertKontrollUser(int kid, int userId, bool expert);
// Inside a transaction on `connection`: the add above; StaleRecord for each of its refusals.
void StoreKontrollUser(platform::Connection& connection, int kid, int userId, bool expert);
// Removes the staff row of the open inspection `kid` (any inspection for -1); the message of a
// record changed elsewhere when the row or the open inspection is gone. True when removed.
bool DeleteKontrollUser(int kuid, int kid = -1);
// Sets every staff confirmation of the inspection back to unconfirmed.
void ResetKontrollUsersValidity(int kid);
void ResetKontrollUsersValidity(platform::Connection& connection, int kid);

// How a confirmation by password ended.
enum class KontrollUserConfirm { Confirmed, NotNeeded, AccountNotAvailable, Throttled, Refused };
// Asks the staff member of the row for his password and marks the row confirmed when it matches
// and the row and its open inspection are still there (otherwise the message of a record changed
// elsewhere). Nothing is asked for a row that is gone, already confirmed or of a closed inspection;
// with `shownUnconfirmed` (the window showed the row unconfirmed in an open inspection) that is
// said with the message of a record changed elsewhere.
KontrollUserConfirm ConfirmKontrollUser(int kuid, bool shownUnconfirmed = false);

// Wrong passwords per member: after MaxFailures in a row each further try waits LockSeconds.
class KontrollUserThrottle {
public:
    static constexpr int MaxFailures = 5;
    static constexpr int LockSeconds = 30;

    // Seconds the member still has to wait before the next try (0: he may try now).
    int secondsToWait(int userId, const QDateTime& now) const;
    void failed(int userId, const QDateTime& now);
    void succeeded(int userId);
    void clear() { m_members.clear(); }

private:
    struct Member {
        int failures = 0;
        QDateTime lockedUntil;
    };
    QHash<int, Member> m_members;
};
KontrollUserThrottle& ConfirmKontrollUserThrottle();

// The employee lines as kontrollen.firmam keeps them (each ended by CR LF) and back.
QString KontrollFirmaLines(const QStringList& employees);
QStringList KontrollFirmaEmployees(const QString& firmam);
// A typed firm or employee name fit for one line: line breaks and other control characters
// become blanks, blanks around it are dropped.
QString KontrollFirmaText(const QString& typed);
// Adds the typed name to the employees, kept in dictionary order; false (list unchanged) when it
// is empty or already listed with any capitals.
bool AddKontrollFirmaEmployee(QStringList& employees, const QString& typed);
// Characters (code points) of the firm's name: the column's length.
inline constexpr int KontrollFirmaMaxLength = 255;
// The typed firm name as stored: one line (KontrollFirmaText) of at most KontrollFirmaMaxLength
// characters.
QString KontrollFirmaName(const QString& typed);
// The first `count` characters (code points) of the text; a pair of surrogates is never cut.
QString LeftCharacters(const QString& text, int count);
// Stores the firm's name and employees (an empty part as NULL) while the inspection is open and
// external (otherwise the message of a record changed elsewhere); nothing when both are empty.
// With `shown`, the firm as the window read it: changed meanwhile, nothing is written either.
// True when written.
bool SaveKontrollFirma(int kid, const QString& firma, const QStringList& employees, RecordSnapshot* shown = nullptr);
// Removes the firm's name and employees, under the same rules; true when written.
bool ClearKontrollFirma(int kid, RecordSnapshot* shown = nullptr);
// The firm of the inspection `kid` as the list's current row shows it.
RecordSnapshot ShownKontrollFirma(const platform::DataSet& list, int kid);

// The commands of the inspections page's staff buttons and firm controls, and the colours of its
// staff grid. The page fills and enables the controls; this reacts to them.
class ExpertsListTab : public QObject {
    Q_OBJECT
public:
    explicit ExpertsListTab(MainTabKontrollen& tab);

    void ToolButton_KontrollenExpertAddClick();
    void ToolButton_KontrollenExpertDeleteClick();
    void ToolButton_KontrollenExpertValidityClick();
    void ToolButton_KontrollenExternSaveClick();
    void ToolButton_KontrollenExternClearClick();
    void Edit_FirmaChange();
    void Edit_FirmaMitarbeiterKeyPress();  // Enter
    void ListBox_FirmaMitarbeiterDblClick();

private:
    void paintStaff(platform::CellPaint& cell) const;
    void enableFirmButtons(bool enabled);
    QStringList employees() const;
    int currentKid() const;
    bool currentClosed() const;

    MainTabKontrollen& m_tab;
};
