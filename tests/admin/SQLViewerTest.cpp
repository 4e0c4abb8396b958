/*
 * Tests the SQL viewer window on AdminFixture, which provides the viewer, the configured and the
 * other test database and helpers such as showViewer, execute and settle. Free tests pin
 * IsResultQuery's lower-case substring rule and QuoteIdentifier's backtick doubling. The fixture
 * tests cover several areas: the lists of databases, tables and columns, and the return of the
 * shared connection to the configured database whenever another window is active. They also cover
 * queries against statements, the keys that run the memo, failures and lost connections, and
 * unusual values in the result grid. Saving and opening SQL files, a screenshot and the English
 * entries of both windows' texts follow.
 */
#include "AdminFixture.h"

#include "admin/SQLViewer_resstrings.h"
#include "admin/ShowQuery_resstrings.h"

#include "platform/ui/DBGrid.h"

#include "support/TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <chrono>
#include <thread>

using testsupport::ScriptedInteraction;

namespace {

class SQLViewer : public AdminFixture {
protected:
    // Both overloads return the item texts in list order.
    static QStringList items(const QComboBox* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }
    static QStringList items(const QListWidget* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->item(i)->text();
        return list;
    }
    void chooseDatabase(const QString& name)
    {
        // An ASSERT in this void helper returns from the helper only, not from the calling test.
        const int index = viewer->ComboBox_Database->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        viewer->ComboBox_Database->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // pick would emit it.
        viewer->ComboBox_Database->activated(index);
    }
    // The table name goes in unquoted; callers pass fixed names only.
    int rowsOf(const char* table) { return db->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(); }
};

TEST(SQLViewerRules, ResultQueriesAreFoundByLowerCaseWords)
{
    struct Case {
        const char* text;
        bool result;
    } cases[] = {
        {"select * from users", true},
        {"show tables", true},
        {"SELECT * FROM users", false},
        {"SHOW TABLES", false},
        {"update anlagen set name = 'showroom'", true},  // the rule is a plain substring
        {"delete from teile", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsResultQuery(QString::fromUtf8(c.text)), c.result) << c.text;
}

TEST(SQLViewerRules, IdentifiersAreQuotedWithDoubledBackticks)
{
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("users")), QStringLiteral("`users`"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
    // Each backtick inside is doubled, so the whole text stays one quoted identifier.
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("`; drop table x; `")), QStringLiteral("```; drop table x; ```"));
}

// The server's own databases stay out, the rest keep the server's order; the configured database
// is chosen with its tables and the first table's columns.
TEST_F(SQLViewer, ListsTheDatabasesTablesAndColumnsOfTheServer)
{
    ScriptedInteraction ui;
    // Listed directly after "mysql" by the server.
    db->exec(QStringLiteral("create database if not exists mysql_archiv_%1").arg(QCoreApplication::applicationPid()));
    const QString archive = QStringLiteral("mysql_archiv_%1").arg(QCoreApplication::applicationPid());
    showViewer();
    const QStringList databases = items(viewer->ComboBox_Database);
    db->exec(QStringLiteral("drop database %1").arg(archive));

    for (const char* excluded : {"information_schema", "performance_schema", "mysql"})
        EXPECT_FALSE(databases.contains(QLatin1String(excluded))) << excluded;
    // A name that starts with "mysql" must stay listed, so only the three exact server names are
    // left out.
    EXPECT_TRUE(databases.contains(archive));
    EXPECT_TRUE(databases.contains(other->name()));
    QStringList sorted = databases;
    sorted.sort();
    // Here the server's order is alphabetical, so sorting the list must not change it.
    EXPECT_EQ(databases, sorted) << "the server's order";
    EXPECT_EQ(viewer->ComboBox_Database->currentText(), db->name());

    EXPECT_TRUE(items(viewer->ListBox1).contains(QStringLiteral("users")));
    // The table list and the table box hold the same names, and the first table is chosen.
    EXPECT_EQ(items(viewer->ListBox1), items(viewer->ComboBox_Tables));
    EXPECT_EQ(viewer->ComboBox_Tables->currentIndex(), 0);
    const QString firstTable = viewer->ComboBox_Tables->currentText();
    // Its columns are read directly with SHOW COLUMNS on the quoted name, to compare with
    // ListBox2.
    platform::Query columns(&data->ZConnection, QStringLiteral("show columns from ") + QuoteIdentifier(firstTable));
    columns.open();
    QStringList expected;
    for (; !columns.eof(); columns.next())
        expected << columns.field(0).asString();
    EXPECT_EQ(items(viewer->ListBox2), expected);

    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("SQL Viewer"));
    EXPECT_EQ(viewer->GroupBox_SQL->title(), QStringLiteral("SQL Statement"));
    // With an empty memo, the run and save buttons start disabled.
    EXPECT_FALSE(viewer->BitBtn2->isEnabled());
    EXPECT_FALSE(viewer->BitBtn3->isEnabled());
    EXPECT_EQ(viewer->StatusPanel_Protocol->text(), QStringLiteral("MySQL"));
    EXPECT_EQ(viewer->StatusPanel_Server->text(), TestDatabase::host());
    EXPECT_EQ(viewer->StatusPanel_Database->text(), db->name());
}

