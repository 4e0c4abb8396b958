#pragma once

#include "platform/db/Query.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// 0: log in (the main window); 1: confirm an authorised user (the repair-order dialog).
extern int LoginMode;
// The id of the user who passed the dialog.
extern int LoginAuthUserID;

// The login dialog: login name, password, OK and Abbruch. The login name is looked up when the
// field is left; OK compares the password and logs the user in.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultCancelled = 3;

    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override;

    QLabel* Label1 = nullptr;  // "Login"
    QLabel* Label2 = nullptr;  // "Passwort"
    QLineEdit* Edit1 = nullptr;  // the login name
    QLineEdit* Edit2 = nullptr;  // the password, masked
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abbruch

    void FormCreate();
    void FormShow();
    void Edit1Exit();
    void BitBtn1Click();
    void SetFirstPassword(int userId);
    // Closing takes the focus from the login field: that is no leaving of the field to check.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_checking = false;
    bool m_closing = false;
    platform::Query m_loginUser;  // the row of the typed login, kept open from leaving the field to OK
};

extern TLoginForm* LoginForm;

// The login dialog of the program, created on first use.
TLoginForm& LoginDialog();
