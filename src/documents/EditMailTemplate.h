#pragma once

#include "core/RecordSnapshot.h"
#include "platform/ui/UnsavedChanges.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The template to edit, -1 for a new one; after saving a new template its id.
extern int MailTemplateEditID;
// The mail code the editor's group is fixed to.
extern int MailTemplateGroup;

// The first character of the text that Windows-1252 cannot hold, or an empty text.
QString FirstCharacterOutsideCp1252(const QString& text);

// One mail template of the site: name, subject and body, with the mail placeholders offered for
// insertion at the caret of the memo last left. Subject and body are stored in Windows-1252.
class TEditMailTemplateForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultSaved = 1;
    static constexpr int ResultCancel = 2;

    explicit TEditMailTemplateForm(QWidget* parent = nullptr);
    ~TEditMailTemplateForm() override;

    QLabel* Label_Bezeichnung = nullptr;
    QLineEdit* Edit1 = nullptr;  // the template's name
    QComboBox* ComboBox = nullptr;  // the mail code, fixed by the manager
    QLabel* Label_MailAdress = nullptr;
    QGroupBox* GroupBox_Subject = nullptr;
    QPlainTextEdit* Memo_Subject = nullptr;
    QGroupBox* GroupBox_Body = nullptr;
    QPlainTextEdit* Memo_Body = nullptr;
    QGroupBox* GroupBox_Parameter = nullptr;
    QListWidget* ListBox = nullptr;  // the placeholders
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

    void FormShow();
    void BitBtn_OKClick();
    // Inserts the selected placeholder and a blank into the memo last left, over its selection.
    void InsertPlaceholder();
    // The memo that receives a placeholder, none while the name field has the focus.
    QPlainTextEdit* placeholderTarget() const { return m_target; }
    // Whether a save since the editor was shown was refused because another workstation changed
    // the templates: the manager then reads them again.
    bool refusedSinceShown() const { return m_refusedSinceShown; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    void refuse(const QString& text, QWidget* field);
    void setRecipientLabel();
    // Name, subject and body of the template as stored, into the fields and the snapshot.
    void loadTemplate();
    // The columns the save writes, as the editor read them.
    RecordSnapshot m_read{QStringLiteral("mailtemplates"),
                          {QStringLiteral("bezeichnung"), QStringLiteral("subject"), QStringLiteral("body")}};
    bool m_refusedSinceShown = false;
    QPlainTextEdit* m_target = nullptr;
    int m_anchor = 0;
    int m_caret = 0;
};

extern TEditMailTemplateForm* EditMailTemplateForm;

namespace platform {
class Connection;
}

// What the editor stores: one mail template of a site.
struct MailTemplateValues {
    int locid = 0;
    int id = -1;  // the template to change; -1 adds one
    int group = 0;  // the mail code
    QString name;
    QByteArray subject;  // in Windows-1252
    QByteArray body;     // in Windows-1252
    int userId = 0;
    // A change: the columns as the editor read them (StaleRecord when one changed or the
    // template is gone meanwhile).
    RecordSnapshot* read = nullptr;
};
enum class MailTemplateStore { Stored, NameTaken };
// Inside a transaction on `connection`: stores the template. NameTaken when another template of
// the site and mail code has the name; StaleRecord with the editor's name message when the unique
// key refuses it (another workstation stored the name at this moment). The new id in `newId`.
MailTemplateStore StoreMailTemplate(platform::Connection& connection, const MailTemplateValues& values, int* newId = nullptr);

// The editor of the program, created on first use.
TEditMailTemplateForm& EditMailTemplateDialog();
