/*
 * Tests the about box opened by ShowAboutBox: which pages a user sees depending on rights, the
 * facts labels filled from configuration, database and build, the program history loaded from an
 * RTF file, the database history grid with its navigator and memo, the homepage link, the
 * translated captions, and how the server name is built from its version string. Before each test
 * the fixture connects a data module to its own database and seeds one version row, one user and
 * two update rows. Each test then writes the configuration it needs, and the scripted dialog
 * callback runs its checks while the box is open.
 */
#include "TestPaths.h"
#include "CoreFixture.h"

#include "core/Karvex_MainData.h"
#include "core/about.h"
#include "core/about_resstrings.h"

#include "platform/text/RtfWriter.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

class AboutTest : public CoreFixture {
protected:
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("About")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        DBConfig.Protokoll = "MySQL";
        // Clearing first leaves exactly one version row, the one the box reports.
        db->exec("delete from dbversion");
        db->exec("insert into dbversion (version, moddate) values ('1.4.2', '2024-03-02 09:31:00')");
        db->exec("insert into users (locid, login, vorname, nachname) values (1, 'ab', 'Anna', 'Berg')");
        // The first update row gets Anna as its last user; the second has NULL, which shows as an
        // empty user cell.
        const QString anna = QString::number(db->connection().lastInsertId());
        db->exec("insert into appversion (appversion, dbversion, lastuser, lastupdate, dbupdate) values "
                 "('1.0.4', '1.4.1', " + anna + ", '2024-01-10 08:00:00', 'System Eintrag vom 10.01.2024'), "
                 "('Update', '1.4.2', NULL, '2024-03-02 09:30:00', 'ALTER TABLE teile ADD COLUMN x INT')");
        // The form is made up front so that its result and query can be inspected after
        // ShowAboutBox returns.
        box = std::make_unique<TAboutForm>();
    }
    void TearDown() override
    {
        box.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    void writeConfig(const QByteArray& homepage, const QByteArray& system)
    {
        // An empty homepage or system value is meant to hide or empty the matching labels, as the
        // test for other users checks.
        writeFile(configPath(), "[Anwendung]\nStandort=Werk Nord\nSystem=" + system + "\n[Service]\nHomepage=" + homepage + "\n");
    }
    void writeHistory(const QString& text)
    {
        // The history is read from updates/historie.rtf below incDir(), so it is written there as
        // real RTF through the platform writer.
        QDir().mkpath(incDir() + "updates");
        QTextDocument doc;
        doc.setPlainText(text);
        writeFile(incDir() + "updates/historie.rtf", platform::writeRtf(doc));
    }
    // Hidden pages stay in PageControl1 with isTabVisible false, so only the visible tab texts
    // count as shown.
    static QStringList shownPages(const TAboutForm& f)
    {
        QStringList pages;
        for (int i = 0; i < f.PageControl1->count(); ++i)
            if (f.PageControl1->isTabVisible(i))
                pages << f.PageControl1->tabText(i);
        return pages;
    }
    static QStringList gridRows(const platform::DBGrid& grid)
    {
        QStringList rows;
        const auto* model = grid.model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            // Cells are joined with '|', so a NULL user cell leaves the row ending in '|'.
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    static QStringList gridTitles(const platform::DBGrid& grid)
    {
        QStringList titles;
        // Horizontal header data gives the column captions the grid shows.
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            titles << grid.model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    }
    static void click(QWidget* w)
    {
        // Press and release are sent straight to the widget at (2,2), because a label has no
        // click(); this is what makes the homepage label open its link.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }

    static std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TAboutForm> box;
};

std::unique_ptr<TestDatabase> AboutTest::db;

// The four-part build version from the compile-time definitions, as Label3 is expected to show it.
const QString fourPartVersion = QStringLiteral("%1.%2.%3.%4")
                                    .arg(KARVEX_VERSION_MAJOR)
                                    .arg(KARVEX_VERSION_MINOR)
                                    .arg(KARVEX_VERSION_PATCH)
                                    .arg(KARVEX_VERSION_BUILD);

TEST_F(AboutTest, AdministratorSeesFactsHistoryAndVersionTable)
{
    CurrentUser.radmin = 1;
    writeConfig("https://karvex.example", "aB3dE5gH7jK9");
    writeHistory("1.0.4: Reparaturlisten drucken");
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    // A logo.jpg in incDir() is what gives Image1 a picture; the test for other users has none and
    // expects a null pixmap.
    ASSERT_TRUE(logo.save(incDir() + "logo.jpg"));

    ScriptedInteraction ui;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAboutForm&>(d);
        EXPECT_EQ(f.windowTitle(), "Über - Karvex-Tool");
        EXPECT_EQ(shownPages(f), QStringList({"Programm", "Programm Historie", "Datenbank Historie"}));
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet1);
        // The navigator tool bar belongs to the database history page, so it is hidden while the
        // first page is current.
        EXPECT_TRUE(f.ToolBar1->isHidden());

        EXPECT_EQ(f.Label1->text(), "Programm");
        EXPECT_EQ(f.Label2->text(), "Karvex Tool");
        EXPECT_EQ(f.Label3->text(), "Version " + fourPartVersion);
        EXPECT_EQ(f.Label4->text(), "System-ID");
        EXPECT_EQ(f.Label5->text(), "aB3dE5gH7jK9");
        EXPECT_EQ(f.Label6->text(), "Datenbank");
        EXPECT_TRUE(f.Label7->text().startsWith("MariaDB 1")) << f.Label7->text().toStdString();
        // The version row's moddate is shown as day.month.year hours:minutes after the version
        // number.
        EXPECT_EQ(f.Label10->text(), "Version 1.4.2 02.03.2024 09:31");
        EXPECT_EQ(f.Label8->text(), "Hompage");
        EXPECT_FALSE(f.Label8->isHidden());
        EXPECT_EQ(f.Label9->text(), "https://karvex.example");
        EXPECT_TRUE(f.Label11->text().startsWith("Oberfläche: Qt 6.")) << f.Label11->text().toStdString();
        EXPECT_TRUE(f.Label12->text().startsWith("Übersetzt mit ")) << f.Label12->text().toStdString();
        ASSERT_TRUE(f.Image1->pixmap().isNull() == false);

        EXPECT_EQ(f.RichMemo1->toPlainText(), "1.0.4: Reparaturlisten drucken");
        EXPECT_TRUE(f.RichMemo1->isReadOnly());

        // The navigator comes and goes with its page; the tab row stays where it is.
        f.show();
        QApplication::processEvents();
        // Events are processed first so the layout has settled before the tab row position is
        // taken.
        const QPoint tabRow = f.PageControl1->tabBar()->mapTo(&f, QPoint());
        f.PageControl1->setCurrentWidget(f.TabSheet2);
        EXPECT_FALSE(f.ToolBar1->isHidden());
        QApplication::processEvents();
        EXPECT_EQ(f.PageControl1->tabBar()->mapTo(&f, QPoint()), tabRow);
        EXPECT_EQ(gridTitles(*f.DBGrid1), QStringList({"Version", "Datenbank", "update", "Benutzer"}));
        // The newer update row comes first, and the memo below shows the current row's update text
        // until the navigator moves on.
        EXPECT_EQ(gridRows(*f.DBGrid1),
                  QStringList({"Update|1.4.2|02.03.2024 09:30|", "1.0.4|1.4.1|10.01.2024 08:00|Anna Berg"}));
        EXPECT_EQ(f.GroupBox1->title(), "Datenbank Update");
        EXPECT_EQ(f.DBMemo1->toPlainText(), "ALTER TABLE teile ADD COLUMN x INT");
        f.DBNavigator1->nextButton()->click();
        EXPECT_EQ(f.DBMemo1->toPlainText(), "System Eintrag vom 10.01.2024");
        f.PageControl1->setCurrentWidget(f.TabSheet3);
        EXPECT_TRUE(f.ToolBar1->isHidden());

        click(f.Label9);
        // Closing with BitBtn1 gives the result 1 checked after the box returns.
        f.BitBtn1->click();
    });
    ShowAboutBox();
    EXPECT_EQ(box->result(), 1);
    // The label click is recorded by the scripted interaction instead of opening a browser.
    EXPECT_EQ(ui.openedDocuments(), QStringList({"https://karvex.example"}));
    EXPECT_EQ(AppConfig.DBVersion, "1.4.2");
    EXPECT_FALSE(box->ZQuery_AppVersion.active()) << "closing the box closes its query";
}

