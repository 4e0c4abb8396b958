/*
 * Tests DBGrid, a table view over a MemDataset whose selection follows the data set's cursor and
 * the other way round. Row colours alternate by one-based record number, the selection has a
 * colour of its own, and a paint hook can change each cell's look. The fixture holds five records
 * with risiko values 0, 1, 2, 3 and 0, sets red, green and blue as the colours of odd rows, even
 * rows and the selection, and shows the grid. Further tests cover column binding by field name,
 * widths, the layout file, and a grid that takes its model into the view only when first needed.
 * The page tests check, through pixels and view state, that such a grid shows and answers exactly
 * as one that had its model from the start.
 */
#include "platform/db/MemDataset.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Legibility.h"

#include "support/TestFiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using platform::CellPaint;
using platform::DBGrid;
using platform::FieldType;
using platform::GridColors;
using platform::MemDataset;

namespace {

// In GridColors order: the colour of odd records, the colour of even records, and the selection.
const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.addField(QStringLiteral("id"), FieldType::Integer);
        data.addField(QStringLiteral("name"), FieldType::String, 20);
        data.addField(QStringLiteral("risiko"), FieldType::Integer);
        data.open();
        const char* names[] = {"Halle 1", "Halle 2", "Lager Nord", "Lager Süd", "Hof"};
        for (int i = 0; i < 5; ++i)
            data.appendRecord({i + 1, QString::fromUtf8(names[i]), i % 4});
        data.first();
        grid.setGridId(1000);
        grid.setColors({red, green, blue});
        grid.setDataSet(&data);
        grid.resize(400, 300);
        grid.show();
    }

    // The colour well inside the cell, clear of its text.
    QColor pixel(int row, int column)
    {
        // Samples 3 pixels in from the cell's right edge at half its height, where left-aligned
        // text does not reach, so only the background colour is read.
        const QImage image = grid.viewport()->grab().toImage();
        const int x = grid.columnViewportPosition(column) + grid.columnWidth(column) - 3;
        const int y = grid.rowViewportPosition(row) + grid.rowHeight(row) / 2;
        return image.pixelColor(x, y);
    }

    void click(int row, int column, bool twice = false)
    {
        // Aims 5 pixels right of and 3 below the cell's top-left corner, so the point is inside
        // the cell whatever the widths are.
        const QPoint at(grid.columnViewportPosition(column) + 5, grid.rowViewportPosition(row) + 3);
        const QPointF global = grid.viewport()->mapToGlobal(QPointF(at));
        QWidget* target = grid.viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        // A double click is sent in Qt's own order: press, release, double-click, release.
        if (twice) {
            QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dbl);
            QApplication::sendEvent(target, &release);
        }
    }

    void key(int code)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        // The key goes to the grid widget itself, so the view's key handling moves the current
        // index.
        QApplication::sendEvent(&grid, &press);
    }

    MemDataset data;
    DBGrid grid;
};

}  // namespace

TEST_F(DBGridTest, RowsTakeTheirColourByRecordNumber)
{
    grid.setRowSelect(true);
    data.moveTo(3);
    // Rows 0..4 show records 1..5, so odd records (rows 0, 2, 4) are red and even ones are green.
    // Record 3 is current, and with row select its whole row is blue.
    EXPECT_EQ(pixel(0, 1), red);
    EXPECT_EQ(pixel(1, 1), green);
    EXPECT_EQ(pixel(2, 0), blue);  // the current row, all of it
    EXPECT_EQ(pixel(2, 2), blue);
    EXPECT_EQ(pixel(3, 1), green);
    EXPECT_EQ(pixel(4, 1), red);
    // Selected cells get white text on blue, and unselected cells get black text on the light row
    // colours.
    EXPECT_EQ(grid.cellPaint(grid.model()->index(2, 1), true).textColor, QColor(Qt::white));
    EXPECT_EQ(grid.cellPaint(grid.model()->index(1, 1), false).textColor, QColor(Qt::black));

    // Record numbers count the rows shown, not the stored ones.
    data.setFilter(QStringLiteral("id <> 2"));
    data.setFiltered(true);
    data.moveTo(4);
    // With id 2 filtered out, the rows shown hold ids 1, 3, 4 and 5 as records 1..4, so id 3 takes
    // green as record 2, and moveTo(4) makes id 5 current.
    EXPECT_EQ(pixel(0, 1), red);    // id 1
    EXPECT_EQ(pixel(1, 1), green);  // id 3, record 2
    EXPECT_EQ(pixel(2, 1), red);    // id 4, record 3
}

