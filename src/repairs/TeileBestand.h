#pragma once

#include "core/RecordSnapshot.h"

#include "platform/ui/UnsavedChanges.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

// The opening protocol of the stock dialog. Mode 1 corrects a part's stock and writes it at once;
// mode 2 asks for the amount of a part booked on a repair order and writes nothing.
extern int BestandMode;          // 1: stock correction, 2: amount of a booked part
extern int BestandPartID;        // the part
extern int BestandNewStock;      // mode 1: the stock after the correction, as read back
extern int BestandAmount;        // mode 2: the amount shown at opening
extern int BestandResultAmount;  // mode 2: the amount entered

class TTeileBestandForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;
    // An amount fits the booking's integer column.
    static constexpr int MaxAmountDigits = 9;

    explicit TTeileBestandForm(QWidget* parent = nullptr);
    ~TTeileBestandForm() override;

    QLabel* Label1 = nullptr;  // the part's name
    QComboBox* ComboBox = nullptr;
    QLabel* Label2 = nullptr;  // caption of the amount
    QLineEdit* Edit1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"

    // The entries of the box, by their attached code.
    enum Correction { ClearStock = 0, BookIn = 1, BookOut = 2 };

    void FormShow();
    void ComboBoxChange();
    void BitBtn1Click();
    void SetBestandCaptions();
    void LoadBestandPart();
    // OK: checks the entry, then corrects the stock (mode 1) or hands back the amount (mode 2).
    void CheckBestandInput();
    // Writes the correction relative to the stored stock, so bookings made meanwhile on another
    // workstation are kept, and reads the result back into BestandNewStock; false when the part
    // is gone.
    bool UpdateBestand();

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    // The stock as shown; clearing it compares it under the lock.
    RecordSnapshot m_shownStock{QStringLiteral("teile"), {QStringLiteral("bestand")}};
    QString m_shownStockText;
};

extern TTeileBestandForm* TeileBestandForm;

// The dialog of the program, created on first use.
TTeileBestandForm& TeileBestandDialog();