TEST_F(AboutTest, VersionRowGetsItsModificationDateWhenWritten)
{
    db->exec("delete from dbversion");
    // The window of two seconds either side allows for clock differences and rounding of the
    // stored time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    // No moddate is given, so the value checked is the one the database fills in itself.
    db->exec("insert into dbversion (version) values ('1.5.0')");
    const QDateTime written = db->scalar("select moddate from dbversion").toDateTime();
    EXPECT_GE(written, before);
    EXPECT_LE(written, QDateTime::currentDateTime().addSecs(2));

    ScriptedInteraction ui;
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(static_cast<TAboutForm&>(d).Label10->text(),
                  "Version 1.5.0 " + written.toString("dd.MM.yyyy hh:mm"));
        static_cast<TAboutForm&>(d).BitBtn1->click();
    });
    ShowAboutBox();
}

TEST_F(AboutTest, OtherUserSeesTheProgramPageOnlyWithoutEmptySettings)
{
    // Empty homepage and system values, and the history file below, must not appear for a user
    // without the admin right.
    writeConfig("", "");
    writeHistory("geheim");
    // The user-management right alone is not enough for the history pages.
    CurrentUser.ruserm = 1;
    ScriptedInteraction ui;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAboutForm&>(d);
        EXPECT_EQ(shownPages(f), QStringList({"Programm"}));
        EXPECT_TRUE(f.Label8->isHidden());
        EXPECT_TRUE(f.Label9->isHidden());
        EXPECT_TRUE(f.Label4->text().isEmpty());
        EXPECT_TRUE(f.Label5->text().isEmpty());
        EXPECT_TRUE(f.Image1->pixmap().isNull());
        // Clicking the hidden label must open nothing, as checked after the box closes.
        click(f.Label9);
    });
    ShowAboutBox();
    EXPECT_TRUE(ui.openedDocuments().isEmpty());
}

