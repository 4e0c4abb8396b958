/*
 * Builds and runs the dialog that shows and edits the installation-wide settings file and archives
 * the configuration folder. Each showing (showEvent, then FormShow) resets the close result, sets
 * the captions, refills every list and loads the file's values into the widgets. Value lists carry
 * two item roles: the number a stored value selects an entry by, and the number saving writes.
 * Every list also remembers the text it read, so a value that matches no entry survives a save.
 * Saving needs a super admin, validates every field, archives the configuration files as a ZIP,
 * writes all keys in one call, then reloads the dialog and the program's configuration.
 */
#include "admin/AppOptionen.h"

#include "admin/AppOptionen_resstrings.h"
#include "admin/LanguageFiles.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/WriteGuard.h"
#include "core/InstallationSettings.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/files/Zip.h"
#include "platform/text/IniFile.h"
#include "platform/ui/ColorText.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Mnemonics.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

#include <sys/stat.h>

using namespace AppOptionenTexts;
using platform::named;

// The single dialog instance that AppOptionenDialog hands out; the constructor sets it and the
// destructor clears it only while it still points at the dying instance.
TAppOptionenForm* AppOptionenForm = nullptr;

// Expands the APPOPTIONEN_STRINGS list with KARVEX_RS_POINTER, giving a pointer to each declared
// text in list order.
std::vector<const platform::ResourceString*> appoptionen_ResourceStrings()
{
    return {APPOPTIONEN_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

constexpr int ValueRole = Qt::UserRole;        // the value a stored number positions on
constexpr int WrittenRole = Qt::UserRole + 1;  // the value saving writes for the entry
constexpr const char* StoredProperty = "storedValue";  // the text read from the file
// The colour text a colour button holds, kept exactly as read or chosen so that saving writes that
// same text.
constexpr const char* ColorProperty = "colorText";
// Semicolon-separated name patterns that BackupFiles hands to the recursive search of the
// configuration folder.
constexpr const char* BackupMask = "*.ini;*.cfg;dbdmod.src;*.lrf";

// One item of a value list: its text, the number a stored setting selects it by, and the number
// saving writes when it is chosen. The two can differ; the empty entry of ComboBox_Inbox is found
// by 0 but saves 1.
struct Entry {
    const platform::ResourceString* text;  // nullptr: the empty entry
    int value;
    int written;
};

// Replaces all items with the given entries; signals are blocked so that refilling fires no
// activated or index handlers.
void fillValueList(QComboBox* box, std::initializer_list<Entry> entries)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const Entry& e : entries) {
        box->addItem(e.text ? e.text->text() : QString());
        // count() - 1 is the item just added.
        box->setItemData(box->count() - 1, e.value, ValueRole);
        box->setItemData(box->count() - 1, e.written, WrittenRole);
    }
}

// The list stands on the entry of the stored number, or shows no selection. A missing key shows
// the entry of the value the program works with then (`inEffect`).
void selectValue(QComboBox* box, const platform::IniFile& ini, const ConfigKey& key, int inEffect)
{
    const QString stored = ini.readString(key.section, key.key);
    box->setProperty(StoredProperty, stored);
    // valueExists tells a missing key from one set to 0; a present key is read with 0 as its
    // fallback.
    const int value = ini.valueExists(key.section, key.key) ? ini.readInteger(key.section, key.key, 0) : inEffect;
    // findData gives -1 when no item has the value, so a stored number outside the list clears the
    // selection and writtenValue later keeps the stored text.
    box->setCurrentIndex(box->findData(value, ValueRole));
}

// Lists of texts carry the text as their value (the language list shows names for its codes).
void selectText(QComboBox* box, const platform::IniFile& ini, const ConfigKey& key, const QString& inEffect)
{
    const QString stored = ini.readString(key.section, key.key);
    box->setProperty(StoredProperty, stored);
    // An empty stored text counts as missing and selects inEffect; a text that no item carries
    // leaves index -1.
    box->setCurrentIndex(box->findData(stored.isEmpty() ? inEffect : stored, ValueRole));
}

