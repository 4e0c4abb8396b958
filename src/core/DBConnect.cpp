/*
 * Builds and runs the modal dialog that edits, tests and saves the database server settings. On
 * each show, the captions are filled, the stored settings are read from the configuration file and
 * the main connection's state is shown. Editing a field disables OK and enables Connect. Connect
 * opens the separate test connection with the typed values, saves them when it connects and then
 * enables OK. OK reconnects the data module and restarts the program; Cancel ends the program when
 * neither connection is up.
 */
#include "core/DBConnect.h"

#include "core/DBConnect_resstrings.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "platform/text/IniFile.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

// Points at the dialog only while ShowDBConnectForm runs it. The destructor clears it when it
// still points at that dialog.
TDBConnectForm* DBConnectForm = nullptr;

// Expands the same X-macro list that declares the strings, so a string added there is returned
// here too.
std::vector<const platform::ResourceString*> dbconnect_ResourceStrings()
{
    return {DBCONNECT_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

using platform::named;

// Gives 25 entries without zero padding. Hours 3 gives "+3:00", -5 gives "-5:00" (the minus comes
// from the number itself) and 0 gives "0:00". Stored zones are found by exact text, so they must
// use this form.
QStringList timeZoneEntries()
{
    QStringList zones;
    for (int hours = -12; hours <= 12; ++hours)
        zones << (hours > 0 ? QStringLiteral("+%1:00").arg(hours) : QStringLiteral("%1:00").arg(hours));
    return zones;
}

}  // namespace

TDBConnectForm::TDBConnectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DBConnectForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* column = new QVBoxLayout(this);
    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    auto* form = new QFormLayout(GroupBox1);
    // Each caption label starts empty and is collected in row order. FormShow fills the labels
    // from a caption list of the same order, so a new row needs its caption at the matching place.
    auto addRow = [this, form](QWidget* field) {
        auto* label = named(new QLabel(GroupBox1), "");
        m_captionLabels << label;
        form->addRow(label, field);
    };
    ComboBox_Protokoll = named(new QComboBox(GroupBox1), "ComboBox_Protokoll");
    ComboBox_Protokoll->addItems({QStringLiteral("MySQL"), QStringLiteral("MSSQL")});
    ComboBox_Protokoll->setEnabled(false);
    addRow(ComboBox_Protokoll);
    Edit_Server = named(new QLineEdit(GroupBox1), "Edit_Server");
    addRow(Edit_Server);
    Edit_Port = named(new QLineEdit(GroupBox1), "Edit_Port");
    Edit_Port->setMaxLength(5);
    // Accepts zero to five digits, so an empty port passes the validator and is only caught by
    // portValue.
    Edit_Port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), Edit_Port));
    addRow(Edit_Port);
    Edit_Datenbank = named(new QLineEdit(GroupBox1), "Edit_Datenbank");
    addRow(Edit_Datenbank);
    Edit_DBUser = named(new QLineEdit(GroupBox1), "Edit_DBUser");
    Edit_DBUser->setEchoMode(QLineEdit::Password);
    addRow(Edit_DBUser);
    Edit_DBPasswort = named(new QLineEdit(GroupBox1), "Edit_DBPasswort");
    Edit_DBPasswort->setEchoMode(QLineEdit::Password);
    addRow(Edit_DBPasswort);
    ComboBox_Zeitzone = named(new QComboBox(GroupBox1), "ComboBox_Zeitzone");
    ComboBox_Zeitzone->addItems(timeZoneEntries());
    addRow(ComboBox_Zeitzone);

    Panel5 = named(new QFrame(GroupBox1), "Panel5");
    auto* zones = new QVBoxLayout(Panel5);
    Label_gZZ = named(new QLabel(Panel5), "Label_gZZ");
    Label_sZZ = named(new QLabel(Panel5), "Label_sZZ");
    Label_aSZ = named(new QLabel(Panel5), "Label_aSZ");
    zones->addWidget(Label_gZZ);
    zones->addWidget(Label_sZZ);
    zones->addWidget(Label_aSZ);
    form->addRow(Panel5);

    Panel_Test = named(new QFrame(GroupBox1), "Panel_Test");
    auto* test = new QHBoxLayout(Panel_Test);
    Image = named(new QLabel(Panel_Test), "Image");
    StaticText = named(new QLabel(Panel_Test), "StaticText");
    platform::setTextColor(StaticText, QColor(0, 0, 255));
    BitBtn3 = named(new QPushButton(Panel_Test), "BitBtn3");
    test->addWidget(Image);
    test->addWidget(StaticText, 1);
    test->addWidget(BitBtn3);
    form->addRow(Panel_Test);
    column->addWidget(GroupBox1);

    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));

    connect(BitBtn3, &QPushButton::clicked, this, guarded(this, &TDBConnectForm::BitBtn3Click));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TDBConnectForm::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // textEdited and activated fire only on user input, so LoadServerSettings filling the fields
    // does not mark them changed.
    for (QLineEdit* edit : {Edit_Server, Edit_Port, Edit_Datenbank, Edit_DBUser, Edit_DBPasswort})
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkConnectionSettingsChanged(); });
    connect(ComboBox_Protokoll, &QComboBox::activated, this, [this] { MarkConnectionSettingsChanged(); });
    connect(ComboBox_Zeitzone, &QComboBox::activated, this, guarded(this, &TDBConnectForm::ComboBox_ZeitzoneChange));
}