TEST_F(SQLViewer, OtherProtocolLeavesTheListsEmpty)
{
    // Under any protocol other than MySQL the lists stay empty, but a statement still runs.
    DBConfig.Protokoll = QStringLiteral("MSSQL");
    ScriptedInteraction ui;
    showViewer();
    EXPECT_EQ(viewer->ComboBox_Database->count(), 0);
    EXPECT_EQ(viewer->ListBox1->count(), 0);
    execute(QStringLiteral("insert into areas (locid, name) values (1, 'Versand')"));
    EXPECT_EQ(rowsOf("areas"), 1);
}

// A table name with backticks is quoted, so its columns are listed.
TEST_F(SQLViewer, ChosenDatabaseListsItsTablesAndQuotedColumns)
{
    ScriptedInteraction ui;
    showViewer();
    chooseDatabase(other->name());
    EXPECT_EQ(currentDatabase(), other->name());
    // The columns of "lager`halle" show up only because the table name is quoted.
    EXPECT_EQ(items(viewer->ListBox1), (QStringList{QStringLiteral("lager`halle"), QStringLiteral("regal")}));
    EXPECT_EQ(items(viewer->ListBox2), (QStringList{QStringLiteral("nr"), QStringLiteral("bez`eichnung")}));
    // The second table, regal, has the single column id.
    viewer->ComboBox_Tables->setCurrentIndex(1);
    viewer->ComboBox_Tables->activated(1);
    EXPECT_EQ(items(viewer->ListBox2), QStringList{QStringLiteral("id")});
}

