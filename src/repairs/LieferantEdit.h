#pragma once

#include "platform/ui/UnsavedChanges.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The opening protocol of the supplier dialog.
extern int LieferantEditID;  // supplier to edit, -1 for a new one; after an insert the new id

// Creates or edits one supplier of the site.
class TLieferantEditForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 3;

    explicit TLieferantEditForm(QWidget* parent = nullptr);
    ~TLieferantEditForm() override;

    QLineEdit* Edit1 = nullptr;  // name
    QLineEdit* Edit2 = nullptr;  // contact person
    QLineEdit* Edit3 = nullptr;  // telephone
    QLineEdit* Edit4 = nullptr;  // mail
    QPlainTextEdit* Memo1 = nullptr;  // address
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbrechen"

    void FormShow();
    void BitBtn1Click();
    void InsertLieferant();
    // False when the supplier is no longer there.
    bool UpdateLieferant();

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    QLabel* m_labels[5] = {};
};

extern TLieferantEditForm* LieferantEditForm;

TLieferantEditForm& LieferantEditDialog();
