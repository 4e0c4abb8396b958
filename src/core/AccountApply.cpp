#include "core/AccountApply.h"

#include "core/AccountApply_resstrings.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/Session.h"

#include "platform/db/Query.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace AccountApplyTexts;

TAccountApplyForm* AccountApplyForm = nullptr;

std::vector<const platform::ResourceString*> accountapply_ResourceStrings()
{
    return {ACCOUNTAPPLY_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Lengths of the `users` columns the fields go into.
constexpr int LoginLength = 128;
constexpr int NameLength = 100;
constexpr int MailLength = 255;

// The group text the notice row was appended with, so that it is found again after a change of
// language.
QString appendedNoticeGroup;

bool isAccountNoticeGroup(const QString& group)
{
    return group == QLatin1String(rsnoticegroupusermanagement.source) || group == rsnoticegroupusermanagement.text()
           || (!appendedNoticeGroup.isEmpty() && group == appendedNoticeGroup);
}

bool sessionHoldsRight(int right)
{
    return right == 1;
}

}  // namespace

TAccountApplyForm::TAccountApplyForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AccountApplyForm"));
    AccountApplyForm = this;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpKeyword(this, QStringLiteral("html/Kontobeantragen.html"));

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    auto addRow = [this, form](QLabel*& label, const char* labelName, auto* field) {
        label = named(new QLabel(this), labelName);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setMaxLength(LoginLength);
    Edit1->installEventFilter(this);
    addRow(Label1, "Label1", Edit1);
    Edit2 = named(new QLineEdit(this), "Edit2");
    Edit2->setMaxLength(NameLength);
    addRow(Label2, "Label2", Edit2);
    Edit3 = named(new QLineEdit(this), "Edit3");
    Edit3->setMaxLength(NameLength);
    addRow(Label3, "Label3", Edit3);
    ComboBox_Areas = named(new QComboBox(this), "ComboBox_Areas");
    ComboBox_Areas->setEditable(false);
    addRow(Label5, "Label5", ComboBox_Areas);
    Edit4 = named(new QLineEdit(this), "Edit4");
    Edit4->setMaxLength(MailLength);
    addRow(Label4, "Label4", Edit4);
    Edit1->setMinimumWidth(260);
    column->addLayout(form);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BitBtn1 = named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = named(new QPushButton(this), "BitBtn2");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn2->setAutoDefault(false);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultCancel); });
}

TAccountApplyForm::~TAccountApplyForm()
{
    if (AccountApplyForm == this)
        AccountApplyForm = nullptr;
}

void TAccountApplyForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

bool TAccountApplyForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field for another control of the dialog, not the window losing its focus.
    if (watched == Edit1 && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit1Exit();
    }
    return QDialog::eventFilter(watched, event);
}

bool TAccountApplyForm::appliesOnBehalf() const
{
    return sessionHoldsRight(CurrentUser.radmin) || sessionHoldsRight(CurrentUser.ruserm);
}

void TAccountApplyForm::FormShow()
{
    setWindowTitle(rsfaccountapply);
    BitBtn2->setText(rscancel);
    Label1->setText(rslogin);
    Label2->setText(rsfirstname);
    Label3->setText(rslastname);
    Label5->setText(rsarea);
    Label4->setText(rsemail);

    const QString domain = AppConfig.Domain;
    if (appliesOnBehalf()) {
        Edit1->clear();
        Edit1->setEnabled(true);
        Edit1->setFocus();
        Edit4->setText(domain.isEmpty() ? QString() : u'@' + domain);
        Edit4->setEnabled(true);
    } else {
        const QString windowsUser = GetWindowsUserName();
        Edit1->setText(windowsUser);
        Edit1->setEnabled(false);
        Edit2->setFocus();
        // With a domain the address is the Windows user's own and cannot be changed.
        Edit4->setText(domain.isEmpty() ? QString() : windowsUser + u'@' + domain);
        Edit4->setEnabled(domain.isEmpty());
    }
    Edit2->clear();
    Edit3->clear();
    LoadAreas();
}