// A list without a selection keeps the stored value.
QString writtenValue(const QComboBox* box)
{
    // Index -1 arises when the stored value matched no entry; writing the stored text back leaves
    // the file's value unchanged instead of replacing it with some entry.
    if (box->currentIndex() < 0)
        return box->property(StoredProperty).toString();
    // Otherwise the entry's WrittenRole is written; the empty Emptying entry, found by 0, writes
    // 2.
    return QString::number(box->currentData(WrittenRole).toInt());
}

QString writtenText(const QComboBox* box)
{
    // Text lists write their ValueRole (the code, such as a language code), not the name they
    // show; with no selection the stored text is kept.
    return box->currentIndex() < 0 ? box->property(StoredProperty).toString() : box->currentData(ValueRole).toString();
}

// Each item shows shown(value) and carries value as Qt::UserRole data, which is ValueRole, so
// selectText and writtenText find and return the raw value.
void fillTextList(QComboBox* box, const QStringList& values, const std::function<QString(const QString&)>& shown)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const QString& value : values)
        box->addItem(shown(value), value);
}

// Accepts at most nine digits, so toLongLong in SaveOptions always parses and the number stays
// below 1,000,000,000; an empty field is allowed and left to ValidateOptions.
QLineEdit* digitsEdit(QWidget* parent, const char* name)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
    return edit;
}