TEST_F(DBGridTest, OnlyTheFocusedCellIsSelectedWithoutRowSelect)
{
    data.moveTo(2);
    // Record 2 is row 1. Without row select the current index sits in column 0 and only that cell
    // is blue.
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, 0));
    EXPECT_EQ(pixel(1, 0), blue);
    EXPECT_EQ(pixel(1, 1), green);
    grid.setRowSelect(true);  // switched later: the current record becomes a selected row
    EXPECT_EQ(pixel(1, 1), blue);
    EXPECT_EQ(pixel(1, 2), blue);
    grid.setRowSelect(false);
    EXPECT_EQ(pixel(1, 0), blue);
    EXPECT_EQ(pixel(1, 2), green);
}

TEST_F(DBGridTest, SharedColoursAreTheSettingsDefaults)
{
    const GridColors shared = DBGrid::defaultColors();
    EXPECT_EQ(shared.row1, QColor(255, 255, 255));
    EXPECT_EQ(shared.row2, QColor(255, 255, 215));
    EXPECT_EQ(shared.selection, QColor(0, 128, 192));
    DBGrid plain;
    plain.setDataSet(&data);
    DBGrid::setDefaultColors({green, red, blue});
    EXPECT_EQ(plain.cellPaint(plain.model()->index(0, 0), false).background, green);
    EXPECT_EQ(plain.cellPaint(plain.model()->index(1, 0), false).background, red);
    // A grid with its own colours keeps them, so only the grid that has none follows the new
    // shared defaults.
    EXPECT_EQ(grid.cellPaint(grid.model()->index(0, 0), false).background, red);  // its own colours win
    // The defaults are shared by all grids and outlive the test, so they are restored before the
    // test ends.
    DBGrid::setDefaultColors(shared);
}

// On a dark palette the settings file's default colours give way to the palette's; a colour the
// user chose stays, and the text, also a paint hook's, reads on the background.
TEST_F(DBGridTest, OnADarkPaletteTheDefaultColoursAreThePalettesAndTextsStayReadable)
{
    QPalette dark, light;
    const QColor darkBase(42, 42, 42), darkAlternate(66, 66, 66), darkText(230, 230, 230), darkHighlight(42, 130, 218);
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::Base, darkBase);
    dark.setColor(QPalette::AlternateBase, darkAlternate);
    dark.setColor(QPalette::Text, darkText);
    dark.setColor(QPalette::Highlight, darkHighlight);
    dark.setColor(QPalette::HighlightedText, Qt::white);
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    light.setColor(QPalette::Text, Qt::black);
    const QColor yellow(255, 255, 0), navy(0, 0, 128);
    const GridColors defaults = DBGrid::defaultColors();
    // The chosen colours set both row colours to user values but keep the default selection
    // colour.
    const GridColors chosen{yellow, navy, defaults.selection};
    const struct {
        const char* what;
        const QPalette& palette;
        GridColors colors;
        int row;
        bool selected;
        QColor background;
        QColor text;
    } cases[] = {
        {"first row, default, dark", dark, defaults, 0, false, darkBase, darkText},
        {"second row, default, dark", dark, defaults, 1, false, darkAlternate, darkText},
        {"selection, default, dark", dark, defaults, 0, true, darkHighlight, Qt::white},
        {"light row, chosen, dark", dark, chosen, 0, false, yellow, Qt::black},
        {"dark row, chosen, dark", dark, chosen, 1, false, navy, Qt::white},
        {"second row, default, light", light, defaults, 1, false, QColor(255, 255, 215), Qt::black},
        {"selection, default, light", light, defaults, 0, true, QColor(0, 128, 192), Qt::white},
        {"no colours, light", light, {QColor(), QColor(), QColor()}, 1, false, Qt::white, Qt::black},
    };
    DBGrid plain;
    plain.setDataSet(&data);
    for (const auto& c : cases) {
        plain.setPalette(c.palette);
        plain.setColors(c.colors);
        const CellPaint cell = plain.cellPaint(plain.model()->index(c.row, 1), c.selected);
        EXPECT_EQ(cell.background, c.background) << c.what;
        EXPECT_EQ(cell.textColor, c.text) << c.what;
    }
    // A hook's black text on the dark palette's row turns light; its blue turns a lighter blue.
    plain.setPalette(dark);
    plain.setColors(defaults);
    for (const QColor hooked : {QColor(Qt::black), QColor(0, 0, 255)}) {
        plain.setPaintHook([hooked](CellPaint& cell) { cell.textColor = hooked; });
        const QColor text = plain.cellPaint(plain.model()->index(0, 1), false).textColor;
        // Whatever text colour the hook sets, the result must be at least 90 luma above the dark
        // row. Blue may only be lightened, so it must stay the strongest channel rather than
        // turning grey or red.
        EXPECT_GE(platform::luma(text) - platform::luma(darkBase), 90) << hooked.name().toStdString();
        EXPECT_GE(text.blue(), text.red()) << hooked.name().toStdString();
    }
}