void TAccountApplyForm::LoadAreas()
{
    ComboBox_Areas->clear();
    ComboBox_Areas->addItem(QString(), 0);
    platform::Query& q = DataModul->ZQuery_tmp;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select a.id, a.name"));
    q.sql().add(QStringLiteral("from areas a"));
    q.sql().add(QStringLiteral("where locid = :locid"));
    q.sql().add(QStringLiteral("order by name"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
    for (q.first(); !q.eof(); q.next())
        ComboBox_Areas->addItem(q.fieldByName(QStringLiteral("name")).asString(),
                                q.fieldByName(QStringLiteral("id")).asInteger());
    q.close();
    ComboBox_Areas->setCurrentIndex(0);
}

void TAccountApplyForm::Edit1Exit()
{
    Edit4->setText(AppConfig.Domain.isEmpty() ? QString() : Edit1->text() + u'@' + AppConfig.Domain);
}

void TAccountApplyForm::BitBtn1Click()
{
    RunGuarded([this] { ApplyForAccount(); });
}

void TAccountApplyForm::refuse(const QString& message, QWidget* field)
{
    platform::interaction().information(message);
    field->setFocus();
}

void TAccountApplyForm::ApplyForAccount()
{
    const QString login = Edit1->text();
    if (login.isEmpty()) {
        refuse(rsenterlogin, Edit1);
        return;
    }
    if (Edit2->text().isEmpty()) {
        refuse(rsenterfirstname, Edit2);
        return;
    }
    if (Edit3->text().isEmpty()) {
        refuse(rsenterlastname, Edit3);
        return;
    }
    if (!IsValidEmail(Edit4->text())) {
        refuse(rsentervalidemail, Edit4);
        return;
    }
    const bool siteHasAreas = ComboBox_Areas->count() > 1;
    const bool fullManager = sessionHoldsRight(CurrentUser.radmin) && sessionHoldsRight(CurrentUser.ruserm);
    if (siteHasAreas && ComboBox_Areas->currentIndex() <= 0 && !fullManager) {
        refuse(rsselectarea, ComboBox_Areas);
        return;
    }
    const int areaId = ComboBox_Areas->currentIndex() < 0 ? 0 : ComboBox_Areas->currentData().toInt();

    platform::Query& q = DataModul->ZQuery;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select u.id, u.login, u.account, u.disact"));
    q.sql().add(QStringLiteral("from users u"));
    q.sql().add(QStringLiteral("where locid = :locid and login = :sLogin"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.paramByName(QStringLiteral("sLogin")).setAsString(login);
    q.open();

    platform::Query& w = DataModul->ZQuery_tmp;
    w.close();
    w.sql().clear();
    if (q.isEmpty()) {
        q.close();
        w.sql().add(QStringLiteral("insert into users (locid, vorname, nachname, login, account, disact, area_id, email)"));
        w.sql().add(QStringLiteral("VALUES (:locid, :vorname, :nachname, :login, :account, :disact, :area_id, :usermail)"));
        w.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
        w.paramByName(QStringLiteral("vorname")).setAsString(Edit2->text());
        w.paramByName(QStringLiteral("nachname")).setAsString(Edit3->text());
        w.paramByName(QStringLiteral("login")).setAsString(login);
        w.paramByName(QStringLiteral("account")).setAsInteger(0);
        w.paramByName(QStringLiteral("disact")).setAsInteger(0);
        w.paramByName(QStringLiteral("area_id")).setAsInteger(areaId);
        w.paramByName(QStringLiteral("usermail")).setAsString(Edit4->text());
        w.execSql();
        platform::interaction().information(rsaccountregistered);
        done(ResultRegistered);
        return;
    }
    const int account = q.fieldByName(QStringLiteral("account")).asInteger();
    const int disact = q.fieldByName(QStringLiteral("disact")).asInteger();
    q.close();
    if (disact == 1) {
        platform::interaction().information(rsaccountdeactivated);
        return;
    }
    if (account == -1) {
        // A Windows user recorded by the automatic login applies through his own row.
        w.sql().add(QStringLiteral("update users set"));
        w.sql().add(QStringLiteral("account = :account, vorname = :vorname, nachname = :nachname, area_id = :area_id, email = :useremail"));
        w.sql().add(QStringLiteral("where locid = :locid and login = :sLogin"));
        w.paramByName(QStringLiteral("account")).setAsInteger(0);
        w.paramByName(QStringLiteral("vorname")).setAsString(Edit2->text());
        w.paramByName(QStringLiteral("nachname")).setAsString(Edit3->text());
        w.paramByName(QStringLiteral("area_id")).setAsInteger(areaId);
        w.paramByName(QStringLiteral("useremail")).setAsString(Edit4->text());
        w.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
        w.paramByName(QStringLiteral("sLogin")).setAsString(login);
        w.execSql();
        platform::interaction().information(rsaccountapplied);
    } else if (account == 0) {
        platform::interaction().information(rsaccountalreadyapplied);
    } else {
        platform::interaction().information(rsaccountexists);
    }
    done(ResultExisting);
}

int ShowAccountApplyForm()
{
    if (!AccountApplyForm)
        new TAccountApplyForm(Karvex_MainForm);
    return platform::interaction().execDialog(*AccountApplyForm);
}

void RemoveNotices()
{
    platform::MemDataset& notices = DataModul->MemDataset;
    if (!notices.active())
        return;
    notices.first();
    while (!notices.eof()) {
        if (isAccountNoticeGroup(notices.fieldByName(QStringLiteral("Group")).asString()))
            notices.deleteRecord();
        else
            notices.next();
    }
}

bool HasAccountApplicationNotice()
{
    platform::MemDataset& notices = DataModul->MemDataset;
    if (!notices.active())
        return false;
    for (int row = 0; row < notices.recordCount(); ++row)
        if (isAccountNoticeGroup(notices.valueAt(row, notices.fieldIndex(QStringLiteral("Group"))).toString()))
            return true;
    return false;
}

void CheckAccountApplications()
{
    platform::Query& q = DataModul->ZQuery_tmp;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select count(*) as Anzahl from users"));
    q.sql().add(QStringLiteral("where locid = :locid and account = 0"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
    const int count = q.fieldByName(QStringLiteral("Anzahl")).asInteger();
    q.close();

    RemoveNotices();
    platform::MemDataset& notices = DataModul->MemDataset;
    if (count == 0) {
        if (!notices.active() || notices.isEmpty())
            Q_EMIT session().noticesChanged(false);
        return;
    }
    if (!notices.active())
        notices.open();
    appendedNoticeGroup = rsnoticegroupusermanagement.text();
    notices.appendRecord({appendedNoticeGroup, QString::number(count) + u' ' + rsnewaccountapplications.text()});
}

bool AskForPendingAccountApplications()
{
    if (CurrentUser.ruserm != 1)
        return false;
    CheckAccountApplications();
    if (!HasAccountApplicationNotice())
        return false;
    Q_EMIT session().noticesChanged(true);
    return platform::interaction().confirm(rsnewaccountapplications.text() + u' ' + rsgotousermanager.text());
}
