/*
 * Round-trips a PreparedReport through its file format. Saving and then loading must give back the
 * same XML, the same picture bytes and the same text lines. A damaged or oversized file must be
 * refused with a located message, while the report passed in keeps its pages.
 */
#include "ReportTesting.h"


#include <QFile>

using namespace reporttest;

TEST(ReportPrepared, PreparedReportSavesAndLoadsUnchanged)
{
    QTemporaryDir dir;
    PreparedReport r = threePageList();
    r.title = "Liste <Ü>";
    // An alpha of 4 checks that the alpha channel survives the file.
    r.pages[0].boxes[0].ownLook().fillColor = QColor(1, 2, 3, 4);
    PlacedBox picture;
    picture.type = ObjectType::Picture;
    picture.rect = {1, 2, 3, 4};
    // The explicit length 11 keeps the embedded NUL byte in the data, so binary content must come
    // back byte for byte.
    picture.ownLook().imageData = QByteArray("\x89PNG\0binär", 11);
    r.pages[2].boxes.append(picture);
    const QString path = dir.filePath("bericht.lrp");
    QString error;
    ASSERT_TRUE(savePreparedReport(r, path, &error)) << error.toStdString();
    PreparedReport loaded;
    ASSERT_TRUE(loadPreparedReport(loaded, path, &error)) << error.toStdString();
    EXPECT_EQ(preparedReportToXml(loaded), preparedReportToXml(r));
    EXPECT_EQ(loaded.pages[2].boxes.last().look->imageData, picture.look->imageData);
    EXPECT_EQ(loaded.pages[1].texts(), r.pages[1].texts());

    const QString broken = dir.filePath("kaputt.lrp");
    testsupport::writeFile(broken, "<karvex-prepared-report version=\"1\">\n<page>\n<box type=\"text\" band=\"x\"/>");
    EXPECT_FALSE(loadPreparedReport(loaded, broken, &error));
    EXPECT_TRUE(error.contains("(Zeile 3, Spalte")) << error.toStdString();
    // loaded still holds the three pages from the successful load above.
    EXPECT_EQ(loaded.pageCount(), 3) << "a refused file leaves the report in hand";
}

TEST(ReportPrepared, TextBoxKeepsItsLinesAsLaidOutAlsoThroughSaveAndLoad)
{
    // The cases are an empty list, one empty line, and empty lines at the start, middle and end.
    // {} and {""} both join to "", so only the kept line list tells them apart.
    const QList<QStringList> cases = {{}, {""}, {"eins"}, {"", "zwei", ""}, {"eins", "", "drei", "vier"}};
    PreparedReport r;
    PreparedPage& page = r.pages.emplace_back();
    for (const QStringList& lines : cases) {
        PlacedBox& box = page.boxes.emplace_back();
        box.setLines(lines);
        EXPECT_EQ(box.lines(), lines);
        EXPECT_EQ(box.lineCount(), lines.size());
        QStringList walked;
        box.forEachLine([&walked](const QString& line) { walked.append(line); });
        EXPECT_EQ(walked, lines);
        EXPECT_EQ(box.text(), lines.join(u'\n'));
    }
    PreparedReport loaded;
    QString error;
    ASSERT_TRUE(preparedReportFromXml(loaded, preparedReportToXml(r), "bericht.lrp", &error)) << error.toStdString();
    ASSERT_EQ(loaded.pageCount(), 1);
    ASSERT_EQ(loaded.pages[0].boxes.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(loaded.pages[0].boxes[i].lines(), cases[i]) << "box " << i;
}

TEST(ReportPrepared, FileLargerThanTheCapIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("riesig.lrp");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<karvex-prepared-report version=\"1\">");
        ASSERT_TRUE(file.resize(MaxPreparedFileBytes + 1));  // sparse: nothing is written
    }
    PreparedReport loaded = threePageList();
    QString error;
    EXPECT_FALSE(loadPreparedReport(loaded, path, &error));
    EXPECT_EQ(error, QStringLiteral("Der vorbereitete Bericht %1 ist fehlerhaft (Zeile 1, Spalte 1): der Inhalt ist zu lang")
                         .arg(path));
    // The refused load leaves the three pages set before it.
    EXPECT_EQ(loaded.pageCount(), 3);
}
