/*
 * Runs the login dialog. The constructor builds a grid of name and password fields and wires the
 * buttons. Leaving the name field (seen through the event filter) runs Edit1Exit, which loads the
 * user's row into m_loginUser and enables OK only for an active account with a stored password; an
 * empty stored password may lead through SetFirstPassword instead. OK then checks the typed
 * password against that same kept row and logs the user in. m_checking and m_closing keep focus
 * changes during a lookup or while closing from starting another lookup.
 */
#include "core/Guarded.h"
#include "core/Login.h"

#include "core/AccountRules.h"
#include "core/DialogOnDemand.h"
#include "core/Karvex_MainData.h"
#include "core/Login_resstrings.h"
#include "core/UserPassword.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_session.h"

#include "platform/ui/FlagGuard.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ScreenFit.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int LoginMode = 0;
// Stays -1 until a user passes the dialog. BitBtn1Click sets it before LoginUser runs.
int LoginAuthUserID = -1;
TLoginForm* LoginForm = nullptr;

std::vector<const platform::ResourceString*> login_ResourceStrings()
{
    return {LOGIN_STRINGS(KARVEX_RS_POINTER)};
}

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginForm"));
    // The destructor clears this pointer only if it still points here, so destroying an older
    // instance cannot clear the pointer to a newer one.
    LoginForm = this;
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    auto* buttons = platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2");
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // Each side takes the larger of the hint and the minimum. A hint of 280×150 gives a fixed
    // 320×150.
    setFixedSize(sizeHint().expandedTo(QSize(320, 130)));
    SetHelpKeyword(this, QStringLiteral("html/Login.html"));

    // This lets eventFilter see Edit1's FocusOut, which is what starts the login lookup.
    Edit1->installEventFilter(this);
    // OK only for the login name that was looked up.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { BitBtn1->setEnabled(false); });
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TLoginForm::BitBtn1Click));
    // Cancel and Escape both end the dialog with ResultCancelled (3) rather than
    // QDialog::Rejected. A failed password check in BitBtn1Click ends the same way.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultCancelled); });
    FormCreate();
}

TLoginForm::~TLoginForm()
{
    if (LoginForm == this)
        LoginForm = nullptr;
}

TLoginForm& LoginDialog()
{
    return OnFirstUse(LoginForm);
}

void TLoginForm::FormCreate()
{
    setWindowTitle(rslogincaption);
    Label1->setText(rsloginlabel);
    BitBtn1->setText(rsok);
}

void TLoginForm::FormShow()
{
    // Runs on every showing: both fields are emptied and OK is disabled, so a reopened dialog
    // never starts with a login accepted during an earlier showing.
    platform::centreOnParent(*this);
    setWindowTitle(rslogincaption);
    Label1->setText(rsloginlabel);
    BitBtn1->setText(rsok);
    BitBtn2->setText(rscancel);
    Label2->setText(rspasswordlabel);
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    BitBtn1->setEnabled(false);
}

void TLoginForm::done(int result)
{
    // This is set before QDialog::done hides the dialog, because hiding moves focus off Edit1 and
    // that focus loss must not start a lookup.
    m_closing = true;
    QDialog::done(result);
}

void TLoginForm::showEvent(QShowEvent* event)
{
    // Cleared before FormShow, so a dialog closed once checks its login field again when reopened.
    m_closing = false;
    QDialog::showEvent(event);
    FormShow();
}