TEST_F(DBGridTest, SelectionAndCursorFollowEachOther)
{
    int scrolled = 0;
    // The counter counts every real cursor move, so it shows when the grid moved the data set and
    // when it did not.
    data.setAfterScroll([&](platform::DataSet&) { ++scrolled; });

    data.moveTo(4);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentRecNo(), 4);

    scrolled = 0;
    click(1, 1);
    EXPECT_EQ(data.recNo(), 2);
    // A single click on another record moves the cursor once and keeps the clicked column current.
    EXPECT_EQ(scrolled, 1);
    EXPECT_EQ(grid.currentIndex().column(), 1);

    key(Qt::Key_Down);
    EXPECT_EQ(data.recNo(), 3);
    EXPECT_EQ(data.fieldByName(QStringLiteral("name")).asString(), QStringLiteral("Lager Nord"));
    key(Qt::Key_Right);  // another cell of the same record: the cursor stays
    EXPECT_EQ(grid.currentIndex().column(), 2);
    // Moving right stays on record 3, so the cursor does not move and the count stays at 2.
    EXPECT_EQ(scrolled, 2);
    grid.setCurrentIndex(grid.model()->index(4, 0));
    EXPECT_EQ(data.recNo(), 5);
    EXPECT_EQ(scrolled, 3);

    // Reopening keeps the two in step: the first record is current again.
    data.close();
    // While the data set is closed there is no current index; after reopening, the first record's
    // row is current again.
    EXPECT_FALSE(grid.currentIndex().isValid());
    data.open();
    data.first();
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(DBGridTest, DoubleClickEnterAndTitleClicks)
{
    int doubles = 0, enters = 0;
    QStringList titles;
    QObject::connect(&grid, &DBGrid::dblClick, [&] { ++doubles; });
    QObject::connect(&grid, &DBGrid::enterPressed, [&] { ++enters; });
    QObject::connect(&grid, &DBGrid::titleClicked, [&](int, const QString& field) { titles << field; });

    click(2, 0, true);
    EXPECT_EQ(doubles, 1);
    // Record 3 is already current when dblClick fires, so a handler reads the clicked record.
    EXPECT_EQ(data.recNo(), 3);  // the record under the mouse is current when the handler runs
    key(Qt::Key_Return);
    key(Qt::Key_Enter);
    // Return and Enter both emit enterPressed, and neither moves the cursor.
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(data.recNo(), 3);

    QHeaderView* header = grid.horizontalHeader();
    const QPoint at(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QApplication::sendEvent(header->viewport(), &release);
    // A header click reports the column's field name and leaves the data set's order and cursor
    // alone.
    EXPECT_EQ(titles, QStringList{QStringLiteral("risiko")});
    EXPECT_EQ(data.recNo(), 3);  // no sorting of its own
}

TEST_F(DBGridTest, ColumnsBindFieldsByName)
{
    // Without columns of its own, the grid shows one column per field in field order, so "risiko"
    // is column 2.
    EXPECT_EQ(grid.columnCount(), 3);  // every field without columns of its own
    EXPECT_EQ(grid.columnIndexOfField(QStringLiteral("risiko")), 2);

    // Each column gives a field name, title, width and visibility; the "id" column is hidden and
    // "gibtsnicht" names no field.
    grid.setColumns({{QStringLiteral("name"), QStringLiteral("Bezeichnung"), 150, true},
                     {QStringLiteral("id"), QStringLiteral("ID"), 40, false},
                     {QStringLiteral("gibtsnicht"), QStringLiteral("Leer"), 60, true}});
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), QStringLiteral("Halle 1"));
    // A column bound to an unknown field stays in the grid and shows empty cells.
    EXPECT_EQ(grid.model()->index(0, 2).data().toString(), QString());  // unknown field: empty
    EXPECT_EQ(grid.columnWidth(0), 150);
    EXPECT_TRUE(grid.isColumnHidden(1));
    // Every column has a width of its own, and the title row still shows.
    EXPECT_GE(grid.horizontalHeader()->sizeHint().height(), grid.fontMetrics().height());
    EXPECT_EQ(grid.columnIndexOfField(QStringLiteral("id")), 1);
    EXPECT_EQ(grid.columnIndexOfField(QStringLiteral("ID")), -1);  // exact names only

    // Geometry survives a reopen of the data set.
    data.close();
    data.open();
    EXPECT_EQ(grid.columnWidth(0), 150);
    EXPECT_TRUE(grid.isColumnHidden(1));
    // A hidden column keeps its width of 40 in the grid's own column list.
    EXPECT_EQ(grid.gridColumn(1).width, 40);

    // A column dragged to another place is adopted in its new order.
    grid.horizontalHeader()->moveSection(0, 2);
    // processEvents lets the moved section reach the grid before the checks. The grid then
    // reorders its own columns to the visual order, so "name" with its title and data becomes
    // column 2.
    QApplication::processEvents();
    EXPECT_EQ(grid.columnIndexOfField(QStringLiteral("name")), 2);
    EXPECT_EQ(grid.columns()[2].title, QStringLiteral("Bezeichnung"));
    EXPECT_EQ(grid.model()->index(0, 2).data().toString(), QStringLiteral("Halle 1"));
}

