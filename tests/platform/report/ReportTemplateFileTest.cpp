/*
 * Tests reading and writing report templates. everyKind builds a template with every band kind and
 * every object type set to non-default values; it is saved, loaded and compared field by field and
 * as XML. Each entry of a table of broken inputs must be refused with line and column, while the
 * template in hand stays unchanged. Unknown attributes are tolerated, and the fixture files must
 * load and prepare.
 */
#include "TestPaths.h"
#include "ReportTesting.h"

#include "platform/report/ReportTemplateFile.h"

#include <QFile>
#include <QSet>

using namespace reporttest;

namespace {

// Builds a template with every band kind, each with its own height and flags. The master-data band
// holds five objects: text, line, rectangle, embedded picture and field picture.
ReportTemplate everyKind()
{
    ReportTemplate t;
    t.page.paper = PaperSize::A5;
    t.page.landscape = true;
    t.page.margins = QMarginsF(5, 6, 7, 8.5);
    for (int k = 0; k < BandKindCount; ++k) {
        // Bands are added from the last kind back to the first, so the load shows whether they
        // come back in kind order.
        Band& b = t.addBand(static_cast<BandKind>(BandKindCount - 1 - k));  // added backwards on purpose
        b.height = 5 + k;
        // k % 2, k % 3 and k % 4 give each band a different mix of flags, and only k = 7 starts a
        // new page.
        b.canGrow = k % 2;
        b.keepTogether = k % 3 == 0;
        b.startNewPage = k == 7;
        b.printOnEveryPage = k % 4 == 1;
    }
    Band& data = *t.band(BandKind::MasterData);
    data.name = "Eingang";
    // The text holds XML special characters, quotes, a field with a format and a line break, all
    // of which must be written and read back unchanged.
    ReportObject label = text("Text1", "Prüfung <&> \"[Eingang.Datum:dd.mm.yyyy]\"\nzweite Zeile", {1, 2, 30.5, 4}, true);
    label.style.fontFamily = "DejaVu Serif";
    label.style.fontSize = 11.5;
    label.style.bold = label.style.italic = label.style.underline = true;
    label.style.color = QColor(10, 20, 30);
    label.style.hAlign = HAlign::Right;
    label.style.vAlign = VAlign::Bottom;
    label.displayFormat = "0.00";
    label.frameSides = FrameLeft | FrameBottom;
    label.frameWidth = 0.5;
    label.frameColor = QColor(200, 0, 0);
    label.fillColor = QColor(255, 255, 200, 128);
    ReportObject line;
    line.type = ObjectType::Line;
    line.name = "Line1";
    // The negative height must survive the round trip.
    line.rect = {0, 4, 80, -2};
    line.frameWidth = 0.3;
    line.frameColor = Qt::blue;
    ReportObject rect;
    rect.type = ObjectType::Rect;
    rect.name = "Rect1";
    rect.rect = {0, 0, 90, 9};
    rect.frameSides = FrameAll;
    ReportObject picture;
    picture.type = ObjectType::Picture;
    picture.name = "Picture1";
    picture.rect = {50, 0, 20, 15};
    picture.imageData = imageBytes({4, 3}, Qt::red, "PNG");
    picture.keepAspect = false;
    // A copy of the picture that takes its image from a field instead of embedded data.
    ReportObject blob = picture;
    blob.name = "Picture2";
    blob.imageData.clear();
    blob.imageField = "Eingang.Bild";
    data.objects = {label, line, rect, picture, blob};
    return t;
}

// Compares each field separately, so a failure names the field that differs.
void expectSameObject(const ReportObject& a, const ReportObject& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.rect, b.rect);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.style, b.style);
    EXPECT_EQ(a.canGrow, b.canGrow);
    EXPECT_EQ(a.displayFormat, b.displayFormat);
    EXPECT_EQ(a.frameSides, b.frameSides);
    EXPECT_DOUBLE_EQ(a.frameWidth, b.frameWidth);
    EXPECT_EQ(a.frameColor, b.frameColor);
    EXPECT_EQ(a.fillColor, b.fillColor);
    EXPECT_EQ(a.imageData, b.imageData);
    EXPECT_EQ(a.imageField, b.imageField);
    EXPECT_EQ(a.keepAspect, b.keepAspect);
}

}  // namespace