// Leaving the viewer puts the shared connection back on the configured database, coming back
// returns to the viewer's choice, also after a "USE" typed into the memo; the result window and
// the file dialogs count as part of the viewer. The session and the lists on it stay open.
TEST_F(SQLViewer, OtherWindowsAlwaysWorkOnTheConfiguredDatabase)
{
    ScriptedInteraction ui;
    // An open query and a session variable on the shared connection; both must still be there at
    // the end, which shows the viewer switched databases on the same session.
    data->ZQuery_Inbox.setSql(QStringLiteral("select id from users"));
    data->ZQuery_Inbox.open();
    data->ZConnection.exec(QStringLiteral("SET @marker = 7"));
    QWidget mainWindow;
    mainWindow.resize(200, 100);
    mainWindow.show();
    showViewer();
    viewer->activateWindow();
    settle();
    // The test needs a platform that really activates windows.
    ASSERT_EQ(QApplication::activeWindow(), viewer.get()) << "the platform must activate windows";
    chooseDatabase(other->name());
    ASSERT_EQ(currentDatabase(), other->name());

    // Activating another window must put the server session and the connection's own database
    // value back on the configured database.
    mainWindow.activateWindow();
    settle();
    EXPECT_EQ(currentDatabase(), db->name());
    EXPECT_EQ(data->ZConnection.database(), db->name());
    viewer->activateWindow();
    settle();
    EXPECT_EQ(currentDatabase(), other->name());

    // The result window, shown while the connection points at the chosen database.
    QString seenInResult;
    // The result window is modal; while it is shown, the session must still be on the viewer's
    // choice.
    ui.expectDialog([&](QDialog& dialog) {
        settle();
        seenInResult = currentDatabase();
        dialog.done(0);
    }, QStringLiteral("ShowQueryForm"));
    execute(QStringLiteral("select * from regal"));
    EXPECT_EQ(seenInResult, other->name());

    // A database switched in the memo is found by asking the server.
    mainWindow.activateWindow();
    settle();
    viewer->activateWindow();
    settle();
    // Right after USE the session is on the configured database; after leaving and coming back,
    // the viewer's choice in the box is restored.
    execute(QStringLiteral("USE ") + db->name());
    EXPECT_EQ(currentDatabase(), db->name());
    mainWindow.activateWindow();
    settle();
    viewer->activateWindow();
    settle();
    EXPECT_EQ(currentDatabase(), other->name());

    // After BitBtn1 the session is on the configured database, with the inbox query still open and
    // @marker still 7.
    viewer->BitBtn1->click();
    settle();
    EXPECT_EQ(currentDatabase(), db->name());
    EXPECT_TRUE(data->ZQuery_Inbox.active());
    EXPECT_EQ(data->ZConnection.scalar(QStringLiteral("select @marker")).toInt(), 7);
}

// Captions and buttons follow the text; a query opens the result window, a statement runs
// without one; a text with the lower-case words that returns nothing is reported.
TEST_F(SQLViewer, QueriesOpenTheResultWindowAndStatementsRunWithout)
{
    ScriptedInteraction ui;
    showViewer();
    // Any text in the memo changes the caption and enables both buttons; clearing it brings back
    // "SQL Statement".
    viewer->SQLCommandEdit->setPlainText(QStringLiteral("INSERT INTO areas (locid, name) VALUES (1, 'Lager')"));
    EXPECT_EQ(viewer->GroupBox_SQL->title(), QStringLiteral("nicht visuelle Abfrage"));
    EXPECT_TRUE(viewer->BitBtn2->isEnabled());
    EXPECT_TRUE(viewer->BitBtn3->isEnabled());
    viewer->SQLCommandEdit->setPlainText(QString());
    EXPECT_EQ(viewer->GroupBox_SQL->title(), QStringLiteral("SQL Statement"));
    EXPECT_FALSE(viewer->BitBtn2->isEnabled());

    // Written in capitals, it runs as a statement, so no result window is queued.
    execute(QStringLiteral("SELECT * FROM areas"));  // capitals: run as a statement
    EXPECT_EQ(viewer->GroupBox_SQL->title(), QStringLiteral("nicht visuelle Abfrage"));
    execute(QStringLiteral("INSERT INTO areas (locid, name) VALUES (1, 'Lager')"));
    EXPECT_EQ(rowsOf("areas"), 1);

    int rowsShown = -1;
    QString title;
    ui.expectDialog([&](QDialog& dialog) {
        // Read while the window is open, since the query is closed again once the window closes.
        rowsShown = viewer->ZQuery.recordCount();
        title = dialog.windowTitle();
        dialog.done(0);
    }, QStringLiteral("ShowQueryForm"));
    execute(QStringLiteral("select * from areas"));
    EXPECT_EQ(rowsShown, 1);
    EXPECT_EQ(title, QStringLiteral("Ansicht Abfrage"));
    EXPECT_FALSE(viewer->ZQuery.active()) << "closed once the window is closed";
    EXPECT_EQ(viewer->GroupBox_SQL->title(), QStringLiteral("SQL Statement"));

    // The text contains "show" inside 'showroom', so it is opened as a query. The update still
    // takes effect, and the error text for the missing result names ZQuery.
    ui.expectMessageContaining(QStringLiteral("ZQuery"));
    execute(QStringLiteral("update areas set name = 'showroom'"));  // opened as a query
    EXPECT_EQ(db->scalar("select name from areas").toString(), QStringLiteral("showroom"));
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(SQLViewer, CtrlEnterAndF9RunTheMemo)
{
    ScriptedInteraction ui;
    showViewer();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool runs;
    } cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_Return, Qt::NoModifier, false},
        {Qt::Key_F9, Qt::NoModifier, true},
        {Qt::Key_F9, Qt::ShiftModifier, true},
        {Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier, true},
    };
    // Counts the inserts expected so far. The first two cases run (2), the next three do not
    // (still 2), and the three F9 cases run (5).
    int expected = 0;
    for (const Case& c : cases) {
        // The memo is reset for each key, so a key that does not run leaves the row count
        // unchanged.
        viewer->SQLCommandEdit->setPlainText(QStringLiteral("INSERT INTO areas (locid, name) VALUES (1, NULL)"));
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(viewer->SQLCommandEdit, &press);
        expected += c.runs ? 1 : 0;
        EXPECT_EQ(rowsOf("areas"), expected) << c.key << " " << c.modifiers.toInt();
        if (c.runs) {
            // Accepted, with the memo unchanged, so no line break was typed into it.
            EXPECT_TRUE(press.isAccepted());
            EXPECT_EQ(viewer->SQLCommandEdit->toPlainText(), QStringLiteral("INSERT INTO areas (locid, name) VALUES (1, NULL)"))
                << "the key is consumed";
        }
    }
}

