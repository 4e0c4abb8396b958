/*
 * Checks the two outputs of the report painter. exportPdf writes a PreparedReport to a PDF, whose
 * page count, text and fonts are read back with the pdftotext and pdffonts tools. paintPage draws
 * one page onto a QImage, whose pixels are then probed at known millimetre positions.
 */
#include "ReportTesting.h"

#include "platform/report/ReportPainter.h"

#include <QImage>
#include <QPainter>

using namespace reporttest;

TEST(ReportPainter, PdfHoldsTheTextWithUmlauts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bericht.pdf");
    PreparedReport r = threePageList();
    r.title = "Prüfprotokoll";
    QString error;
    ASSERT_TRUE(exportPdf(r, path, &error)) << error.toStdString();
    EXPECT_EQ(pdfPageCount(path), 3);
    // Reads the PDF text to standard output ("-") so the title, the page numbers and the umlauts
    // can be matched as strings.
    const QString text = runTool("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(text.contains("Prüfprotokoll Seite 1/3")) << text.toStdString();
    EXPECT_TRUE(text.contains("Prüfprotokoll Seite 3/3"));
    EXPECT_TRUE(text.contains("Zeile 20 – Größe Ä Ö Ü ß"));
    const QString fonts = runTool("pdffonts", {path});
    EXPECT_TRUE(fonts.contains("DejaVu")) << fonts.toStdString();
    // Every font of the file is embedded (the "emb" column).
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        // mid(2) above skips the header and rule lines that pdffonts prints first, and blank lines
        // such as the trailing one are skipped here.
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(" yes ")) << line.toStdString();
        }
    }

    // The folder "fehlt" does not exist, so the export must fail and its message must name the
    // path.
    EXPECT_FALSE(exportPdf(r, dir.filePath("fehlt/bericht.pdf"), &error));
    EXPECT_TRUE(error.contains("fehlt/bericht.pdf"));
}

TEST(ReportPainter, PaintedPageShowsFramesFillsAndPictures)
{
    PreparedReport r;
    r.pageSize = {50, 50};
    PreparedPage page;
    PlacedBox filled;
    filled.type = ObjectType::Rect;
    filled.rect = {10, 10, 20, 20};
    filled.ownLook().fillColor = Qt::blue;
    filled.ownLook().frameSides = FrameAll;
    filled.ownLook().frameWidth = 1;
    filled.ownLook().frameColor = Qt::red;
    page.boxes.append(filled);
    const QByteArray png = imageBytes({8, 8}, Qt::green, "PNG");
    PlacedBox picture;
    picture.type = ObjectType::Picture;
    picture.rect = {35, 35, 10, 10};
    picture.ownLook().imageData = png;
    page.boxes.append(picture);

    // Text that does not fit its box is cut at the box, across and down.
    PlacedBox tooLong;
    tooLong.type = ObjectType::Text;
    // The box spans 2 to 12 mm across and 40 to 44 mm down. With lineHeight 4 only the first line
    // fits its height, and twenty W are wider than 10 mm.
    tooLong.rect = {2, 40, 10, 4};
    tooLong.setLines({"WWWWWWWWWWWWWWWWWWWW", "zweite Zeile", "dritte Zeile"});
    tooLong.ownLook().lineHeight = 4;
    page.boxes.append(tooLong);

    // At scale 10 one millimetre is ten pixels, so (200, 200) is 20 mm, 20 mm, inside the filled
    // rect that spans 10 to 30 mm.
    QImage canvas(500, 500, QImage::Format_RGB32);  // 10 dots per mm
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        paintPage(p, page, 10.0);
    }
    EXPECT_EQ(canvas.pixelColor(200, 200), QColor(Qt::blue));
    // (100, 200) is x = 10 mm, exactly the rect's left edge where the 1 mm red frame lies.
    EXPECT_EQ(canvas.pixelColor(100, 200), QColor(Qt::red)) << "the frame on the left edge";
    EXPECT_EQ(canvas.pixelColor(400, 400), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));
    auto inkIn = [&canvas](QRect area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(canvas.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(inkIn(QRect(20, 400, 100, 40)), 20) << "the text is drawn";
    // The box ends at 12 mm = 120 pixels, so from x = 121 on nothing may be dark.
    EXPECT_EQ(inkIn(QRect(121, 395, 200, 60)), 0) << "nothing right of the box";
    // The box ends at 44 mm = 440 pixels, where a second line would start.
    EXPECT_EQ(inkIn(QRect(20, 441, 100, 40)), 0) << "nothing below the box";
}