// A column without a width of its own is as wide as its widest text in the grid's font now, also
// after the texts or the font changed.
TEST(DBGridWidths, ColumnsWithoutWidthsFollowTheirTextsAndTheFont)
{
    MemDataset data;
    data.addField(QStringLiteral("code"), FieldType::String);
    data.open();
    data.appendRecord({QStringLiteral("ab")});
    DBGrid grid;
    grid.setDataSet(&data);
    grid.resize(800, 300);
    grid.show();
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWW");
    // The expected width is the text's advance in the grid's current font plus 10 pixels. "ab" is
    // narrower than the sixteen W's, so the first width is less.
    auto widthOfWide = [&] { return grid.fontMetrics().horizontalAdvance(wide) + 10; };
    const int narrow = grid.columnWidth(0);
    EXPECT_LT(narrow, widthOfWide());

    data.appendRecord({wide});
    // Appending a wider value widens the column right away.
    EXPECT_EQ(grid.columnWidth(0), widthOfWide());

    QFont larger = grid.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    grid.setFont(larger);
    // After the font doubles, a refresh measures the texts again in the new font.
    data.refresh();
    EXPECT_EQ(grid.columnWidth(0), widthOfWide());
    EXPECT_GT(grid.columnWidth(0), narrow);
}

TEST_F(DBGridTest, LayoutFileRoundTrip)
{
    QTemporaryDir dir;
    // The file name holds the grid id 1000, which the file's grid line must match for the layout
    // to load.
    const QString path = dir.filePath(QStringLiteral("7_de_dbg1000.inc"));
    // The first title holds a tab and a backslash, the two characters the tab-separated file must
    // escape, so reading them back checks the escaping.
    const QList<DBGrid::Column> layout = {
        {QStringLiteral("risiko"), QStringLiteral("Risiko\tGruppe \\ neu"), 55, true},
        {QStringLiteral("name"), QStringLiteral("Bezeichnung"), 180, true},
        {QStringLiteral("id"), QStringLiteral("ID"), 45, false},
    };
    grid.setColumns(layout);
    // A width the user dragged is saved instead of the width set in the column list.
    grid.horizontalHeader()->resizeSection(1, 200);  // the user's width counts
    ASSERT_TRUE(grid.saveLayout(path));

    DBGrid other;
    other.setGridId(1000);
    other.setDataSet(&data);
    ASSERT_TRUE(other.loadLayout(path));
    QList<DBGrid::Column> expected = layout;
    expected[1].width = 200;
    EXPECT_EQ(other.columns(), expected);
    // Column 0 is now "risiko", and record 1's value is 0; "id" is the hidden column 2.
    EXPECT_EQ(other.model()->index(0, 0).data().toString(), QStringLiteral("0"));
    EXPECT_TRUE(other.isColumnHidden(2));

    // The same layout leaves the file alone; a changed one of the same length replaces it.
    const QByteArray saved = testsupport::readFile(path);
    // The inode shows whether saving replaced the file with a new one: an unchanged inode means
    // the file was left alone.
    const auto inode = [&path] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    ASSERT_TRUE(other.saveLayout(path));
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(testsupport::readFile(path), saved);
    QByteArray sameLength = saved;
    // The edit keeps the file's size, so saving can only tell the files apart by their contents;
    // it writes the layout back.
    sameLength.replace("Bezeichnung", "Bezeichnunx");
    testsupport::writeFile(path, sameLength);
    ASSERT_TRUE(other.saveLayout(path));
    EXPECT_EQ(testsupport::readFile(path), saved);

    // Saving again replaces the file.
    other.setColumnTitle(0, QStringLiteral("R"));
    ASSERT_TRUE(other.saveLayout(path));
    ASSERT_TRUE(grid.loadLayout(path));
    EXPECT_EQ(grid.columns()[0].title, QStringLiteral("R"));
}