// Failing statements show the server's text and leave the connection ready for the next one;
// a connection lost during a query is opened again.
TEST_F(SQLViewer, FailuresAreReportedAndTheNextStatementRuns)
{
    ScriptedInteraction ui;
    showViewer();
    chooseDatabase(other->name());
    struct Case {
        const char* sql;
        const char* message;
    } cases[] = {
        {"select * from gibtsnicht", "gibtsnicht"},
        {"select 1; select 2", "syntax"},
        {"INSERT INTO regal VALUES ('kein int')", "Incorrect integer value"},
    };
    // Each failing case is followed by a good insert, so three cases leave three rows.
    for (const Case& c : cases) {
        ui.expectMessageContaining(QLatin1String(c.message));
        execute(QLatin1String(c.sql));
        EXPECT_EQ(ui.pendingExpectations(), 0u) << c.sql;
        execute(QStringLiteral("INSERT INTO regal VALUES (1)"));
    }
    EXPECT_EQ(other->scalar("select count(*) from regal").toInt(), 3);
    other->exec("delete from regal");

    // Several result sets: the first is shown, the rest drained.
    other->exec("drop procedure if exists zwei");
    // The procedure returns two result sets.
    other->exec("create procedure zwei() begin select 1 as a; select 2 as b, 3 as c; end");
    QStringList fields;
    ui.expectDialog([&](QDialog& dialog) {
        fields = viewer->ZQuery.fieldNames();
        dialog.done(0);
    }, QStringLiteral("ShowQueryForm"));
    // "call zwei()" has no lower-case select or show, so the SQL comment supplies the word that
    // makes it a query.
    execute(QStringLiteral("call zwei() -- select"));
    EXPECT_EQ(fields, QStringList{QStringLiteral("a")});
    // The next insert works only if the second result set was drained.
    execute(QStringLiteral("INSERT INTO regal VALUES (2)"));
    EXPECT_EQ(other->scalar("select count(*) from regal").toInt(), 1);

    // The session is killed from outside while a query waits.
    const unsigned long session = data->ZConnection.connectionId();
    auto killer = db->newConnection();
    std::thread kill([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        killer->exec(QStringLiteral("KILL %1").arg(session));
    });
    ui.expectMessageContaining(QStringLiteral("Lost connection"));
    execute(QStringLiteral("select sleep(20)"));
    kill.join();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    ASSERT_TRUE(data->ZConnection.connected());
    // A new session id shows the connection was opened again, and the database goes back to the
    // viewer's choice.
    EXPECT_NE(data->ZConnection.connectionId(), session);
    EXPECT_EQ(currentDatabase(), other->name()) << "back on the viewer's choice";
    execute(QStringLiteral("INSERT INTO regal VALUES (3)"));
    EXPECT_EQ(other->scalar("select count(*) from regal").toInt(), 2);
    other->exec("delete from regal");
}