TDBConnectForm::~TDBConnectForm()
{
    if (DBConnectForm == this)
        DBConnectForm = nullptr;
}

void TDBConnectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TDBConnectForm::FormShow()
{
    setWindowTitle(rsdatabaseconnection);
    GroupBox1->setTitle(rsdatabaseconnection);
    const platform::ResourceString* captions[] = {&rsprotocol, &rsserver,  &rsport,    &rsdatabasename,
                                                  &rsuser,     &rspassword, &rstimezone};
    // Indexes the seven captions by label position; the constructor makes exactly seven caption
    // labels.
    for (int i = 0; i < m_captionLabels.size(); ++i)
        m_captionLabels[i]->setText(captions[i]->text());
    BitBtn2->setText(rsabort);
    BitBtn3->setText(rsconnect);
    Panel5->hide();
    // OK stays disabled until a test. ShowMainConnectionState can enable Connect through
    // ComboBox_ZeitzoneChange, so the last line must run after it to disable Connect again while
    // the main connection is up.
    BitBtn1->setEnabled(false);
    LoadServerSettings();
    ShowMainConnectionState();
    BitBtn3->setEnabled(!DataModul->connected());
}

void TDBConnectForm::LoadServerSettings()
{
    // Without a configuration file, the fields keep their current texts.
    if (!QFile::exists(ConfigFilePath()))
        return;
    using namespace ConfigKeys;
    const platform::IniFile ini(ConfigFilePath());
    auto text = [&ini](const ConfigKey& key) { return ini.readString(key.section, key.key); };
    Edit_Server->setText(text(Server));
    const int port = ini.readInteger(Port.section, Port.key, ReadConfigDefaults::Port);
    // A stored or defaulted port of 0 shows the default port text instead of "0".
    Edit_Port->setText(port == 0 ? QLatin1String(ServerSettingsDefaults::PortShown) : QString::number(port));
    Edit_Datenbank->setText(text(Datenbank));
    const QString user = text(User);
    // Empty stored values stay empty instead of being passed to DecryptText.
    Edit_DBUser->setText(user.isEmpty() ? QString() : DecryptText(user));
    const QString password = text(Passwort);
    Edit_DBPasswort->setText(password.isEmpty() ? QString() : DecryptText(password));
    const QString zone = text(Zeitzone);
    // findText gives -1 for a zone that is not in the list (e.g. "+03:00"), which leaves no zone
    // selected.
    ComboBox_Zeitzone->setCurrentIndex(ComboBox_Zeitzone->findText(zone.isEmpty() ? QLatin1String(ServerSettingsDefaults::ZeitzoneShown) : zone));
    const QString protocol = text(Protokoll);
    // An unknown protocol text leaves the combo box as it is. Only an empty one sets DBConfig's
    // protocol to the default.
    if (protocol == QLatin1String("MySQL"))
        ComboBox_Protokoll->setCurrentIndex(0);
    else if (protocol == QLatin1String("MSSQL"))
        ComboBox_Protokoll->setCurrentIndex(1);
    if (protocol.isEmpty())
        DBConfig.Protokoll = QLatin1String(ServerSettingsDefaults::Protokoll);
}

void TDBConnectForm::showState(bool connected)
{
    Image->setPixmap(platform::standardIcon(connected ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton).pixmap(24, 24));
    StaticText->setText(connected ? rsconnectedtodatabase : rsnoconnectiontodatabase);
}

void TDBConnectForm::ShowMainConnectionState()
{
    showState(DataModul->connected());
    if (DataModul->connected())
        ComboBox_ZeitzoneChange();
}

void TDBConnectForm::ShowTestConnectionState()
{
    showState(ZConnection_Test.connected());
}

void TDBConnectForm::MarkConnectionSettingsChanged()
{
    BitBtn1->setEnabled(false);
    BitBtn3->setEnabled(true);
}