TEST_F(DBGridTest, ForeignOrBrokenLayoutFilesChangeNothing)
{
    QTemporaryDir dir;
    const QList<DBGrid::Column> before = {{QStringLiteral("name"), QStringLiteral("Name"), 120, true}};
    grid.setColumns(before);

    const QString good = QStringLiteral("KarvexGridLayout 1\ngrid 1000\ncolumn id\t50\t1\tID\n");
    struct Case { const char* what; QByteArray content; };
    // Each file is refused as a whole, and the grid's columns stay as they were. The cases are a
    // missing or foreign head, version 2, grid 1100 instead of 1000, no column lines, a line with
    // two fields, a negative width, a flag other than a number, an unknown escape and an unknown
    // line.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11)},
        {"other format", QByteArray("[Columns]\nCount=1\nItem0=id\n")},
        {"newer version", QByteArray("KarvexGridLayout 2\ngrid 1000\ncolumn id\t50\t1\tID\n")},
        {"other grid", QByteArray("KarvexGridLayout 1\ngrid 1100\ncolumn id\t50\t1\tID\n")},
        {"no columns", QByteArray("KarvexGridLayout 1\ngrid 1000\n")},
        {"short line", QByteArray("KarvexGridLayout 1\ngrid 1000\ncolumn id\t50\t1\tID\ncolumn name\t80\n")},
        {"bad width", QByteArray("KarvexGridLayout 1\ngrid 1000\ncolumn id\t-5\t1\tID\n")},
        {"bad flag", QByteArray("KarvexGridLayout 1\ngrid 1000\ncolumn id\t50\tja\tID\n")},
        {"bad escape", QByteArray("KarvexGridLayout 1\ngrid 1000\ncolumn id\t50\t1\tI\\xD\n")},
        {"unknown line", QByteArray("KarvexGridLayout 1\ngrid 1000\ncolumn id\t50\t1\tID\nwidth 9\n")},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.what));
        testsupport::writeFile(path, c.content);
        EXPECT_FALSE(grid.loadLayout(path)) << c.what;
        EXPECT_EQ(grid.columns(), before) << c.what;
    }
    EXPECT_FALSE(grid.loadLayout(dir.filePath(QStringLiteral("missing.inc"))));
    EXPECT_EQ(grid.columns(), before);

    // The same content with a proper head is taken.
    const QString goodFile = dir.filePath(QStringLiteral("good.inc"));
    // The good file has the head line, the matching grid line and one column line with name,
    // width, visibility flag and title, separated by tabs.
    testsupport::writeFile(goodFile, good.toUtf8());
    EXPECT_TRUE(grid.loadLayout(goodFile));
    EXPECT_EQ(grid.columns(), (QList<DBGrid::Column>{{QStringLiteral("id"), QStringLiteral("ID"), 50, true}}));

    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(grid.saveLayout(dir.filePath(QStringLiteral("no/such/folder/x.inc"))));
}

TEST_F(DBGridTest, PaintHookChangesCellsAndDrawsPictures)
{
    std::vector<std::pair<int, QString>> seen;
    QPixmap picture(6, 6);
    picture.fill(QColor(255, 128, 0));
    grid.setPaintHook([&](CellPaint& cell) {
        seen.emplace_back(cell.recNo, cell.fieldName);
        // value(name) reads another field of the same record. risiko is 3 only in record 4, which
        // gets black with white text unless it is selected.
        if (cell.value(QStringLiteral("risiko")).toInt() == 3 && !cell.selected) {
            cell.background = QColor(0, 0, 0);
            cell.textColor = Qt::white;
        }
        // risiko is 1 only in record 2, so that cell gets the orange picture.
        if (cell.fieldName == QLatin1String("risiko") && cell.value().toInt() == 1)
            cell.picture = picture;
        // The hook checks cell.painter before drawing, so it also works where no painter is given.
        // Setting handled stops the grid from painting record 5's id cell itself.
        if (cell.fieldName == QLatin1String("id") && cell.recNo == 5 && cell.painter) {
            cell.painter->fillRect(cell.rect, QColor(10, 20, 30));
            cell.handled = true;
        }
    });
    (void)pixel(0, 0);
    EXPECT_FALSE(seen.empty());
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(4, QStringLiteral("name"))), seen.end());

    data.moveTo(5);
    EXPECT_EQ(pixel(3, 1), QColor(0, 0, 0));         // risiko 3 in record 4
    EXPECT_EQ(pixel(2, 1), red);                     // risiko 2 in record 3: the row colour
    const QImage image = grid.viewport()->grab().toImage();
    const QRect risk = grid.visualRect(grid.model()->index(1, 2));
    // The picture is 6 pixels wide and centred in record 2's risiko cell, so the centre is orange.
    // Near the cell's edge the even-row green still shows.
    EXPECT_EQ(image.pixelColor(risk.center()), QColor(255, 128, 0));  // the picture, centred
    EXPECT_EQ(image.pixelColor(risk.right() - 1, risk.center().y()), green);
    // With record 5 current, its id cell would be blue, but the hook's own fill replaces all of
    // the grid's painting.
    EXPECT_EQ(pixel(4, 0), QColor(10, 20, 30));      // painted by the hook alone
    // The cell description that callers read carries the hook's colours too.
    EXPECT_EQ(grid.cellPaint(grid.model()->index(3, 1), false).background, QColor(0, 0, 0));
}