// Unusual values reach the result window intact.
TEST_F(SQLViewer, UnusualValuesAreShown)
{
    ScriptedInteraction ui;
    showViewer();
    QStringList shown;
    ui.expectDialog([&](QDialog&) {
        const QAbstractItemModel* model = ShowQueryForm->DBGrid1->model();
        for (int c = 0; c < model->columnCount(); ++c)
            shown << model->index(0, c).data().toString();
    }, QStringLiteral("ShowQueryForm"));
    // Four columns: a string with a NUL character inside, emoji with umlauts, 10000 characters,
    // and NULL.
    execute(QStringLiteral("select concat('a', convert(char(0) using utf8mb4), 'b') as nul, '😀 Größe' as emoji, repeat('x', 10000) as lang, NULL as leer"));
    ASSERT_EQ(shown.size(), 4);
    // Three characters, the NUL kept between a and b.
    EXPECT_EQ(shown[0], QString::fromUtf8("a\0b", 3));
    EXPECT_EQ(shown[1], QStringLiteral("😀 Größe"));
    EXPECT_EQ(shown[2].size(), 10000);
    // NULL reaches the grid as a null QString.
    EXPECT_EQ(shown[3], QString());
}

// Saving proposes a time-stamped name in the export folder; a name without extension takes the
// one of the chosen file type. Opening fills the memo with the file.
TEST_F(SQLViewer, SqlTextIsSavedAndOpenedAsFiles)
{
    ScriptedInteraction ui;
    showViewer();
    const QString sql = QStringLiteral("select * from users\nwhere login = 'Jürgen'");
    viewer->SQLCommandEdit->setPlainText(sql);
    // Filter 1 adds .sql and filter 2 adds .txt to a name without extension; a name with its own
    // extension keeps it.
    struct Case {
        const char* chosen;
        int filterIndex;
        const char* written;
    } cases[] = {
        {"abfrage", 1, "abfrage.sql"},
        {"abfrage", 2, "abfrage.txt"},
        {"liste.txt", 1, "liste.txt"},
    };
    for (const Case& c : cases) {
        ui.expectSaveFile(exportFolder() + QLatin1String(c.chosen), c.filterIndex);
        viewer->BitBtn3->click();
        // The file holds the memo text as UTF-8 with one line break added at the end.
        EXPECT_EQ(testsupport::readFile(exportFolder() + QLatin1String(c.written)), sql.toUtf8() + '\n') << c.written;
    }
    EXPECT_FALSE(QFile::exists(exportFolder() + QStringLiteral("abfrage")));
    // The last call is the third save request; the checks below read its start folder, filter and
    // proposed name.
    const platform::FileDialogRequest& request = ui.calls().back().file;
    EXPECT_EQ(request.startFolder, exportFolder());
    EXPECT_TRUE(QDir(exportFolder()).exists());
    EXPECT_EQ(request.filter, QStringLiteral("SQL-Dumps (*.sql) | *.sql|Text Dateien (*.txt) |*.txt"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^query_\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.sql$"))
                    .match(request.proposedName).hasMatch()) << request.proposedName.toStdString();

    viewer->SQLCommandEdit->clear();
    // The CRLF file is read into the memo with LF line breaks and without the final break.
    testsupport::writeFile(exportFolder() + QStringLiteral("dos.sql"), "SHOW TABLES\r\nLIKE 'u%'\r\n");
    ui.expectOpenFile(exportFolder() + QStringLiteral("dos.sql"));
    viewer->BitBtn4->click();
    EXPECT_EQ(viewer->SQLCommandEdit->toPlainText(), QStringLiteral("SHOW TABLES\nLIKE 'u%'"));
    EXPECT_EQ(viewer->GroupBox_SQL->title(), QStringLiteral("nicht visuelle Abfrage"));
    EXPECT_TRUE(viewer->BitBtn2->isEnabled());

    // A folder that cannot be made: a file stands in its place.
    testsupport::writeFile(exportFolder() + QStringLiteral("datei"), "x");
    ui.expectSaveFile(exportFolder() + QStringLiteral("datei/sub/a.sql"));
    ui.expectMessageContaining(QStringLiteral("Die Datei konnte nicht geschrieben werden: ") + exportFolder()
                               + QStringLiteral("datei/sub/a.sql"));
    viewer->BitBtn3->click();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// The viewer beside its result window, grabbed to a PNG file: the one named by KARVEX_SCREENSHOT,
// else a temporary one.
TEST_F(SQLViewer, ScreenshotShowsTheViewerWithAResult)
{
    QTemporaryDir scratch;
    // With no KARVEX_SCREENSHOT set, the picture goes into the temporary folder, which is removed
    // when the test ends.
    QString target = qEnvironmentVariable("KARVEX_SCREENSHOT");
    if (target.isEmpty())
        target = scratch.filePath(QStringLiteral("sqlviewer.png"));
    // Three rows, one with a NULL name, give the grid 3 rows and the count panel "   3
    // Datensätze".
    db->exec("insert into areas (locid, name) values (1, 'Wareneingang'), (1, 'Hochregal Süd'), (2, NULL)");
    ScriptedInteraction ui;
    showViewer();
    // Choosing users fills ListBox2 with its columns, more than ten.
    const int users = viewer->ComboBox_Tables->findText(QStringLiteral("users"));
    viewer->ComboBox_Tables->setCurrentIndex(users);
    viewer->ComboBox_Tables->activated(users);
    QImage result;
    ui.expectDialog([&](QDialog& dialog) {
        dialog.resize(520, 300);
        settle();
        EXPECT_EQ(ShowQueryForm->DBGrid1->model()->rowCount(), 3);
        EXPECT_EQ(ShowQueryForm->StatusPanel_Count->text(), QStringLiteral("   3 Datensätze"));
        result = dialog.grab().toImage();
    }, QStringLiteral("ShowQueryForm"));
    execute(QStringLiteral("select id, locid, name from areas"));
    settle();
    EXPECT_GT(viewer->ListBox1->count(), 10);
    EXPECT_GT(viewer->ListBox2->count(), 10);
    const QImage window = viewer->grab().toImage();
    ASSERT_FALSE(result.isNull());
    // The two grabs side by side at the taller height; the white fill covers the gap below the
    // shorter one.
    QImage both(window.width() + result.width(), std::max(window.height(), result.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, window);
    painter.drawImage(window.width(), 0, result);
    painter.end();
    EXPECT_TRUE(both.save(target, "PNG"));
    // Reading the file back checks that a PNG of the full size was written.
    EXPECT_EQ(QImage(target).size(), both.size());
}

TEST(SQLViewerTexts, EveryTextHasItsEnglishEntry)
{
    // Every resource string of the viewer and of the result window must have an English entry.
    testsupport::expectEnglishTexts(sqlviewer_ResourceStrings());
    testsupport::expectEnglishTexts(showquery_ResourceStrings());
}

}  // namespace
