#pragma once

#include "core/RecordSnapshot.h"

#include "platform/db/Query.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace platform {
class DBGrid;
}

// The logged-in user's own account: his language, his password, his saved list settings, his
// expert statistics and his trainings, which he confirms or declines here.
class TAccountSettingForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultClosed = 11;
    static constexpr int GridId = 310;
    // What the password box shows; the window holds no copy of the password.
    static constexpr const char* Placeholder = "April April";

    explicit TAccountSettingForm(QWidget* parent = nullptr);
    ~TAccountSettingForm() override;

    QLabel* StaticText_Name = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet_Account = nullptr;
    QLabel* Label_Language = nullptr;
    QComboBox* ComboBox_Language = nullptr;
    QLabel* Label_Passwort = nullptr;
    QLabel* Label_ListSettings = nullptr;  // names what "löschen" deletes
    QLineEdit* Edit_Passwort = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "löschen": the own list settings
    QGroupBox* Panel_ExpertStatistik = nullptr;
    QLabel* Label_Schulungen = nullptr;
    QLabel* Label_SchulungenValid = nullptr;
    QLabel* Schulungen = nullptr;
    QLabel* Label_LastSeminar = nullptr;
    QLabel* LastSeminar = nullptr;
    QLabel* Label_Kontrollen = nullptr;
    QLabel* Label_Intern = nullptr;
    QLabel* intern = nullptr;
    QLabel* Label_LastIntern = nullptr;
    QLabel* LastIntern = nullptr;
    QLabel* Label_Extern = nullptr;
    QLabel* extern_ = nullptr;  // "extern"
    QLabel* Label_LastExtern = nullptr;
    QLabel* LastExtern = nullptr;
    QWidget* TabSheet_Schulungen = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton_SchulungConfirmData = nullptr;
    QToolButton* ToolButton_SchulungViewFile = nullptr;
    QToolButton* ToolButton_SchulungNotConfirmData = nullptr;
    QLabel* Label_Status = nullptr;
    QLabel* Image_Status = nullptr;
    platform::DBGrid* DBGrid_Schulungen = nullptr;
    QPushButton* BitBtn2 = nullptr;  // "schließen"
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanels[3] = {};    // user id, mail address, department

    platform::Query ZQuery_User;
    platform::Query ZQuery_Schulungen;
    platform::Query ZQuery_ExpertStatistik;

    void FormShow();
    void FormCloseQuery();
    void FormClose();
    void SetAccountSettingCaptions();
    void LoadAccountData();
    void LoadAccountUser();
    void LoadAccountSchulungen();
    void RefreshAccountSchulungen();
    void ComboBox_LanguageChange();
    void Edit_PasswortExit();
    void BitBtn1Click();
    void TabSheet_SchulungenShow();
    void ZQuery_SchulungenAfterScroll();
    void ToolButton_SchulungConfirmDataClick();
    void ToolButton_SchulungNotConfirmDataClick();
    void ToolButton_SchulungViewFileClick();
    void SetSchulungConfirm(int value);
    void ViewSchulungFile();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The language box on the stored language; the language kept as the window read it.
    void showLanguage();
    void showStatistics();
    void setTrainingButtons();
    bool m_passwordTyped = false;  // the password box was typed into since it last showed the placeholder
    // The language the window showed, which its box writes.
    RecordSnapshot m_languageRead{QStringLiteral("users"), {QStringLiteral("ulanguage")}};
};

extern TAccountSettingForm* AccountSettingForm;

// The window of the program, created on first use.
TAccountSettingForm& AccountSettingDialog();

// Shows the window modally for a user logged in with his password (made on its first use);
// otherwise says that a login is needed. Its result, 0 when it was not shown.
int ShowAccountSettingForm();
