#pragma once

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportModel.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Small builders for report tests: a square page of 100 x 100 mm with 10 mm
// margins, so the page area runs from y = 10 to y = 90.
namespace reporttest {

using namespace platform::report;

inline ReportTemplate squarePage()
{
    ReportTemplate t;
    t.page.paper = PaperSize::Custom;
    t.page.customWidth = 100;
    t.page.customHeight = 100;
    t.page.margins = QMarginsF(10, 10, 10, 10);
    return t;
}

inline ReportObject text(const QString& name, const QString& content, QRectF rect, bool canGrow = false)
{
    ReportObject o;
    o.type = ObjectType::Text;
    o.name = name;
    o.text = content;
    o.rect = rect;
    o.canGrow = canGrow;
    o.style.wordWrap = canGrow;
    return o;
}

inline Band& band(ReportTemplate& t, BandKind kind, double height, QList<ReportObject> objects = {})
{
    Band& b = t.addBand(kind);
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

inline PreparedReport prepare(const ReportTemplate& t, ReportBindings bindings = {},
                              const ReportVariables& variables = {}, bool* ok = nullptr)
{
    PreparedReport out;
    PrepareOptions options;
    options.locale = QLocale(QLocale::German, QLocale::Germany);
    options.now = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0));
    const bool prepared = prepareReport(t, bindings, variables, options, out);
    if (ok)
        *ok = prepared;
    else
        EXPECT_TRUE(prepared);
    return out;
}

// A picture of one colour, encoded as "PNG" or "JPEG".
inline QByteArray imageBytes(QSize size, const QColor& color, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Rows "Zeile 1" ... "Zeile n" in field "Name", with "Nr" = n.
inline MemoryDataSource numberedRows(const QString& name, int count)
{
    MemoryDataSource source(name, {QStringLiteral("Nr"), QStringLiteral("Name")});
    for (int i = 1; i <= count; ++i)
        source.appendRow({i, QStringLiteral("Zeile %1").arg(i)});
    return source;
}

// Three pages of a list: "Seite n/3" in the page header, rows with umlauts.
inline PreparedReport threePageList()
{
    ReportTemplate t = squarePage();
    band(t, BandKind::PageHeader, 10, {text("Kopf", "Prüfprotokoll Seite [#Page]/[#Pages]", {0, 0, 80, 8})});
    band(t, BandKind::MasterData, 10, {text("Name", "[Name] – Größe Ä Ö Ü ß", {0, 0, 80, 10})});
    MemoryDataSource rows("Liste", {"Name"});
    for (int i = 1; i <= 20; ++i)
        rows.appendRow({QStringLiteral("Zeile %1").arg(i)});
    PreparedReport r = prepare(t, {&rows});
    EXPECT_EQ(r.pageCount(), 3);
    return r;
}

// No box but the page footer's reaches into the page footer's room.
inline void expectNothingOverFooter(const PreparedReport& report, double footerTop)
{
    for (int p = 0; p < report.pageCount(); ++p) {
        for (const PlacedBox& box : report.pages[p].boxes) {
            if (box.band != BandKind::PageFooter) {
                EXPECT_LE(box.rect.normalized().bottom(), footerTop + 1e-6)
                    << "page " << p + 1 << " box " << box.look->objectName.toStdString() << " '"
                    << box.text().toStdString() << "'";
            }
        }
    }
}

// The band kinds of a page's text boxes, in placing order, one entry per band run.
inline QList<BandKind> bandOrder(const PreparedPage& page)
{
    QList<BandKind> order;
    for (const PlacedBox& box : page.boxes)
        if (order.isEmpty() || order.last() != box.band)
            order.append(box.band);
    return order;
}

inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int pdfPageCount(const QString& path)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

}  // namespace reporttest