TEST(ReportTemplateFile, SavedTemplateLoadsBackWithEveryBandAndObject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Prüfbericht.lrf");
    const ReportTemplate original = everyKind();
    QString error;
    ASSERT_TRUE(saveReportTemplate(original, path, &error)) << error.toStdString();

    ReportTemplate loaded;
    ASSERT_TRUE(loadReportTemplate(loaded, path, &error)) << error.toStdString();
    EXPECT_EQ(loaded.page.paper, PaperSize::A5);
    EXPECT_TRUE(loaded.page.landscape);
    EXPECT_EQ(loaded.page.margins, original.page.margins);
    // A5 in landscape is 210 mm wide by 148 mm high.
    EXPECT_EQ(loaded.pageSizeMm(), QSizeF(210, 148));
    ASSERT_EQ(loaded.bands().size(), BandKindCount);
    for (int k = 0; k < BandKindCount; ++k) {
        const Band& a = original.bands()[k];
        const Band& b = loaded.bands()[k];
        // Both lists are indexed by k, so the original must also hold its bands in kind order
        // despite being built backwards.
        EXPECT_EQ(b.kind, static_cast<BandKind>(k)) << "bands in print order";
        EXPECT_EQ(a.name, b.name);
        EXPECT_DOUBLE_EQ(a.height, b.height);
        EXPECT_EQ(a.canGrow, b.canGrow);
        EXPECT_EQ(a.keepTogether, b.keepTogether);
        EXPECT_EQ(a.startNewPage, b.startNewPage);
        EXPECT_EQ(a.printOnEveryPage, b.printOnEveryPage);
        ASSERT_EQ(a.objects.size(), b.objects.size());
        for (qsizetype i = 0; i < a.objects.size(); ++i)
            expectSameObject(a.objects[i], b.objects[i]);
    }
    // Saving what was loaded gives the same file.
    EXPECT_EQ(reportTemplateToXml(loaded), reportTemplateToXml(original));
}

TEST(ReportTemplateFile, BrokenFilesAreRefusedWithLineAndColumn)
{
    const QByteArray head = "<?xml version=\"1.0\"?>\n<karvex-report version=\"1\">\n";
    // The cases are empty and non-XML input, a foreign root, an unknown version and an unclosed
    // element. Then come bad or out-of-range numbers (1e400 overflows a double, nan is not a
    // number), unknown and duplicate bands, script and sql elements, markup inside text, bad
    // Base64, an unknown paper, a margin of 500 and content after the root. An empty why checks
    // only the location.
    const struct {
        QByteArray xml;
        const char* where;  // "Zeile L, Spalte C" expected in the message
        const char* why;
    } cases[] = {
        {"", "Zeile 1, Spalte 1", ""},
        {"kein xml", "Zeile 1, Spalte 2", ""},
        {"<anderes/>", "Zeile 1", "keine Berichtsvorlage"},
        {"<karvex-report version=\"2\"/>", "Zeile 1", "Version 2"},
        {head + "<band kind=\"masterData\" height=\"5\">\n<text x=\"1\">offen", "Zeile 4", ""},
        {head + "<band kind=\"masterData\" height=\"abc\"/>", "Zeile 3", "\"abc\" für \"height\""},
        {head + "<band kind=\"masterData\" height=\"-1\"/>", "Zeile 3", "height"},
        {head + "<band kind=\"masterData\" height=\"1e400\"/>", "Zeile 3", "height"},
        {head + "<band kind=\"masterData\" height=\"nan\"/>", "Zeile 3", "height"},
        {head + "<band kind=\"sideBand\"/>", "Zeile 3", "kind"},
        {head + "<band kind=\"masterData\"/>\n<band kind=\"masterData\"/>", "Zeile 4", "doppelt"},
        {head + "<band kind=\"masterData\">\n<script>x</script>", "Zeile 4", "<script>"},
        {head + "<sql>select 1</sql>", "Zeile 3", "<sql>"},
        {head + "<band kind=\"masterData\">\n <text w=\"-3\"/>", "Zeile 4", "\"w\""},
        {head + "<band kind=\"masterData\">\n <text size=\"0\"/>", "Zeile 4", "size"},
        {head + "<band kind=\"masterData\">\n <text color=\"red\"/>", "Zeile 4", "color"},
        {head + "<band kind=\"masterData\">\n <text frame=\"lx\"/>", "Zeile 4", "frame"},
        {head + "<band kind=\"masterData\">\n <text align=\"middle\"/>", "Zeile 4", "align"},
        {head + "<band kind=\"masterData\">\n <text><b>fett</b></text>", "Zeile 4", ""},
        {head + "<band kind=\"masterData\">\n <picture>@@@</picture>", "Zeile 4", "Base64"},
        {head + "<page paper=\"A9\"/>", "Zeile 3", "paper"},
        {head + "<page left=\"500\"/>", "Zeile 3", "left"},
        {head + "</karvex-report><noch-eins/>", "Zeile 3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        // Loading into a filled template shows that a refused file leaves it unchanged.
        ReportTemplate t = everyKind();
        QString error;
        EXPECT_FALSE(reportTemplateFromXml(t, c.xml, "vorlage.lrf", &error));
        EXPECT_TRUE(error.startsWith("Die Berichtsvorlage vorlage.lrf ist fehlerhaft (")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.where))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.why))) << error.toStdString();
        EXPECT_EQ(t.bands().size(), BandKindCount) << "the template in hand stays as it was";
    }
}

