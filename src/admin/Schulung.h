#pragma once

#include "core/RecordSnapshot.h"

#include <QDate>
#include "platform/ui/UnsavedChanges.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The training dialog: creates a training for an expert or edits one (date, title, validity and the
// alternative condition that keeps it valid after its end).
class TSchulungForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultSaved = 1;
    static constexpr int ResultCancel = 2;

    explicit TSchulungForm(QWidget* parent = nullptr);
    ~TSchulungForm() override;

    QLabel* Label_Date = nullptr;
    QDateEdit* DateTimePicker = nullptr;
    QLabel* Label_Expired = nullptr;
    QComboBox* ComboBox_Expired = nullptr;  // index: years of validity, 0 never expires
    QLabel* Label_Oder = nullptr;
    QComboBox* ComboBox_Oder = nullptr;     // index: cancelexpired + 1
    QLabel* Label_Name = nullptr;
    QLineEdit* Edit_Name = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbrechen"

    void FormShow();
    void FormCloseQuery();
    void DateTimePickerExit();
    void ComboBox_ExpiredChange();
    void BitBtn1Click();
    void SetSchulungCaptions();
    void LoadSchulung();
    void InsertSchulung();
    void UpdateSchulung();

    // The end of validity: the same day and month `years` later (29 February becomes 28 February in
    // a year without it); invalid for 0 years (never expires).
    static QDate ExpiryDate(const QDate& start, int years);
    // Whole calendar years from start to end, the inverse of ExpiryDate.
    static int ValidityYears(const QDate& start, const QDate& end);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    void store(bool insert);
    // After a refused save: whether the training can still be edited (there and not expired).
    bool stillEditable();

    // The columns the save of a stored training writes, as the dialog read them.
    RecordSnapshot m_read{QStringLiteral("schulungen"),
                          {QStringLiteral("sdatum"), QStringLiteral("expired"), QStringLiteral("cancelexpired"),
                           QStringLiteral("name"), QStringLiteral("confirm")}};
};

extern TSchulungForm* SchulungForm;

// The dialog of the program, created on first use.
TSchulungForm& SchulungDialog();

// The dialog's input: the training to edit (-1 for a new one) and the expert's user id for a new one
// (-1 when editing). Closing the dialog sets both to -1.
extern int SchulungEditID;
extern int SchulungExpertID;

// Sets the input, shows the dialog modally (made on its first use) and hands back
// its result.
int ShowSchulungForm(int editId, int expertId);