void TLoginForm::keyPressEvent(QKeyEvent* event)
{
    // Handled here so that Escape yields ResultCancelled instead of QDialog's own reject.
    if (event->key() == Qt::Key_Escape) {
        done(ResultCancelled);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event)
{
    // A lookup starts only when Edit1 itself loses focus, no lookup is running, the dialog is not
    // closing, and it is visible. The event is still passed on to the base filter.
    if (watched == Edit1 && event->type() == QEvent::FocusOut && !m_checking && !m_closing && isVisible())
        RunGuarded([this] { Edit1Exit(); });
    return QDialog::eventFilter(watched, event);
}

void TLoginForm::Edit1Exit()
{
    if (Edit1->text().isEmpty() || m_checking)
        return;
    // The guard is held across the query and any message box it opens, so focus leaving Edit1 for
    // such a box does not start a second lookup.
    const platform::FlagGuard checking(m_checking);
    platform::Query& q = m_loginUser;
    // The member query still holds the previous login's statement and row, so it is closed and its
    // SQL is cleared before the statement is rebuilt.
    q.close();
    q.sql().clear();
    q.setConnection(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select u.id, u.login, u.passwrd, u.account, u.disact from users u"));
    q.sql().add(QStringLiteral("where locid = :locid and login = :sLogin"));
    // Matched by location and login together, so the same login at another location is not found.
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.paramByName(QStringLiteral("sLogin")).setAsString(Edit1->text());
    q.open();
    auto refuse = [this](const QString& text) {
        BitBtn1->setEnabled(false);
        platform::interaction().warning(text);
        Edit1->setFocus();
    };
    // Checked in order: no row, then disact, then account. disact=1 with account=1 is refused as
    // deactivated. Account -1, and any value other than 0 or 1, is refused as not available.
    if (q.isEmpty())
        refuse(rsnouserentryfound);
    else if (q.fieldByName(QStringLiteral("disact")).asInteger() == 1)
        refuse(rsaccountdeactivated);
    else if (q.fieldByName(QStringLiteral("account")).asInteger() == -1)
        refuse(rsaccountnotavailable);
    else if (q.fieldByName(QStringLiteral("account")).asInteger() == 0)
        refuse(rsaccountnotyetactivated);
    else if (q.fieldByName(QStringLiteral("account")).asInteger() == 1) {
        // For an active account with an empty stored password, MaySetFirstPassword decides. If it
        // refuses, the lookup is refused with FirstPasswordRefusal's text. Otherwise the password
        // is set here, OK stays disabled, and the focus returns to Edit1, so leaving the field
        // again looks the row up anew.
        if (q.fieldByName(QStringLiteral("passwrd")).asString().isEmpty()
            && !MaySetFirstPassword(q.fieldByName(QStringLiteral("login")).asString())) {
            refuse(FirstPasswordRefusal());
        } else if (q.fieldByName(QStringLiteral("passwrd")).asString().isEmpty()) {
            BitBtn1->setEnabled(false);
            SetFirstPassword(q.fieldByName(QStringLiteral("id")).asInteger());
            Edit1->setFocus();
        } else {
            // The only path that enables OK: an active account that has a stored password.
            BitBtn1->setEnabled(true);
        }
    } else {
        refuse(rsaccountnotavailable);
    }
}

void TLoginForm::SetFirstPassword(int userId)
{
    platform::Interaction& ui = platform::interaction();
    ui.information(rssetpasswordfirst);
    const platform::InputResult first = ui.input({rsenterdesiredpassword, rsyournewpassword, {}, true});
    if (!first.accepted)
        return;
    if (first.text.isEmpty()) {
        ui.warning(rsemptypasswordrefused);
        return;
    }
    const platform::InputResult second = ui.input({rsenterdesiredpassword, rsrepeatyourinput, {}, true});
    // A cancelled repeat or a mismatch returns silently, and nothing is stored.
    if (!second.accepted || first.text != second.text)
        return;
    if (!userpassword::SetUserPassword(userId, first.text))
        return;
    // The kept row is reread so that it carries the password just stored.
    m_loginUser.refresh();
    ui.information(rspasswordsaved);
}

void TLoginForm::BitBtn1Click()
{
    platform::Query& q = m_loginUser;
    const QString typed = Edit2->text();
    // An empty password, a row never looked up or not found, or a wrong password each close the
    // dialog as cancelled without a message. CheckUserPassword runs only when a row exists.
    if (typed.isEmpty() || !q.active() || q.isEmpty()
        || !userpassword::CheckUserPassword(q.fieldByName(QStringLiteral("id")).asInteger(), typed)) {
        done(ResultCancelled);
        return;
    }
    const int userId = q.fieldByName(QStringLiteral("id")).asInteger();
    // Set before LoginUser, and the dialog is accepted only after LoginUser returns.
    LoginAuthUserID = userId;
    LoginUser(userId);
    done(QDialog::Accepted);
}
