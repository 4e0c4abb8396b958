#pragma once

#include "core/RecordSnapshot.h"
#include "platform/ui/UnsavedChanges.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The opening protocol of the supplier dialog.
extern int LieferantEditID;  // supplier to edit, -1 for a new one; after an insert the new id

namespace platform {
class Connection;
}

// A supplier as the supplier dialog stores it.
struct SupplierValues {
    int locid = 0;
    QString name, partner, telefon, mail;
    QString adresse;  // blank: none
};

// Inside a transaction on `c`: stores the supplier, new (`id` <= 0) or changed; its id.
// StaleRecord with "Datensatz bereits vorhanden" when another supplier of the site has the name,
// also one that another workstation stores at this moment.
int StoreLieferant(platform::Connection& c, int id, const SupplierValues& values);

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
    void UpdateLieferant();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SupplierValues values() const;
    // The fields from the supplier as stored now.
    void showStoredLieferant();

    platform::UnsavedChanges m_unsaved;  // the edits as shown
    QLabel* m_labels[5] = {};
    RecordSnapshot m_read{QStringLiteral("lieferanten"),
                          {QStringLiteral("name"), QStringLiteral("partner"), QStringLiteral("telefon"),
                           QStringLiteral("mail"), QStringLiteral("adresse")}};
};

extern TLieferantEditForm* LieferantEditForm;

TLieferantEditForm& LieferantEditDialog();