// Owner only: the backup holds the encrypted passwords of the settings.
void makeOwnerOnly(const QString& path, bool folder)
{
    // A folder also needs the owner execute bit to be entered; a file gets owner read and write
    // only.
    QFile::setPermissions(path, folder ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

// Builds three tab pages of grouped form rows, the button row and a three-panel status bar, then
// connects the handlers. Tabs and labels are created without text; SetAppOptionenCaptions fills
// them in later, finding the labels by object name.
TAppOptionenForm::TAppOptionenForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AppOptionenForm"));
    AppOptionenForm = this;
    SetHelpKeyword(this, QStringLiteral("html/Programmeinstellungen.html"));
    auto* column = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    TabSheet_Setup = named(new QWidget(PageControl1), "TabSheet_Setup");
    TabSheet_Optionen = named(new QWidget(PageControl1), "TabSheet_Optionen");
    TabSheet_EMail = named(new QWidget(PageControl1), "TabSheet_EMail");
    for (QWidget* page : {TabSheet_Setup, TabSheet_Optionen, TabSheet_EMail})
        PageControl1->addTab(page, QString());
    column->addWidget(PageControl1, 1);

    // Adds a group box to a page and gives the page a vertical layout with its first group; the
    // stretch added after all groups relies on that layout being a QVBoxLayout.
    auto group = [](QWidget* page, const char* name) {
        auto* box = named(new QGroupBox(page), name);
        if (!page->layout())
            new QVBoxLayout(page);
        page->layout()->addWidget(box);
        return box;
    };
    auto rows = [](QGroupBox* box) { return new QFormLayout(box); };
    auto combo = [](QWidget* parent, const char* name) {
        auto* box = named(new QComboBox(parent), name);
        platform::fitToContents(box);
        return box;
    };
    // The label gets the field's parent and becomes the field's buddy, so its mnemonic focuses the
    // field; its object name is what SetAppOptionenCaptions looks it up by.
    auto row = [](QFormLayout* form, QWidget* field, const char* labelName) {
        auto* label = named(new QLabel(field->parentWidget()), labelName);
        label->setBuddy(field);
        form->addRow(label, field);
    };

    GroupBox_Programm = group(TabSheet_Setup, "GroupBox_Programm");
    QFormLayout* programm = rows(GroupBox_Programm);
    ComboBox_Language = combo(GroupBox_Programm, "ComboBox_Language");
    ComboBox_HelpSystem = combo(GroupBox_Programm, "ComboBox_HelpSystem");
    Edit_MailDomain = named(new QLineEdit(GroupBox_Programm), "Edit_MailDomain");
    Edit_ValidAccount = digitsEdit(GroupBox_Programm, "Edit_ValidAccount");
    Edit_TicketURL = named(new QLineEdit(GroupBox_Programm), "Edit_TicketURL");
    row(programm, ComboBox_Language, "Label_Language");
    row(programm, ComboBox_HelpSystem, "Label_HelpSystem");
    row(programm, Edit_MailDomain, "Label_MailDomain");
    row(programm, Edit_ValidAccount, "Label_ValidAccount");
    row(programm, Edit_TicketURL, "Label_TicketURL");
    GroupBox_Colors = group(TabSheet_Setup, "GroupBox_Colors");
    QFormLayout* colors = rows(GroupBox_Colors);
    ColorButton1 = named(new QPushButton(GroupBox_Colors), "ColorButton1");
    ColorButton2 = named(new QPushButton(GroupBox_Colors), "ColorButton2");
    ColorButton3 = named(new QPushButton(GroupBox_Colors), "ColorButton3");
    row(colors, ColorButton1, "Label_Row1");
    row(colors, ColorButton2, "Label_Row2");
    row(colors, ColorButton3, "Label_Selection");

    GroupBox_Inbox = group(TabSheet_Optionen, "GroupBox_Inbox");
    QFormLayout* inbox = rows(GroupBox_Inbox);
    ComboBox_InboxAddEntrys = combo(GroupBox_Inbox, "ComboBox_InboxAddEntrys");
    ComboBox_Inbox = combo(GroupBox_Inbox, "ComboBox_Inbox");
    ComboBox_Emptying = combo(GroupBox_Inbox, "ComboBox_Emptying");
    row(inbox, ComboBox_InboxAddEntrys, "Label_NewEntries");
    row(inbox, ComboBox_Inbox, "Label_InboxView");
    row(inbox, ComboBox_Emptying, "Label_Emptying");
    GroupBox_Kontrollen = group(TabSheet_Optionen, "GroupBox_Kontrollen");
    QFormLayout* kontrollen = rows(GroupBox_Kontrollen);
    ComboBox_Observation = combo(GroupBox_Kontrollen, "ComboBox_Observation");
    row(kontrollen, ComboBox_Observation, "Label_Observation");

    GroupBox_Mail = group(TabSheet_EMail, "GroupBox_Mail");
    QFormLayout* mail = rows(GroupBox_Mail);
    ComboBox_MailSystem = combo(GroupBox_Mail, "ComboBox_MailSystem");
    ComboBox_MailLog = combo(GroupBox_Mail, "ComboBox_MailLog");
    Edit_MailArchivTage = digitsEdit(GroupBox_Mail, "Edit_MailArchivTage");
    row(mail, ComboBox_MailSystem, "Label_MailSystem");
    row(mail, ComboBox_MailLog, "Label_MailLog");
    row(mail, Edit_MailArchivTage, "Label_ArchivTage");
    // The stretch pushes the groups to the top of each page.
    for (QWidget* page : {TabSheet_Setup, TabSheet_Optionen, TabSheet_EMail})
        static_cast<QVBoxLayout*>(page->layout())->addStretch(1);

    auto* buttons = new QHBoxLayout();
    BitBtn3 = named(new QPushButton(this), "BitBtn3");
    BitBtn3->setIcon(platform::standardIcon(QStyle::SP_DriveHDIcon));
    BitBtn2 = named(new QPushButton(this), "BitBtn2");
    BitBtn2->setIcon(platform::standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn1 = named(new QPushButton(this), "BitBtn1");
    BitBtn1->setIcon(platform::standardIcon(QStyle::SP_DialogCloseButton));
    // No button becomes the default when it gets the focus, so Enter in a field presses none of
    // them.
    for (QPushButton* b : {BitBtn3, BitBtn2, BitBtn1})
        b->setAutoDefault(false);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    column->addLayout(buttons);
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Panels 0 and 1 keep their size and panel 2 takes the rest of the bar; plain text keeps file
    // values from being read as markup.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setTextFormat(Qt::PlainText);
        StatusBar1->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    column->addWidget(StatusBar1);
    resize(560, 420);

    // The close button ends the dialog with m_closeResult: ResultSaved after a successful save
    // during this showing, ResultClosed otherwise.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(m_closeResult); });
    connect(BitBtn2, &QPushButton::clicked, this, guarded(this, &TAppOptionenForm::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, guarded(this, &TAppOptionenForm::BitBtn3Click));
    connect(ComboBox_HelpSystem, &QComboBox::activated, this, guarded(this, &TAppOptionenForm::ComboBox_HelpSystemChange));
    // Runs on every text change, including clear in FormShow and setText in LoadOptions, so an
    // emptied field gets 0 again.
    connect(Edit_MailArchivTage, &QLineEdit::textChanged, this, [this] { Edit_MailArchivTageChange(); });
    // Both edits are tidied when they lose the focus; see eventFilter.
    Edit_MailDomain->installEventFilter(this);
    Edit_TicketURL->installEventFilter(this);
    for (QPushButton* b : {ColorButton1, ColorButton2, ColorButton3}) {
        platform::showsValue(*b);  // shows its colour's code; its label takes the key
        // Each lambda passes its own button, so one handler serves all three colours.
        connect(b, &QPushButton::clicked, this, [this, b] { ColorButtonClick(b); });
    }
}

TAppOptionenForm::~TAppOptionenForm()
{
    // Clears the global only if it names this instance, so a newer instance stays registered.
    if (AppOptionenForm == this)
        AppOptionenForm = nullptr;
}

TAppOptionenForm& AppOptionenDialog()
{
    return OnFirstUse(AppOptionenForm);
}

void TAppOptionenForm::SetAppOptionenCaptions()
{
    setWindowTitle(rsfappoptionen);
    PageControl1->setTabText(0, rssetup);
    PageControl1->setTabText(1, rsoptionen);
    PageControl1->setTabText(2, rsemail);
    GroupBox_Programm->setTitle(rsprogramm);
    GroupBox_Colors->setTitle(rscolorsettings);
    GroupBox_Inbox->setTitle(rscontrolinbox);
    GroupBox_Kontrollen->setTitle(rskontrollen);
    GroupBox_Mail->setTitle(rsconfiguration);
    // Texts are assigned by the label object names given in the constructor's row calls; a name
    // with no matching label is skipped.
    const std::pair<const char*, QString> labels[] = {
        {"Label_Language", rslanguage},     {"Label_HelpSystem", rshelpsystem},   {"Label_MailDomain", rsmaildomain},
        {"Label_ValidAccount", rsvalidaccount},                {"Label_TicketURL", rsticketurl},
        {"Label_Row1", rsrow1},             {"Label_Row2", rsrow2},               {"Label_Selection", rsselection},
        {"Label_NewEntries", rsnewentries}, {"Label_InboxView", rsinboxview},     {"Label_Emptying", rsemptying},
        {"Label_Observation", rsobservation}, {"Label_MailSystem", rsmailsystem}, {"Label_MailLog", rsmaillogarchiv},
        {"Label_ArchivTage", rsarchivdays}};
    for (const auto& [name, text] : labels)
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
    BitBtn3->setText(rsbackup);
    BitBtn2->setText(rssave);
    BitBtn1->setText(rsclose);
}

void TAppOptionenForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs after the base handling on every showing, so each opening reloads from the
    // file and drops unsaved edits.
    RunGuarded([this] { FormShow(); });
}

void TAppOptionenForm::FormShow()
{
    // Each opening starts as not saved; only a save during this showing turns the result into
    // ResultSaved.
    m_closeResult = ResultClosed;
    PageControl1->setCurrentWidget(TabSheet_Setup);
    SetAppOptionenCaptions();
    // Lists are refilled before loading because selecting looks entries up by their data, and
    // their texts follow the current language.
    fillLists();
    Edit_MailArchivTage->clear();
    LoadOptions();
}

void TAppOptionenForm::fillLists()
{
    // Every language the program speaks by its name, and a configured one it does not speak.
    QStringList codes = ProgramLanguages();
    // A configured code the program does not speak is appended, so selectText can still select it
    // and saving writes it back unchanged.
    if (!AppConfig.Language.isEmpty() && !codes.contains(AppConfig.Language))
        codes << AppConfig.Language;
    fillTextList(ComboBox_Language, codes, LanguageName);
    fillTextList(ComboBox_HelpSystem, {QStringLiteral("online"), QStringLiteral("offline")},
                 [](const QString& value) { return value; });
    fillValueList(ComboBox_InboxAddEntrys, {{&rseveryusercanenterdata, 0, 0}, {&rsusermustbeloggedon, 1, 1}});
    // The empty entry is what a stored 0 selects; saving it writes 1, the same as the own-records
    // entry.
    fillValueList(ComboBox_Inbox, {{nullptr, 0, 1}, {&rsinboxonlyshowsitsownrecords, 1, 1}, {&rsinboxshowsallrecords, 2, 2}});
    // Empty entry: found by 0, writes 2.
    fillValueList(ComboBox_Emptying,
                  {{nullptr, 0, 2}, {&rsemptyinglistdisplayallusers, 1, 1}, {&rsdisplaywithauthorization, 2, 2}});
    // Empty entry: found by 0, writes 1.
    fillValueList(ComboBox_Observation,
                  {{nullptr, 0, 1}, {&rsobservationentryinaudits, 1, 1}, {&rsnotobservationentryinaudits, 2, 2}});
    // Empty entry found by 0 writes 0; inaktiv carries 2 and aktiv 1, listed in that order.
    fillValueList(ComboBox_MailSystem, {{nullptr, 0, 0}, {&rsinaktiv, 2, 2}, {&rsaktiv, 1, 1}});
    // Only two entries and no empty one: on is 1, off is 0.
    fillValueList(ComboBox_MailLog, {{&rson, 1, 1}, {&rsoff, 0, 0}});
}

QString TAppOptionenForm::colorTextOf(const QPushButton* button)
{
    return button->property(ColorProperty).toString();
}

void TAppOptionenForm::setColorText(QPushButton* button, const QString& text)
{
    // The code is kept as it is stored; the button shows the colour and its "#RRGGBB" form, a
    // code that is no colour as it stands.
    button->setProperty(ColorProperty, text);
    // Text that does not parse gives no value; a parsed but invalid colour is treated the same,
    // leaving the raw text and no icon.
    const std::optional<QColor> colour = platform::parseColorText(text);
    button->setText(colour && colour->isValid() ? colour->name(QColor::HexRgb).toUpper() : text);
    // The swatch is twice as wide as a line of the button's font is tall.
    const int size = button->fontMetrics().height();
    button->setIconSize(QSize(size * 2, size));
    if (colour && colour->isValid()) {
        QPixmap swatch(size * 2, size);
        swatch.fill(*colour);
        QPainter painter(&swatch);  // framed in the text colour, so a dark colour shows on a dark palette too
        painter.setPen(QPen(button->palette().color(QPalette::ButtonText), 2));
        // Inset by 1 so that the 2-pixel pen stays inside the pixmap.
        painter.drawRect(QRectF(1, 1, swatch.width() - 2, swatch.height() - 2));
        painter.end();
        button->setIcon(QIcon(swatch));
    } else {
        button->setIcon(QIcon());
    }
}

void TAppOptionenForm::LoadOptions()
{
    using namespace ConfigKeys;
    // Without a settings file every list goes to its first entry and the edits and colour buttons
    // keep what they showed; SaveOptions refuses to write in this case.
    if (!QFile::exists(ConfigFilePath())) {
        for (QComboBox* box : findChildren<QComboBox*>())
            box->setCurrentIndex(0);
        return;
    }
    const platform::IniFile ini(ConfigFilePath());
    // Missing keys show what the program then works with (ReadConfig's values; an empty language
    // is German, an empty help system the online help).
    selectText(ComboBox_Language, ini, Sprache, QString::fromLatin1(OptionsDialogDefaults::SpracheShown));
    selectText(ComboBox_HelpSystem, ini, Hilfe, QStringLiteral("online"));
    Edit_MailDomain->setText(ini.readString(Domain.section, Domain.key));
    // A missing or unreadable account validity shows the dialog default.
    Edit_ValidAccount->setText(QString::number(ini.readInteger(ValidAccount.section, ValidAccount.key, OptionsDialogDefaults::ValidAccount)));
    Edit_TicketURL->setText(ini.readString(TicketUrl.section, TicketUrl.key));
    // A missing colour key reads the colours of a new settings file; a bad one shows as it is and
    // must be chosen again before saving.
    const std::tuple<QPushButton*, ConfigKey, const char*> colours[] = {{ColorButton1, Zeile1, NewConfigValues::Zeile1},
                                                                         {ColorButton2, Zeile2, NewConfigValues::Zeile2},
                                                                         {ColorButton3, Auswahl, NewConfigValues::Auswahl}};
    // The third element is the text read when the key is absent.
    for (const auto& [button, key, fallback] : colours)
        setColorText(button, ini.readString(key.section, key.key, QLatin1String(fallback)));
    selectValue(ComboBox_InboxAddEntrys, ini, InBoxEntry, ReadConfigDefaults::InBoxEntry);
    selectValue(ComboBox_Inbox, ini, InboxView, ReadConfigDefaults::InboxView);
    // Only 2 limits the clearing list; the program shows it to everybody otherwise.
    selectValue(ComboBox_Emptying, ini, InboxEmpty, ReadConfigDefaults::InboxEmpty == 2 ? 2 : 1);
    selectValue(ComboBox_Observation, ini, ObservInAudit, ReadConfigDefaults::ObservInAudit);
    // Only 1 switches the mail system on.
    selectValue(ComboBox_MailSystem, ini, MailSystem, ReadConfigDefaults::MailSystem == 1 ? 1 : 2);
    selectValue(ComboBox_MailLog, ini, Archiv, ReadConfigDefaults::Archiv);
    Edit_MailArchivTage->setText(QString::number(ini.readInteger(Dauer.section, Dauer.key, ReadConfigDefaults::Dauer)));
    // The status bar shows the stored texts as they are: the language code rather than its name,
    // the site and the home page.
    StatusPanels[0]->setText(ini.readString(Sprache.section, Sprache.key));
    StatusPanels[1]->setText(ini.readString(Standort.section, Standort.key));
    StatusPanels[2]->setText(ini.readString(Homepage.section, Homepage.key));
}

// Checks in a fixed order (account validity, archive days, the three colours, then write access)
// and stops at the first failure, showing the page that holds the field.
bool TAppOptionenForm::ValidateOptions()
{
    platform::Interaction& ui = platform::interaction();
    for (auto [edit, text] : {std::pair{Edit_ValidAccount, &rsvalidaccountempty}, {Edit_MailArchivTage, &rsarchivdaysempty}}) {
        if (edit->text().isEmpty()) {
            ui.warning(*text);
            PageControl1->setCurrentWidget(edit == Edit_ValidAccount ? TabSheet_Setup : TabSheet_EMail);
            edit->setFocus();
            return false;
        }
    }
    for (QPushButton* button : {ColorButton1, ColorButton2, ColorButton3}) {
        // Only a parse failure rejects; colorTextOf holds what LoadOptions read, so a bad colour
        // from the file blocks saving until a new one is chosen.
        if (!platform::parseColorText(colorTextOf(button))) {
            ui.warning(rsinvalidcolor.text() + QStringLiteral(": \"") + colorTextOf(button) + u'"');
            PageControl1->setCurrentWidget(TabSheet_Setup);
            button->setFocus();
            return false;
        }
    }
    const QString path = ConfigFilePath();
    // QFileInfo::isWritable is also false for a file that does not exist.
    if (!QFileInfo(path).isWritable()) {
        ui.error(rsconfigreadonly.text() + QStringLiteral(": ") + path);
        return false;
    }
    return true;
}

bool TAppOptionenForm::SaveOptions()
{
    using namespace ConfigKeys;
    // Every value is checked before anything is written.
    if (!QFile::exists(ConfigFilePath()) || !ValidateOptions())
        return false;
    // All fifteen keys go out in one call; the digit fields pass through toLongLong and number, so
    // "007" is written as "7".
    const QList<ConfigValue> values{
        {Sprache, writtenText(ComboBox_Language)},
        {Hilfe, writtenText(ComboBox_HelpSystem)},
        {Domain, Edit_MailDomain->text()},
        {ValidAccount, QString::number(Edit_ValidAccount->text().toLongLong())},
        {InBoxEntry, writtenValue(ComboBox_InboxAddEntrys)},
        {InboxView, writtenValue(ComboBox_Inbox)},
        {InboxEmpty, writtenValue(ComboBox_Emptying)},
        {ObservInAudit, writtenValue(ComboBox_Observation)},
        {MailSystem, writtenValue(ComboBox_MailSystem)},
        {Archiv, writtenValue(ComboBox_MailLog)},
        {Dauer, QString::number(Edit_MailArchivTage->text().toLongLong())},
        {TicketUrl, Edit_TicketURL->text()},
        {Zeile1, colorTextOf(ColorButton1)},
        {Zeile2, colorTextOf(ColorButton2)},
        {Auswahl, colorTextOf(ColorButton3)},
    };
    // On failure the close result stays as it was.
    if (!WriteConfigKeys(values))
        return false;
    m_closeResult = ResultSaved;
    return true;
}

QString TAppOptionenForm::BackupFileName(const QDateTime& at)
{
    // Zero-padded fields from year down to second, so names sort by time; two backups within one
    // second get the same name.
    return QStringLiteral("config_") + at.toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss")) + QStringLiteral(".zip");
}

QStringList TAppOptionenForm::BackupFiles(const QString& configFolder)
{
    // No link is taken, neither a file nor a folder on the way (its real path then differs from
    // the path below the folder), and nothing that is the installation settings under another
    // name (a hard link has its inode).
    const QString root = QFileInfo(configFolder).canonicalFilePath();
    const QDir base(configFolder);
    struct stat installation {};
    // Device and inode of the installation settings, found through the canonical folder; if stat
    // fails, only the name check below excludes that file.
    const bool hasInstallation =
        ::stat(QFile::encodeName(root + u'/' + QLatin1String(InstallationFileName)).constData(), &installation) == 0;
    QStringList files;
    for (const QString& path : platform::findFiles(configFolder, QLatin1String(BackupMask), true)) {
        // The case-insensitive name match excludes a file of that name in any subfolder too.
        if (QFileInfo(path).fileName().compare(QLatin1String(InstallationFileName), Qt::CaseInsensitive) == 0)
            continue;
        struct stat st {};
        // lstat does not follow a final link, so a link is no regular file and is skipped; a
        // canonical path other than root plus the relative path means a linked folder lies on the
        // way.
        if (root.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || QFileInfo(path).canonicalFilePath() != root + u'/' + base.relativeFilePath(path))
            continue;
        // Same device and inode means the same file under another name.
        if (hasInstallation && st.st_dev == installation.st_dev && st.st_ino == installation.st_ino)
            continue;
        files << path;
    }
    return files;
}

bool TAppOptionenForm::BackupConfigFiles()
{
    const QString configFolder = platform::programFolder() + QStringLiteral("inc");
    const QStringList files = BackupFiles(configFolder);
    // With no matching file there is nothing to archive, and the backup counts as done.
    if (files.isEmpty())
        return true;
    const QString backupFolder = configFolder + QStringLiteral("/.backup");
    if (!platform::forceDirectories(backupFolder)) {
        platform::interaction().error(rsbackupnotwritten.text() + QStringLiteral(": ") + backupFolder);
        return false;
    }
    // The folder is restricted before the archive is written into it, the archive itself
    // afterwards.
    makeOwnerOnly(backupFolder, true);
    QList<platform::zip::Source> sources;
    const QDir base(configFolder);
    for (const QString& path : files)
        sources.append({path, base.relativeFilePath(path)});
    const QString archive = backupFolder + u'/' + BackupFileName(QDateTime::currentDateTime());
    QString error;
    if (!platform::zip::writeFiles(archive, sources, &error)) {
        platform::interaction().error(rsbackupnotwritten.text() + QStringLiteral(": ") + error);
        return false;
    }
    makeOwnerOnly(archive, false);
    return true;
}

void TAppOptionenForm::BitBtn2Click()
{
    // Order: rights, file present, valid values, then backup before save, so an invalid form takes
    // no backup and a failed backup leaves the file unwritten.
    if (!RequireSuperAdmin())
        return;
    if (!QFile::exists(ConfigFilePath()) || !ValidateOptions())
        return;
    if (!BackupConfigFiles() || !SaveOptions())
        return;
    // Reloading shows the values as written; the program then rereads its configuration.
    LoadOptions();
    LoadConfigAndConnect();
}

void TAppOptionenForm::BitBtn3Click()
{
    if (!RequireSuperAdmin())
        return;
    if (BackupConfigFiles())
        platform::interaction().information(rsconfigfilesarchived);
}

void TAppOptionenForm::ComboBox_HelpSystemChange()
{
    // activated fires only on a user's choice, not on the filling or selecting done in code.
    SetupHelp();
}

void TAppOptionenForm::Edit_MailDomainExit()
{
    QString domain = Edit_MailDomain->text();
    // Removes every '@' and space anywhere in the text, so a pasted "@domain" keeps only the
    // domain part.
    domain.remove(u'@').remove(u' ');
    Edit_MailDomain->setText(domain);
}

void TAppOptionenForm::Edit_TicketURLExit()
{
    const QString address = Edit_TicketURL->text();
    // Adds the trailing slash once; an empty address stays empty.
    if (!address.isEmpty() && !address.endsWith(u'/'))
        Edit_TicketURL->setText(address + u'/');
}

void TAppOptionenForm::Edit_MailArchivTageChange()
{
    // The setText call re-enters this handler with "0", which ends the recursion.
    if (Edit_MailArchivTage->text().isEmpty())
        Edit_MailArchivTage->setText(QStringLiteral("0"));
}

void TAppOptionenForm::ColorButtonClick(QPushButton* button)
{
    // The picker opens on the current colour, or on white when the text does not parse.
    QColorDialog picker(platform::parseColorText(colorTextOf(button)).value_or(QColor(Qt::white)), this);
    picker.setObjectName(QStringLiteral("ColorDialog"));
    // Only an accepted picker changes the colour, and the button stores the program's text form of
    // the chosen colour.
    if (platform::interaction().execDialog(picker) == QDialog::Accepted)
        setColorText(button, platform::colorToText(picker.currentColor()));
}

bool TAppOptionenForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus loss is handled; the event is always passed on to QDialog's filter.
    if (event->type() == QEvent::FocusOut) {
        if (watched == Edit_MailDomain)
            Edit_MailDomainExit();
        else if (watched == Edit_TicketURL)
            Edit_TicketURLExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TAppOptionenForm::reject()
{
    // Escape and closing the window end with the same result as the close button.
    done(m_closeResult);
}

int ShowAppOptionenForm()
{
    // Without the right the dialog is not shown, and the result is the same as closing it unsaved.
    if (!RequireSuperAdmin())
        return TAppOptionenForm::ResultClosed;
    return platform::interaction().execDialog(AppOptionenDialog());
}
