/*
 * Builds and fills the about dialog in code. The constructor lays out three tabs, with program
 * facts, the program history and the appversion table, and binds the navigator, grid and memo to
 * one query. Each time the dialog is shown, FormShow sets the captions, reads the schema version,
 * the settings file, the logo and the history file, and opens the version query; hiding closes
 * that query again. Switching tabs shows the toolbar on the database tab only. One instance is
 * kept in AboutForm and reached through AboutDialog.
 */
#include "core/about.h"

#include "core/DialogOnDemand.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/about_resstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/vinfo.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AboutTexts;

// Set by the constructor and cleared by the destructor only while it still points to that
// instance.
TAboutForm* AboutForm = nullptr;

std::vector<const platform::ResourceString*> about_ResourceStrings()
{
    return {ABOUT_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

using platform::named;

constexpr const char* ProgramTitle = "Karvex Tool";
constexpr const char* CaptionSuffix = " - Karvex-Tool";

// Clang is tested first because it also defines __GNUC__; other compilers get only the language
// standard number.
QString compilerText()
{
#if defined(__clang__)
    return QStringLiteral("Clang ") + QLatin1String(__clang_version__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC ") + QLatin1String(__VERSION__);
#else
    return QStringLiteral("C++ %1").arg(__cplusplus);
#endif
}

QString joined(const platform::ResourceString& a, const platform::ResourceString& b)
{
    return a.text() + u' ' + b.text();
}

}  // namespace

// "10.11.6-MariaDB-0+deb12u1" is cut at its first '-' to "MariaDB 10.11.6".
// "5.5.5-10.4.32-MariaDB" first loses its prefix, giving "MariaDB 10.4.32" rather than "MariaDB
// 5.5.5". Any version without "MariaDB" is named MySQL, e.g. "8.0.36-0ubuntu" becomes "MySQL
// 8.0.36". An empty or blank version returns the protocol.
QString DatabaseServerName(const QString& serverVersion, const QString& protocol)
{
    QString version = serverVersion.trimmed();
    if (version.isEmpty())
        return protocol;
    const bool mariadb = version.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
    // MariaDB before 11 may answer with the old replication prefix "5.5.5-" before its own number.
    if (mariadb && version.startsWith(QLatin1String("5.5.5-")))
        version = version.mid(6);
    const QString number = version.section(u'-', 0, 0);
    return (mariadb ? QStringLiteral("MariaDB ") : QStringLiteral("MySQL ")) + number;
}

QString ProgramFourPartVersion()
{
    TVersionInfo info;
    info.LoadVersionResource();
    const auto& v = info.FileVersion();
    // The four parts of the file version are read by index 0 to 3.
    return QString::asprintf("%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    AboutForm = this;
    // CustomizeWindowHint drops the default title-bar buttons, so only the title and the close
    // button remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpKeyword(this, QStringLiteral("html/Information.html"));
    ZQuery_AppVersion.setName(QStringLiteral("ZQuery_AppVersion"));

    auto* column = new QVBoxLayout(this);
    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    DBNavigator1 = named(new platform::DBNavigator(ToolBar1), "DBNavigator1");
    // The navigator, the grid and DBMemo1 are all bound to ZQuery_AppVersion, so they follow one
    // current row; moving in the grid changes the update text shown below it.
    DBNavigator1->setDataSet(&ZQuery_AppVersion);
    DBNavigator1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ToolBar1->addWidget(DBNavigator1);
    DBNavigator1_Refresh = named(new QToolButton(ToolBar1), "DBNavigator1_Refresh");
    DBNavigator1_Refresh->setIcon(platform::standardIcon(QStyle::SP_BrowserReload));
    ToolBar1->addWidget(DBNavigator1_Refresh);
    // The bar keeps its room while hidden, so the tab row below it stays in place.
    QSizePolicy barPolicy = ToolBar1->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    ToolBar1->setSizePolicy(barPolicy);
    column->addWidget(ToolBar1);

    PageControl1 = named(new QTabWidget(this), "PageControl1");

    TabSheet1 = named(new QWidget(PageControl1), "TabSheet1");
    auto* facts = new QGridLayout(TabSheet1);
    // Each label is parented to TabSheet1 and named for lookup by name.
    auto label = [this](const char* name) { return named(new QLabel(TabSheet1), name); };
    Label1 = label("Label1");
    Label2 = label("Label2");
    Label3 = label("Label3");
    Label4 = label("Label4");
    Label5 = label("Label5");
    Label6 = label("Label6");
    Label7 = label("Label7");
    Label10 = label("Label10");
    Label8 = label("Label8");
    Label9 = label("Label9");
    Label11 = label("Label11");
    Label12 = label("Label12");
    Image1 = label("Image1");
    QFont bold = Label2->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    Label2->setFont(bold);
    Label9->setCursor(Qt::PointingHandCursor);
    Label9->setTextFormat(Qt::PlainText);
    // Label9 acts as a link through eventFilter rather than through rich text, since its text
    // format is plain.
    Label9->installEventFilter(this);
    QPalette link = Label9->palette();
    link.setColor(QPalette::WindowText, link.color(QPalette::Link));
    Label9->setPalette(link);
    QFont underlined = Label9->font();
    underlined.setUnderline(true);
    Label9->setFont(underlined);
    for (QLabel* l : {Label5, Label7, Label10, Label9})
        l->setTextInteractionFlags(l == Label9 ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    Image1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Image1->setMaximumSize(220, 120);
    Image1->setScaledContents(false);
    facts->addWidget(Label1, 0, 0);
    facts->addWidget(Label2, 0, 1);
    // The logo spans rows 0 to 2 in the right column; row 5 stretches so that the library and
    // compiler lines sit at the bottom.
    facts->addWidget(Image1, 0, 2, 3, 1);
    facts->addWidget(Label3, 1, 1);
    facts->addWidget(Label4, 2, 0);
    facts->addWidget(Label5, 2, 1);
    facts->addWidget(Label6, 3, 0);
    auto* database = new QHBoxLayout();
    database->addWidget(Label7);
    database->addSpacing(24);
    database->addWidget(Label10);
    database->addStretch(1);
    facts->addLayout(database, 3, 1, 1, 2);
    facts->addWidget(Label8, 4, 0);
    facts->addWidget(Label9, 4, 1, 1, 2);
    facts->setRowStretch(5, 1);
    facts->addWidget(Label11, 6, 0, 1, 3);
    facts->addWidget(Label12, 7, 0, 1, 3);
    facts->setColumnStretch(1, 1);
    // Tab captions stay empty here and are set by FormShow on each show. The tabs are added in the
    // order TabSheet1, TabSheet3, TabSheet2.
    PageControl1->addTab(TabSheet1, QString());

    TabSheet3 = named(new QWidget(PageControl1), "TabSheet3");
    auto* history = new QVBoxLayout(TabSheet3);
    RichMemo1 = named(new platform::DBRichMemo(TabSheet3), "RichMemo1");
    RichMemo1->setReadOnly(true);
    history->addWidget(RichMemo1);
    PageControl1->addTab(TabSheet3, QString());

    TabSheet2 = named(new QWidget(PageControl1), "TabSheet2");
    auto* versions = new QVBoxLayout(TabSheet2);
    DBGrid1 = named(new platform::DBGrid(TabSheet2), "DBGrid1");
    DBGrid1->setDataSet(&ZQuery_AppVersion);
    DBGrid1->setRowSelect(true);
    DBGrid1->setColumns({{QStringLiteral("APPVERSION"), {}, 0},
                         {QStringLiteral("DBVERSION"), {}, 0},
                         {QStringLiteral("LASTUPDATE"), {}, 0},
                         {QStringLiteral("benutzer"), {}, 0}});
    // Widths set apart from the columns: a width bound with the column becomes the title's size
    // hint, and a hint of height 0 on every column hides the title row.
    const int widths[] = {90, 90, 130, 180};
    // The widths go by position, in the order the columns were set above.
    for (int i = 0; i < int(std::size(widths)); ++i)
        DBGrid1->setGridColumnWidth(i, widths[i]);
    // The grid and the update group share the page's height 3 to 2.
    versions->addWidget(DBGrid1, 3);
    GroupBox1 = named(new QGroupBox(TabSheet2), "GroupBox1");
    auto* update = new QVBoxLayout(GroupBox1);
    DBMemo1 = named(new platform::DBMemo(GroupBox1), "DBMemo1");
    DBMemo1->setReadOnly(true);
    DBMemo1->setDataSet(&ZQuery_AppVersion);
    DBMemo1->setFieldName(QStringLiteral("DBUPDATE"));
    update->addWidget(DBMemo1);
    versions->addWidget(GroupBox1, 2);
    PageControl1->addTab(TabSheet2, QString());
    column->addWidget(PageControl1, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BitBtn1 = named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
    BitBtn1->setIcon(platform::standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    buttons->addWidget(BitBtn1);
    column->addLayout(buttons);
    // The dialog is fixed at 620 by 460 and cannot be resized.
    setFixedSize(620, 460);

    // OK closes the dialog with result 1.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });
    connect(DBNavigator1_Refresh, &QToolButton::clicked, this, [this] {
        RunGuarded([this] {
            // Refresh does nothing while the query is closed, as it stays when there is no
            // connection.
            if (ZQuery_AppVersion.active())
                ZQuery_AppVersion.refresh();
        });
    });
    // Starts with the query closed; FormShow sets its connection and SQL before opening it.
    FormCreate();
}

TAboutForm::~TAboutForm()
{
    if (AboutForm == this)
        AboutForm = nullptr;
}

TAboutForm& AboutDialog()
{
    return OnFirstUse(AboutForm);
}

void TAboutForm::FormCreate()
{
    ZQuery_AppVersion.close();
}

void TAboutForm::FormClose()
{
    ZQuery_AppVersion.close();
}

void TAboutForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base handling on every show, so texts and data are read anew each time the
    // dialog opens.
    RunGuarded([this] { FormShow(); });
}

void TAboutForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Closing the query on hide makes the next show read the version rows again.
    FormClose();
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    // A left-button release on the home-page label is consumed here; every other event goes on to
    // the dialog.
    if (watched == Label9 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label9Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::pageChanged(int index)
{
    // Pages are matched by widget, not by index, because the tab order differs from the sheet
    // numbers: TabSheet3 is the second tab.
    QWidget* page = PageControl1->widget(index);
    if (page == TabSheet1)
        TabSheet1Show();
    else if (page == TabSheet2)
        TabSheet2Show();
    else if (page == TabSheet3)
        TabSheet3Show();
}

void TAboutForm::TabSheet1Show()
{
    ToolBar1->hide();
}

void TAboutForm::TabSheet3Show()
{
    ToolBar1->hide();
}

void TAboutForm::TabSheet2Show()
{
    ToolBar1->show();
}

void TAboutForm::Label9Click()
{
    // An empty label opens nothing.
    if (!Label9->text().isEmpty())
        OpenWebAddress(Label9->text());
}

void TAboutForm::FormShow()
{
    // 1. Captions.
    setWindowTitle(rsfabout.text() + QLatin1String(CaptionSuffix));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), rsapplication);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet3), joined(rsapplication, rshistorie));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), joined(rsdatabase, rshistorie));
    GroupBox1->setTitle(joined(rsdatabase, rsupdates));
    Label1->setText(rsapplication);
    Label2->setText(QLatin1String(ProgramTitle));
    Label4->setText(rssystemid);
    Label6->setText(rsdatabase);
    Label8->setText(rshomepage);
    for (int i = 0; i < DBGrid1->columnCount(); ++i) {
        // Titles go by column position; this array has four entries, one for each column set in
        // the constructor.
        const platform::ResourceString* titles[] = {&rsversion, &rsdatabase, &rsupdate, &rsuser};
        DBGrid1->setColumnTitle(i, titles[i]->text());
    }

    // 2. Build lines; the navigator shows with its page only.
    Label11->setText(rsuilibrary.text() + u' ' + QLatin1String(QT_VERSION_STR));
    Label12->setText(rscompiler.text() + u' ' + compilerText());
    // Hidden here as well because the first tab is made current at the end; if it already is,
    // currentChanged is not emitted and TabSheet1Show does not run.
    ToolBar1->hide();

    // 3. Schema version.
    Label7->setText(DBConfig.Protokoll);
    Label10->clear();
    // DataModul may be null; then all database reads below are skipped and Label7 keeps the
    // protocol.
    const bool connected = DataModul && DataModul->connected();
    // Closed before its connection and SQL are replaced, and opened again only in step 8.
    ZQuery_AppVersion.close();
    if (connected) {
        ZQuery_AppVersion.setConnection(&DataModul->ZConnection);
        ZQuery_AppVersion.sql().clear();
        ZQuery_AppVersion.sql().add(QStringLiteral("select av.id, av.appversion, av.dbversion, av.lastupdate, av.lastuser, av.dbupdate,"));
        ZQuery_AppVersion.sql().add(QStringLiteral("concat(u.vorname,' ',u.nachname) as Benutzer"));
        ZQuery_AppVersion.sql().add(QStringLiteral("from appversion av"));
        ZQuery_AppVersion.sql().add(QStringLiteral("left join users u on (av.lastuser = u.id)"));
        ZQuery_AppVersion.sql().add(QStringLiteral("order by av.id desc"));

        platform::Query dbVersion(&DataModul->ZConnection);
        dbVersion.sql().add(QStringLiteral("select * from dbversion"));
        dbVersion.open();
        // Only the first row of dbversion is read; the value is also kept in AppConfig.DBVersion
        // for the rest of the program.
        const QString version = dbVersion.fieldByName(QStringLiteral("version")).asString();
        AppConfig.DBVersion = version;
        QString text = rsversion.text() + u' ' + version;
        // Schemas that record when they were changed carry a modification date.
        if (const platform::Field* modified = dbVersion.findField(QStringLiteral("moddate")); modified && !modified->isNull())
            text += u' ' + modified->displayText();
        Label10->setText(text);
        dbVersion.close();
        // The protocol shown at first is replaced by the server's name once a connection exists.
        Label7->setText(DatabaseServerName(DataModul->ZConnection.serverVersion(), DBConfig.Protokoll));
    }

    // 4. Program version.
    Label3->setText(rsversion.text() + u' ' + ProgramFourPartVersion());

    // 5. Home page and system id from the settings file.
    QString homepage;
    QString systemId;
    const QString configFile = AppConfig.ConfigDir + QLatin1String(ConfigFileName);
    if (platform::fileExists(configFile)) {
        const platform::IniFile ini(configFile);
        homepage = ini.readString(QLatin1String(ConfigKeys::Homepage.section), QLatin1String(ConfigKeys::Homepage.key));
        systemId = ini.readString(QLatin1String(ConfigKeys::System.section), QLatin1String(ConfigKeys::System.key));
    }
    Label9->setText(homepage);
    // Without a home page, both its caption and the link are hidden.
    Label8->setVisible(!homepage.isEmpty());
    Label9->setVisible(!homepage.isEmpty());
    Label5->setText(systemId);
    // Without a system id, its caption is cleared as well.
    if (systemId.isEmpty())
        Label4->clear();

    // 6. Logo.
    const QString logo = platform::configFolder() + QStringLiteral("logo.jpg");
    QPixmap picture;
    if (platform::fileExists(logo) && picture.load(logo))
        Image1->setPixmap(picture.scaled(Image1->maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Image1->clear();

    // 7. Program history; a file that cannot be read leaves the page empty.
    RichMemo1->clear();
    const QString history = platform::configFolder() + QStringLiteral("updates/historie.rtf");
    if (platform::fileExists(history))
        RichMemo1->loadRtfFile(history);

    // 8. Versions.
    if (connected)
        ZQuery_AppVersion.open();

    // 9. History pages for administrators only.
    const bool admin = CurrentUser.radmin == 1;
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), admin);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), admin);
    // Every show starts on the first tab, whichever tab was open before.
    PageControl1->setCurrentWidget(TabSheet1);
}

void ShowAboutBox()
{
    // Created on first call and then reused, so each later call shows the same dialog again.
    platform::interaction().execDialog(AboutDialog());
}
