#pragma once

#include "platform/ui/UnsavedChanges.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Connection;
}

// The account application: a Windows user without an account applies for one (a `users` row with
// account 0); a user manager or administrator enters one on behalf of somebody else.
class TAccountApplyForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    // Modal results.
    static constexpr int ResultRegistered = 1;  // a new application row was inserted
    static constexpr int ResultExisting = 11;   // an existing row was updated, or the login was refused
    static constexpr int ResultCancel = 2;

    explicit TAccountApplyForm(QWidget* parent = nullptr);
    ~TAccountApplyForm() override;

    QLabel* Label1 = nullptr;  // caption of the login
    QLineEdit* Edit1 = nullptr;  // login
    QLabel* Label2 = nullptr;  // caption of the first name
    QLineEdit* Edit2 = nullptr;  // first name
    QLabel* Label3 = nullptr;  // caption of the last name
    QLineEdit* Edit3 = nullptr;  // last name
    QLabel* Label4 = nullptr;  // caption of the mail address
    QLineEdit* Edit4 = nullptr;  // mail address
    QLabel* Label5 = nullptr;  // caption of the department
    QComboBox* ComboBox_Areas = nullptr;  // each entry carries the department id, the first is none (0)
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbrechen"

    void FormShow();
    void Edit1Exit();
    void BitBtn1Click();
    void LoadAreas();
    // Checks the fields and stores the application; closes the dialog with its result, or
    // leaves it open after a refusal.
    void ApplyForAccount();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    bool appliesOnBehalf() const;
    void refuse(const QString& message, QWidget* field);
};

extern TAccountApplyForm* AccountApplyForm;

// The dialog of the program, created on first use.
TAccountApplyForm& AccountApplyDialog();

// Shows the dialog modally and hands back its result.
int ShowAccountApplyForm();

// An account application as typed.
struct AccountApplication {
    int locid = 0;
    QString login;
    QString firstName;
    QString lastName;
    QString mail;
    int areaId = 0;
};
// What the application found at the site under its login, and did.
enum class AccountApplied {
    Registered,      // a new row (account 0)
    Applied,         // the row the automatic login recorded (account -1) became an application
    Deactivated,     // nothing: the login's account is deactivated
    AlreadyApplied,  // nothing: the login has applied already (account 0)
    Exists,          // nothing: the login has an account
};
// Inside a write on `connection`: stores the application under the login's row as it is now.
// When another workstation stores the same login at this moment, the unique key refuses the new
// row and the application is answered by the row that won.
AccountApplied StoreAccountApplication(platform::Connection& connection, const AccountApplication& application);

// Counts the site's pending applications and keeps the notice row of group "Benutzerverwaltung";
// with none left and no other notice, the main window's notice panel is hidden.
void CheckAccountApplications();
// Deletes the notice rows of group "Benutzerverwaltung".
void RemoveNotices();
// True when the notice table holds the row of pending applications.
bool HasAccountApplicationNotice();

// The step of a user manager's login: the check above and, with pending applications, the notice
// panel shown and the question whether to go to the user manager. True when answered Yes (the
// caller opens the user manager as its menu item does).
bool AskForPendingAccountApplications();