TEST_F(AboutTest, AdministratorWithoutHistoryFileGetsAnEmptyHistoryPage)
{
    CurrentUser.radmin = 1;
    writeConfig("https://karvex.example", "aB3dE5gH7jK9");
    // A file that is no RTF at all leaves the page as empty as a missing one.
    for (const bool present : {false, true}) {
        if (present) {
            QDir().mkpath(incDir() + "updates");
            writeFile(incDir() + "updates/historie.rtf", "kein RTF");
        }
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TAboutForm&>(d);
            // All three pages still show for the administrator, only the history text stays empty.
            EXPECT_EQ(shownPages(f).size(), 3);
            EXPECT_TRUE(f.RichMemo1->toPlainText().isEmpty());
        });
        ShowAboutBox();
    }
}

TEST_F(AboutTest, CaptionsFollowTheLanguage)
{
    CurrentUser.radmin = 1;
    // English is loaded from the lang folder of the source tree, so the captions below come from
    // that translation.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), "en"));
    ScriptedInteraction ui;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAboutForm&>(d);
        EXPECT_EQ(f.windowTitle(), "About - Karvex-Tool");
        EXPECT_EQ(shownPages(f), QStringList({"Program", "Program History", "Database History"}));
        EXPECT_EQ(gridTitles(*f.DBGrid1), QStringList({"Version", "Database", "Updated", "User"}));
        EXPECT_EQ(f.Label8->text(), "Home page");
    });
    ShowAboutBox();
}

// The server name comes from the version string with a fallback for an empty one: "MariaDB"
// anywhere marks MariaDB, the leading "5.5.5-" is skipped to reach its real version, and any other
// string is MySQL with the part before the first '-'.
TEST(About, TheServerIsNamedByItsVersionString)
{
    const struct {
        const char* version;
        const char* shown;
    } cases[] = {
        {"10.11.6-MariaDB-0+deb12u1", "MariaDB 10.11.6"},
        {"11.4.2-MariaDB-log", "MariaDB 11.4.2"},
        {"5.5.5-10.3.39-MariaDB", "MariaDB 10.3.39"},
        {"8.0.36", "MySQL 8.0.36"},
        {"8.0.36-0ubuntu0.22.04.1", "MySQL 8.0.36"},
        {"", "mysql"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseServerName(c.version, "mysql"), c.shown) << c.version;
}

TEST(AboutTexts, EveryTextHasItsEnglishTranslation)
{
    // Checks that every resource string of the about box has an English text.
    testsupport::expectEnglishTexts(about_ResourceStrings());
}

}  // namespace
