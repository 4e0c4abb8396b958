#pragma once

#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The database connection dialog: enter, test and save the server settings. Created on demand,
// shown modally and freed after use.
class TDBConnectForm : public QDialog {
    Q_OBJECT
public:
    // Modal results of the dialog's buttons.
    static constexpr int ModalResultOk = 1;
    static constexpr int ModalResultClose = 11;

    explicit TDBConnectForm(QWidget* parent = nullptr);
    ~TDBConnectForm() override;

    QGroupBox* GroupBox1 = nullptr;  // the connection settings
    QComboBox* ComboBox_Protokoll = nullptr;
    QLineEdit* Edit_Server = nullptr;
    QLineEdit* Edit_Port = nullptr;
    QLineEdit* Edit_Datenbank = nullptr;
    QLineEdit* Edit_DBUser = nullptr;
    QLineEdit* Edit_DBPasswort = nullptr;
    QComboBox* ComboBox_Zeitzone = nullptr;
    QFrame* Panel5 = nullptr;  // the server's time zones, shown once they were read
    QLabel* Label_gZZ = nullptr;
    QLabel* Label_sZZ = nullptr;
    QLabel* Label_aSZ = nullptr;
    QFrame* Panel_Test = nullptr;
    QLabel* Image = nullptr;
    QLabel* StaticText = nullptr;
    QPushButton* BitBtn3 = nullptr;  // "Verbinden"
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"
    platform::Connection ZConnection_Test;

    void FormShow();
    void BitBtn3Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void MarkConnectionSettingsChanged();
    void ComboBox_ZeitzoneChange();
    void LoadServerSettings();
    // False when the port field holds no integer (the error was shown).
    bool SaveServerConfig();
    bool TestConnection();
    void ShowMainConnectionState();
    void ShowTestConnectionState();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState(bool connected);
    bool portValue(int& port);
    QList<QLabel*> m_captionLabels;
};

extern TDBConnectForm* DBConnectForm;

// Creates the dialog, shows it modally, frees it and clears DBConnectForm.
void ShowDBConnectForm();