namespace {

// A grid on the second page of a window that shows the first one, as the main window's grids
// start; the page is shown later.
struct PagedGrid {
    // Fills rows with risiko cycling 0..3 and puts the grid on the second tab while the first one
    // is current, so the grid stays hidden until shown() switches tabs.
    explicit PagedGrid(int rows)
    {
        data.addField(QStringLiteral("id"), FieldType::Integer);
        data.addField(QStringLiteral("name"), FieldType::String, 20);
        data.addField(QStringLiteral("risiko"), FieldType::Integer);
        data.open();
        for (int i = 0; i < rows; ++i)
            data.appendRecord({i + 1, QStringLiteral("Halle %1").arg(i + 1), i % 4});
        data.first();
        window.resize(400, 300);
        window.addTab(new QWidget, QStringLiteral("eins"));
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        grid = new DBGrid(page);
        grid->setFocusPolicy(Qt::NoFocus);  // no focus frame in the pictures compared
        grid->setGridId(1000);
        layout->addWidget(grid);
        window.addTab(page, QStringLiteral("zwei"));
    }
    // Calls the view's own model(), bypassing DBGrid's model(), which answers even while the view
    // has none.
    bool viewHasModel() const { return static_cast<const QAbstractItemView*>(grid)->model() != nullptr; }
    QImage shown()
    {
        // Switching the tab and processing events lays out and paints the grid before it is
        // grabbed.
        window.setCurrentIndex(1);
        QApplication::processEvents();
        return grid->grab().toImage();
    }