TEST(ReportTemplateFile, MissingFileAndUnknownAttributes)
{
    ReportTemplate t;
    QString error;
    EXPECT_FALSE(loadReportTemplate(t, "/nicht/da/vorlage.lrf", &error));
    EXPECT_TRUE(error.startsWith("Die Datei /nicht/da/vorlage.lrf kann nicht geöffnet werden")) << error.toStdString();

    // Attributes a later version may add are ignored, elements are not.
    const QByteArray xml = "<karvex-report version=\"1\" author=\"x\"><band kind=\"pageHeader\" shade=\"1\" "
                           "height=\"12\"><text x=\"1\" y=\"2\" w=\"3\" h=\"4\" glow=\"1\">A</text></band>"
                           "</karvex-report>";
    ASSERT_TRUE(reportTemplateFromXml(t, xml, "v.lrf", &error)) << error.toStdString();
    ASSERT_NE(t.band(BandKind::PageHeader), nullptr);
    // value(0) yields a default object when the list is empty, so a missing object fails the
    // comparison instead of crashing.
    EXPECT_EQ(t.band(BandKind::PageHeader)->objects.value(0).text, "A");
    EXPECT_EQ(t.band(BandKind::PageHeader)->objects.value(0).rect, QRectF(1, 2, 3, 4));
}

TEST(ReportTemplateFile, FixturesLoadAndPrepare)
{
    // The fuzz driver's seeds: they must stay valid templates.
    const QString folder = QStringLiteral(KARVEX_TEST_DATA_DIR "/platform/report/data");
    // Four master columns and two detail columns, three rows each; the Bild column holds empty
    // bytes.
    MemoryDataSource master("Liste", {"Nr", "Name", "Datum", "Bild"});
    MemoryDataSource detail("Teile", {"Nr", "Name"});
    for (int i = 1; i <= 3; ++i) {
        master.appendRow({i, QStringLiteral("Zeile %1").arg(i), QDate(2024, 2, i), QByteArray()});
        detail.appendRow({i, QStringLiteral("Teil %1").arg(i)});
    }
    for (const char* name : {"every_band.lrf", "inspection_list.lrf", "minimal.lrf"}) {
        SCOPED_TRACE(name);
        ReportTemplate t;
        QString error;
        ASSERT_TRUE(loadReportTemplate(t, folder + u'/' + QLatin1String(name), &error)) << error.toStdString();
        // The master source is passed with the detail source given three times.
        const PreparedReport r = prepare(t, {&master, {&detail, &detail, &detail}});
        EXPECT_GE(r.pageCount(), 1);
    }
    ReportTemplate every;
    ASSERT_TRUE(loadReportTemplate(every, folder + "/every_band.lrf", nullptr));
    ASSERT_EQ(every.bands().size(), BandKindCount);
    const PreparedReport r = prepare(every, {&master, {&detail, &detail, &detail}});
    // Gathers the band kind of every placed box across all pages.
    QSet<BandKind> placed;
    for (const PreparedPage& page : r.pages)
        for (const PlacedBox& box : page.boxes)
            placed.insert(box.band);
    EXPECT_EQ(placed.size(), BandKindCount) << "every band kind printed something";
    // Takes the first master-data text with its line breaks turned into spaces, so its start can
    // be matched as one string.
    const QString firstRow = r.pages[0].texts(BandKind::MasterData).value(0).replace(u'\n', u' ');
    EXPECT_TRUE(firstRow.startsWith("masterData: 1 Zeile 1 01.02.2024 1/")) << firstRow.toStdString();
}
