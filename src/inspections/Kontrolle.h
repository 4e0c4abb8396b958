#pragma once

#include "core/RecordSnapshot.h"

#include <QDate>
#include "platform/ui/UnsavedChanges.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;

// The inspection to edit; below 1 for a new one. Back to -1 whenever the dialog closes.
extern int KontrolleEditID;
// -1 while the dialog is shown; the new inspection's id after a creation.
extern int KontrolleResultID;

// The inspection dialog: creates an inspection or edits its dates, type and status.
class TKontrolleForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultStored = 1;
    static constexpr int ResultCancel = 3;

    explicit TKontrolleForm(QWidget* parent = nullptr);
    ~TKontrolleForm() override;

    QLabel* Label_Start = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;  // start
    QLabel* Label_Geplant = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;  // planned last day
    QLabel* Label_DauerCaption = nullptr;
    QLabel* Label_Dauer = nullptr;
    QLabel* Label_Typ = nullptr;
    QComboBox* ComboBox_Typ = nullptr;  // index = typ
    QLabel* Label_Status = nullptr;
    QComboBox* ComboBox_Status = nullptr;  // index = status, -1 = none chosen
    QWidget* Panel_ExternData = nullptr;
    QLabel* Label_FirmaData = nullptr;
    QLabel* Label_HUReady = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;  // the stored employee list
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusBarPanel = nullptr;  // the observation option text
    QPushButton* BitBtn1 = nullptr;    // OK
    QPushButton* BitBtn2 = nullptr;    // "Abbruch"

    void FormShow();
    void DateTimePicker1Change();
    void DateTimePicker2Change();
    void ComboBox_TypChange();
    void BitBtn1Click();

    void SetKontrolleCaptions();
    void LoadKontrolle();
    void InsertKontrolle();
    // False (after the message) when the inspection was changed elsewhere since it was loaded.
    bool UpdateKontrolle();
    // Whether the last UpdateKontrolle was refused because the dates, the firm it clears or the
    // completeness its status choice needs changed elsewhere: the dialog shows them as they are now.
    bool datesChangedElsewhere() const { return m_read.refused() || m_shownFirm.refused() || m_nowIncomplete; }
    void LockClosedKontrolle();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    void showDuration(int days);
    void setStatusEntries();
    int chosenStatus() const;

    int m_loadedTyp = 0;
    int m_loadedStatus = -1;
    // The dates the save writes, as loaded; type and status are held by the state check.
    RecordSnapshot m_read{QStringLiteral("kontrollen"), {QStringLiteral("start"), QStringLiteral("datum")}};
    // The firm as loaded, which a change to an internal inspection clears.
    RecordSnapshot m_shownFirm{QStringLiteral("kontrollen"), {QStringLiteral("firma"), QStringLiteral("firmam")}};
    bool m_loadedIncomplete = false;  // no status offered
    bool m_nowIncomplete = false;     // the last save found it incomplete since then
};

extern TKontrolleForm* KontrolleForm;

// The dialog of the program, created on first use.
TKontrolleForm& KontrolleDialog();

// "1 Tag", "4 Tage".
QString KontrolleDauerText(int days);
// Both days counted; a planned day before the start counts as the start.
int KontrolleDauer(const QDate& start, const QDate& planned);
