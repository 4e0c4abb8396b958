#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;

// The installation-wide options of "config.cfg" (language, help, mail domain, account validity,
// ticket address, grid colours, damage-report and inspection options, mail settings) and the
// backup of the configuration files as a time-stamped ZIP archive.
class TAppOptionenForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultClosed = 11;
    static constexpr int ResultSaved = 10;

    explicit TAppOptionenForm(QWidget* parent = nullptr);
    ~TAppOptionenForm() override;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet_Setup = nullptr;
    QWidget* TabSheet_Optionen = nullptr;
    QWidget* TabSheet_EMail = nullptr;
    QGroupBox* GroupBox_Programm = nullptr;
    QGroupBox* GroupBox_Colors = nullptr;
    QGroupBox* GroupBox_Inbox = nullptr;
    QGroupBox* GroupBox_Kontrollen = nullptr;
    QGroupBox* GroupBox_Mail = nullptr;
    QComboBox* ComboBox_Language = nullptr;
    QComboBox* ComboBox_HelpSystem = nullptr;
    QLineEdit* Edit_MailDomain = nullptr;
    QLineEdit* Edit_ValidAccount = nullptr;
    QLineEdit* Edit_TicketURL = nullptr;
    QPushButton* ColorButton1 = nullptr;  // odd grid rows
    QPushButton* ColorButton2 = nullptr;  // even grid rows
    QPushButton* ColorButton3 = nullptr;  // selected row
    QComboBox* ComboBox_InboxAddEntrys = nullptr;
    QComboBox* ComboBox_Inbox = nullptr;
    QComboBox* ComboBox_Emptying = nullptr;
    QComboBox* ComboBox_Observation = nullptr;
    QComboBox* ComboBox_MailSystem = nullptr;
    QComboBox* ComboBox_MailLog = nullptr;
    QLineEdit* Edit_MailArchivTage = nullptr;
    QPushButton* BitBtn3 = nullptr;  // "sichern"
    QPushButton* BitBtn2 = nullptr;  // "Speichern"
    QPushButton* BitBtn1 = nullptr;  // "schließen"
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] = {};    // language, configured site, home page

    void FormShow();
    void SetAppOptionenCaptions();
    void LoadOptions();
    // Whether every value can be saved and the file written; otherwise says why, with the focus on
    // the field.
    bool ValidateOptions();
    // Writes the options when every value is valid; false (after saying why, with the focus on the
    // field) when one is not or the file cannot be written; the file is then as it was.
    bool SaveOptions();
    // Archives the configuration files; false when the archive could not be written.
    bool BackupConfigFiles();
    void BitBtn2Click();
    void BitBtn3Click();
    void ComboBox_HelpSystemChange();
    void Edit_MailDomainExit();
    void Edit_TicketURLExit();
    void Edit_MailArchivTageChange();
    // Lets the user pick the button's colour.
    void ColorButtonClick(QPushButton* button);

    // The colour text a button holds (as the settings file keeps it).
    static QString colorTextOf(const QPushButton* button);
    static void setColorText(QPushButton* button, const QString& text);

    // The archive name for a moment: "config_yyyy.MM.dd-hh.mm.ss.zip".
    static QString BackupFileName(const QDateTime& at);
    // The files the backup holds: under the folder, by name "*.ini;*.cfg;dbdmod.src;*.lrf", never
    // the installation settings; full paths sorted by their relative path.
    static QStringList BackupFiles(const QString& configFolder);

    // Closing the window counts as the close button.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLists();
    int m_closeResult = ResultClosed;
};

extern TAppOptionenForm* AppOptionenForm;

// The options of the program, created on first use.
TAppOptionenForm& AppOptionenDialog();

// Shows the options modally (made on its first use); its result.
int ShowAppOptionenForm();
