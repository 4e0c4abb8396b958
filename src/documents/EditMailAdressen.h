#pragma once

#include "core/RecordSnapshot.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The site whose inbox and inspection addresses the dialog edits.
extern int MailAdressenLocationID;
// One of the two fields changed since the dialog was shown.
extern bool MailAdressenChanged;

// Whether a field's text may be stored as a mail address: empty (no mail of that code), or a
// valid address the mail sender accepts.
bool IsAcceptableMailAddress(const QString& address);

// A site's addresses for damage-report mails (standorte.inbox_mailaddr) and inspection mails
// (standorte.kontroll_mailaddr). OK writes them, an emptied field as NULL, only when one changed.
class TEditMailAdressenForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditMailAdressenForm(QWidget* parent = nullptr);
    ~TEditMailAdressenForm() override;

    QLabel* Label_InboxMail = nullptr;
    QLineEdit* Edit_InboxMail = nullptr;
    QLabel* Label_AuditMail = nullptr;
    QLineEdit* Edit_AuditMail = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;  // "Abbruch"

    void FormShow();
    void BitBtn_OKClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The message and the focus back on the field when it holds an address that cannot be stored.
    bool checkField(QLineEdit* field);
    // The two addresses as stored, into the fields and the snapshot.
    void loadAddresses();
    bool m_loading = false;
    // The addresses as the dialog read them; lastuser and lastupdate are stamps, not kept.
    RecordSnapshot m_read{QStringLiteral("standorte"), {QStringLiteral("inbox_mailaddr"), QStringLiteral("kontroll_mailaddr")}};
};

extern TEditMailAdressenForm* EditMailAdressenForm;

// The dialog of the program, created on first use.
TEditMailAdressenForm& EditMailAdressenDialog();

// Sets MailAdressenLocationID and shows the dialog modally (the sites window's button).
void ShowEditMailAdressen(int locationId);