void TDBConnectForm::ComboBox_ZeitzoneChange()
{
    // Only with a main connection: reads the server's global and session time zones and its
    // current time (MySQL variables) into the panel and shows it.
    if (DataModul->connected()) {
        platform::Query timeZones(&DataModul->ZConnection);
        timeZones.sql().add(QStringLiteral("SELECT @@global.time_zone as Global,"));
        timeZones.sql().add(QStringLiteral("@@SESSION.time_zone as Session,"));
        timeZones.sql().add(QStringLiteral("CURRENT_TIME as Serverzeit;"));
        timeZones.open();
        Panel5->show();
        Label_gZZ->setText(rsglobaltimezone.text() + QStringLiteral(":    ") + timeZones.fieldByName(QStringLiteral("Global")).asString());
        Label_sZZ->setText(rssessiontimezone.text() + QStringLiteral(":    ") + timeZones.fieldByName(QStringLiteral("Session")).asString());
        Label_aSZ->setText(rscurrentservertime.text() + QStringLiteral(": ") + timeZones.fieldByName(QStringLiteral("Serverzeit")).asString());
        timeZones.close();
    }
    // Runs even without a connection, so choosing a zone always asks for a new test.
    MarkConnectionSettingsChanged();
}

bool TDBConnectForm::portValue(int& port)
{
    bool ok = false;
    // toInt fails on empty or non-digit text and then sets port to 0. The warning is shown here,
    // so callers only return.
    port = Edit_Port->text().toInt(&ok);
    if (!ok)
        platform::interaction().warning(rsportnotinteger);
    return ok;
}

bool TDBConnectForm::TestConnection()
{
    int port = 0;
    if (!portValue(port))
        return false;
    // Passes the typed user and password as plain text.
    return OpenDatabaseConnection(ZConnection_Test, ComboBox_Protokoll->currentText(), Edit_Server->text(), port,
                                  Edit_Datenbank->text(), Edit_DBUser->text(), Edit_DBPasswort->text());
}

bool TDBConnectForm::SaveServerConfig()
{
    int port = 0;
    if (!portValue(port))
        return false;
    using namespace ConfigKeys;
    // Writes all seven settings, with user and password passed through EncryptText. The port is
    // written as parsed, so "0080" is stored as "80". The result is WriteConfigKeys' own.
    return WriteConfigKeys({{Server, Edit_Server->text()},
                            {Protokoll, ComboBox_Protokoll->currentText()},
                            {Port, QString::number(port)},
                            {Zeitzone, ComboBox_Zeitzone->currentText()},
                            {Datenbank, Edit_Datenbank->text()},
                            {User, EncryptText(Edit_DBUser->text())},
                            {Passwort, EncryptText(Edit_DBPasswort->text())}});
}

void TDBConnectForm::BitBtn3Click()
{
    // Checks the port first, so an invalid one shows its warning once and nothing is tested.
    int port = 0;
    if (!portValue(port))
        return;
    // The return value is not used; the outcome is read from the test connection below.
    TestConnection();
    ShowTestConnectionState();
    // Saves only after a successful test. Only a failed save keeps Connect enabled; after a failed
    // test, OK is still enabled.
    if (ZConnection_Test.connected() && !SaveServerConfig())
        return;
    BitBtn3->setEnabled(false);
    BitBtn1->setEnabled(true);
    BitBtn1->setFocus();
}

void TDBConnectForm::BitBtn1Click()
{
    // Without a test connection nothing is saved or reconnected, but the dialog still closes and
    // the program restarts.
    if (ZConnection_Test.connected()) {
        if (!SaveServerConfig())
            return;
        platform::interaction().information(rsrestartforconnection);
        // DBConfig gets the typed values as plain text (the file holds user and password
        // encrypted) before ConnectDatabase runs.
        DataModul->ZConnection.disconnect();
        DBConfig.Protokoll = ComboBox_Protokoll->currentText();
        DBConfig.Zeitzone = ComboBox_Zeitzone->currentText();
        DBConfig.Datenbank = Edit_Datenbank->text();
        DBConfig.Server = Edit_Server->text();
        DBConfig.Port = Edit_Port->text().toInt();
        DBConfig.User = Edit_DBUser->text();
        DBConfig.Passwort = Edit_DBPasswort->text();
        DataModul->ConnectDatabase();
    }
    // The test connection is closed on every path through OK.
    ZConnection_Test.disconnect();
    done(ModalResultOk);
    platform::interaction().restartProgram();
}

void TDBConnectForm::BitBtn2Click()
{
    // Without any open connection, the program is told to end. The dialog closes with
    // ModalResultClose in either case.
    if (!ZConnection_Test.connected() && !DataModul->connected()) {
        platform::interaction().error(rsnoprogramwithoutdatabase);
        platform::interaction().requestEnd();
    }
    ZConnection_Test.disconnect();
    done(ModalResultClose);
}

void ShowDBConnectForm()
{
    // The dialog is deleted here after execDialog returns, and the global is set only for that
    // time.
    auto* form = new TDBConnectForm(Karvex_MainForm);
    DBConnectForm = form;
    platform::interaction().execDialog(*form);
    delete form;
    DBConnectForm = nullptr;
}