    MemDataset data;
    QTabWidget window;
    DBGrid* grid;
};

struct ViewState {
    // The point holds x = column and y = row; PrintTo writes them as row,column.
    QPoint current;  // column, row
    QList<QPoint> selected;
    QList<bool> hidden;
    QList<int> widths;
    QList<int> visualOrder;
    int rowHeight = 0;
    bool operator==(const ViewState&) const = default;
};

void PrintTo(const ViewState& s, std::ostream* out)
{
    *out << "current " << s.current.y() << "," << s.current.x() << " selected";
    for (const QPoint& cell : s.selected)
        *out << " " << cell.y() << "," << cell.x();
    *out << " hidden";
    for (bool h : s.hidden)
        *out << " " << h;
    *out << " widths";
    for (int w : s.widths)
        *out << " " << w;
    *out << " order";
    for (int v : s.visualOrder)
        *out << " " << v;
    *out << " row height " << s.rowHeight;
}

ViewState viewState(DBGrid& grid)
{
    const auto cell = [](const QModelIndex& index) { return QPoint(index.column(), index.row()); };
    // The current cell, the row height and, below, the selected cells and per-column visibility,
    // widths and visual order make up the comparable state.
    ViewState state{cell(grid.currentIndex()), {}, {}, {}, {}, grid.verticalHeader()->defaultSectionSize()};
    for (const QModelIndex& index : grid.selectionModel()->selectedIndexes())
        state.selected.append(cell(index));
    // selectedIndexes has no fixed order, so the cells are sorted by row and then by column before
    // comparison.
    std::sort(state.selected.begin(), state.selected.end(), [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    for (int c = 0; c < grid.model()->columnCount(); ++c) {
        state.hidden.append(grid.isColumnHidden(c));
        state.widths.append(grid.columnWidth(c));
        state.visualOrder.append(grid.horizontalHeader()->visualIndex(c));
    }
    return state;
}

}  // namespace

// A grid takes its model into the view only when needed; until then it answers as a shown grid
// does, and the page that shows it later paints as if the view had its model from the start.
// The model and delegate the grid makes first report to its event handler before the view is up.
TEST(DBGridSetUp, AGridMadeAndDestroyedNeverTakesItsModel)
{
    const auto viewModel = [](const DBGrid* grid) { return static_cast<const QAbstractItemView*>(grid)->model(); };
    auto alone = std::make_unique<DBGrid>();
    // A grid never shown keeps the view without a model, while its data-set model exists from the
    // start.
    EXPECT_EQ(viewModel(alone.get()), nullptr);
    EXPECT_NE(alone->dataSetModel(), nullptr);
    alone.reset();

    auto window = std::make_unique<QWidget>();
    window->show();
    QPointer<DBGrid> child = new DBGrid(window.get());
    // A child made after its window was shown stays hidden, so it too never takes its model.
    EXPECT_EQ(viewModel(child), nullptr) << "a child of a shown window is not shown itself";
    window.reset();
    // Deleting the window deletes the child, which QPointer reports as null.
    EXPECT_TRUE(child.isNull());
}

TEST(DBGridSetUp, NeverShownGridsAnswerAndPaintAsShownOnes)
{
    const QString longName = QStringLiteral("Ein sehr langer Name");
    // "id" is hidden at 40 pixels, "name" is only 5 wide, and "risiko" has no title and width 0.
    const QList<DBGrid::Column> own = {{QStringLiteral("id"), QStringLiteral("ID"), 40, false},
                                       {QStringLiteral("name"), QStringLiteral("Bezeichnung"), 5, true},
                                       {QStringLiteral("risiko"), QString(), 0, true}};
    struct Case {
        const char* what;
        int rows;
        std::function<void(DBGrid&, MemDataset&)> steps;
    };
    const Case cases[] = {
        {"every field, a row selected", 5, [](DBGrid& g, MemDataset& d) {
             g.setDataSet(&d);
             g.setRowSelect(true);
             d.moveTo(3);
         }},
        {"own columns, the current one hidden later", 5, [&](DBGrid& g, MemDataset& d) {
             g.setColumns(own);
             g.setDataSet(&d);
             d.moveTo(2);
             g.setColumnVisible(1, false);  // the current cell stays in its column...
             d.moveTo(4);                   // ...and moves on to the next one shown with the record
             g.setGridColumnWidth(2, 70);
         }},
        {"own columns, a hidden one shown again", 5, [&](DBGrid& g, MemDataset& d) {
             g.setDataSet(&d);
             g.setColumns(own);
             g.setColumnVisible(0, true);
             g.setColumnTitle(2, QStringLiteral("Risiko"));
             g.setRowSelect(true);
             g.setRowSelect(false);
         }},
        {"closed data set", 5, [](DBGrid& g, MemDataset& d) {
             g.setDataSet(&d);
             g.setRowSelect(true);
             d.close();
         }},
        {"reopened and filtered", 5, [](DBGrid& g, MemDataset& d) {
             g.setDataSet(&d);
             d.close();
             d.open();
             d.setFilter(QStringLiteral("risiko > 0"));
             d.setFiltered(true);
             d.moveTo(2);
         }},
        {"a value grown after the widths were taken", 5, [&](DBGrid& g, MemDataset& d) {
             g.setDataSet(&d);
             d.setCellValue(0, 1, longName);  // widths stay until the next reset
         }},
        {"the cursor far down", 80, [](DBGrid& g, MemDataset& d) {
             g.setDataSet(&d);
             g.setRowSelect(true);
             d.moveTo(60);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four grids run the same steps. before asks for selectionModel() at once, so its view
        // holds the model from the start. lazy is left alone until it is shown. asked is queried
        // through the view before it is shown. shown has its tab current from the start.
        PagedGrid before(c.rows), lazy(c.rows), asked(c.rows), shown(c.rows);
        (void)before.grid->selectionModel();  // the view has its model from the start, as it had
        shown.window.setCurrentIndex(1);
        for (PagedGrid* p : {&before, &lazy, &asked, &shown}) {
            p->window.show();
            c.steps(*p->grid, p->data);
        }
        // None of the steps may make lazy or asked take its model.
        EXPECT_FALSE(lazy.viewHasModel());
        EXPECT_FALSE(asked.viewHasModel());

        // What the grid tells without the view.
        EXPECT_EQ(shown.grid->columns(), before.grid->columns());
        // Columns, counts, the current record and row counts must all match the reference while
        // the view still has no model.
        for (PagedGrid* p : {&lazy, &asked}) {
            EXPECT_EQ(p->grid->columns(), before.grid->columns());
            EXPECT_EQ(p->grid->columnCount(), before.grid->columnCount());
            EXPECT_EQ(p->grid->currentRecNo(), before.grid->currentRecNo());
            EXPECT_EQ(p->grid->columnIndexOfField(QStringLiteral("risiko")), before.grid->columnIndexOfField(QStringLiteral("risiko")));
            for (int column = 0; column < before.grid->columnCount(); ++column)
                EXPECT_EQ(p->grid->gridColumn(column), before.grid->gridColumn(column)) << column;
            EXPECT_EQ(p->grid->model()->rowCount(), before.grid->model()->rowCount());
            EXPECT_FALSE(p->viewHasModel());
        }

        // The view's own state, asked before the page is shown.
        EXPECT_EQ(viewState(*asked.grid), viewState(*shown.grid));
        EXPECT_EQ(viewState(*asked.grid), viewState(*before.grid));
        EXPECT_TRUE(asked.viewHasModel());

        const QImage expected = before.shown();
        // The pictures must match pixel for pixel, so the later model gives the same paint as one
        // held from the start.
        EXPECT_EQ(lazy.shown(), expected);
        EXPECT_EQ(asked.shown(), expected);
        EXPECT_EQ(viewState(*lazy.grid), viewState(*before.grid));
        // This matters most in the 80-row case, where record 60 must be scrolled into view.
        EXPECT_EQ(lazy.grid->verticalScrollBar()->value(), before.grid->verticalScrollBar()->value());
    }
}

// Input, and the view's accessors that callers reach the view with, arrive at a grid whose page
// was never shown as at a grid whose view had its model from the start.
TEST(DBGridSetUp, InputReachesAGridThatWasNeverShown)
{
    const auto send = [](QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    const auto key = [](DBGrid& grid, int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(&grid, &press);
    };
    const auto click = [&](QWidget* target, const QPoint& at) {
        send(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    struct Case {
        const char* what;
        std::function<void(DBGrid&)> act;
        // A recNo of 0 means the case checks only that both grids agree, not a fixed record.
        int recNo;  // 0: whatever the grid set up from the start gives (a hidden view may not move)
        QStringList emitted = {};
    };
    const Case cases[] = {
        {"key down", [&](DBGrid& g) { key(g, Qt::Key_Down); }, 2},
        {"key end", [&](DBGrid& g) { key(g, Qt::Key_End); }, 0},
        {"enter", [&](DBGrid& g) { key(g, Qt::Key_Return); }, 1, {QStringLiteral("enterPressed")}},
        {"double click on a cell", [&](DBGrid& g) {
             const QPoint at = g.visualRect(g.model()->index(2, 0)).center();
             click(g.viewport(), at);
             send(g.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
         }, 3, {QStringLiteral("dblClick")}},
        {"click on a cell", [&](DBGrid& g) { click(g.viewport(), g.visualRect(g.model()->index(3, 1)).center()); }, 4},
        {"cell under a point", [&](DBGrid& g) { g.setCurrentIndex(g.indexAt(g.visualRect(g.model()->index(2, 2)).center())); }, 3},
        {"row selected", [](DBGrid& g) { g.selectRow(4); }, 5},
        {"typed search", [](DBGrid& g) { g.keyboardSearch(QStringLiteral("4")); }, 4},
        {"scrolled to the end", [](DBGrid& g) { g.scrollToBottom(); }, 1},
        {"title clicked", [&](DBGrid& g) {
             QHeaderView* header = g.horizontalHeader();
             click(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, 5));
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagedGrid before(5), lazy(5);
        (void)before.grid->selectionModel();
        // Index 0 collects the signals of the grid set up from the start and index 1 those of the
        // lazy grid. The lambdas hold references into this array, which outlives each case's
        // grids.
        QStringList emitted[2];  // of the grid set up from the start, and of the other
        int i = 0;
        for (PagedGrid* p : {&before, &lazy}) {
            QStringList& seen = emitted[i++];
            p->window.show();
            p->grid->setDataSet(&p->data);
            p->grid->setRowSelect(true);
            QObject::connect(p->grid, &DBGrid::titleClicked, [&seen](int, const QString& field) { seen << field; });
            QObject::connect(p->grid, &DBGrid::dblClick, [&seen] { seen << QStringLiteral("dblClick"); });
            QObject::connect(p->grid, &DBGrid::enterPressed, [&seen] { seen << QStringLiteral("enterPressed"); });
            c.act(*p->grid);
        }
        if (c.recNo > 0) {
            EXPECT_EQ(lazy.data.recNo(), c.recNo);
        }
        // Whatever the case, the lazy grid must end on the same record, row and scroll position as
        // the reference grid, and both must emit the same signals.
        EXPECT_EQ(lazy.data.recNo(), before.data.recNo());
        EXPECT_EQ(lazy.grid->currentIndex().row(), before.grid->currentIndex().row());
        EXPECT_EQ(lazy.grid->verticalScrollBar()->value(), before.grid->verticalScrollBar()->value());
        EXPECT_EQ(emitted[0], c.emitted);
        EXPECT_EQ(emitted[1], c.emitted);
    }
}
