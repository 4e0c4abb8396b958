#pragma once

// The repair order list as the program prints it: the starter template "Auftrags Liste" of the
// repository on 1,000 orders with one or two booked parts each (in-memory tables linked like the
// order and parts queries), prepared and written as PDF; against writing the same texts straight
// onto a PDF at fixed positions.

#include "platform/db/MemDataset.h"
#include "platform/report/ReportDataSetSource.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/report/ReportText.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace orderlist {

using namespace platform::report;

inline constexpr int Orders = 1000;

// With KARVEX_BENCH_PDF_DIR set, a copy of the PDF written at `path` stays there as `name`, so
// the output can be compared between builds.
inline void keepPdf(const QString& path, const QString& name)
{
    const QString dir = qEnvironmentVariable("KARVEX_BENCH_PDF_DIR");
    if (dir.isEmpty())
        return;
    const QString target = dir + u'/' + name;
    QFile::remove(target);
    QFile::copy(path, target);
}

inline QStringList orderTexts(int order)
{
    static const char* const risks[] = {"Grün", "Orange", "Rot"};
    return {QString::number(order),
            QStringLiteral("Hochregal %1").arg(order % 12 + 1),
            QString::number(order % 30 + 1),
            QString::number(order % 7 + 1),
            QStringLiteral("%1").arg(order % 40 + 1, 2, 10, QChar(u'0')),
            QStringLiteral("Rahmenstütze %1").arg(order % 9 * 10 + 60),
            QString::fromUtf8(risks[order % 3]),
            QStringLiteral("Reparatur"),
            QStringLiteral("wartet auf Beräumung"),
            QStringLiteral("%1.05.2024 - 09:00").arg(order % 28 + 1, 2, 10, QChar(u'0'))};
}

inline int partsOf(int order)
{
    return order % 2 + 1;
}

inline QString partText(int order, int part)
{
    return QStringLiteral("Traverse %1 (Träger)").arg(order % 5 + part);
}

struct OrderData {
    platform::MemDataset orders;
    platform::MemDataset parts;
};

inline std::unique_ptr<OrderData> orderData()
{
    auto data = std::make_unique<OrderData>();
    const char* const fields[] = {"mid", "anlage", "rowname", "level", "position", "bauteil",
                                  "Risiko_SetText", "List_SetText", "Status_SetText", "erstellt"};
    for (const char* f : fields)
        data->orders.addField(QLatin1String(f), platform::FieldType::String, 100);
    data->orders.setName(QStringLiteral("ZQuery_Mandate"));
    data->orders.open();
    for (int order = 1; order <= Orders; ++order) {
        QVariantList row;
        for (const QString& text : orderTexts(order))
            row << text;
        data->orders.appendRecord(row);
    }
    data->parts.addField(QStringLiteral("mandat_id"), platform::FieldType::String, 20);
    data->parts.addField(QStringLiteral("bauteil"), platform::FieldType::String, 100);
    data->parts.addField(QStringLiteral("pgroup"), platform::FieldType::String, 100);
    data->parts.addField(QStringLiteral("menge"), platform::FieldType::Integer);
    data->parts.setName(QStringLiteral("ZQuery_MandatePartList"));
    data->parts.open();
    for (int order = 1; order <= Orders; ++order)
        for (int part = 1; part <= partsOf(order); ++part)
            data->parts.appendRecord({QString::number(order), QStringLiteral("Traverse %1").arg(order % 5 + part),
                                      QStringLiteral("Träger"), part + 1});
    data->parts.setMasterLink(&data->orders, QStringLiteral("mid"), QStringLiteral("mandat_id"));
    data->orders.first();
    return data;
}

// The list made with the template, and the same texts drawn directly, each written as PDF.
struct TemplateList {
    std::unique_ptr<OrderData> data = orderData();
    QTemporaryDir dir;
    QString error;

    // The page count, 0 with `error` set when the template did not load or the report failed.
    int templateAndPdf()
    {
        ReportTemplate t;
        if (!loadReportTemplate(t, QStringLiteral(KARVEX_SOURCE_DIR "/templates/Auftrags Liste.lrf"), &error))
            return 0;
        DataSetSource master(data->orders);
        DataSetSource parts(data->parts);
        ReportVariables variables;
        for (const char* name : {"ToolName", "ToolVersion", "Standort", "UserName", "UserAbteilung", "Filter_Set",
                                 "Filter_Data", "Filter_Wert"})
            variables.set(QLatin1String(name), QStringLiteral("Werk Süd"));
        variables.set(QStringLiteral("Record_count"), Orders);
        const QString path = dir.filePath(QStringLiteral("orders.pdf"));
        PreparedReport prepared;
        PrepareOptions options;
        options.title = QStringLiteral("Karvex-Tool: Reparatur Auftrag (Auftrags Liste) - [Liste]");
        options.now = QDateTime(QDate(2026, 12, 16), QTime(13, 0));  // as the direct drawing shows it
        if (!prepareReport(t, {&master, {&parts, nullptr, nullptr}}, variables, options, prepared, &error)
            || !exportPdf(prepared, path, &error))
            return 0;
        keepPdf(path, QStringLiteral("Auftrags Liste.pdf"));
        return prepared.pageCount();
    }

    // The same texts, each at a fixed place of a landscape A4 page: title, column heads and footer
    // on every page, each order's ten columns and its part lines below it; the page count.
    int directPdf()
    {
        const QString path = dir.filePath(QStringLiteral("direct.pdf"));
        TextStyle style;
        style.fontSize = 8;
        const QFont font = reportFont(style);
        const double columns[] = {0, 8, 34, 42, 50, 62, 92, 104, 120, 150};
        const QStringList heads = {"Nr.", "Anlage", "Reihe", "Ebene", "Position", "Bauteil", "Risiko", "Art", "Status", "erstellt"};
        const KeepFreedMemory keep;  // as the engine's export
        QPdfWriter writer(path);
        writer.setResolution(int(ReferenceDpi));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        QPainter painter(&writer);
        painter.setFont(font);
        const double px = writer.resolution() / MmPerInch;
        const double ascent = QFontMetricsF(font).ascent();
        auto draw = [&](double x, double y, const QString& text) {
            painter.drawText(QPointF((15 + x * 267.0 / 172.0 + TextPadding) * px, (y + TextPadding) * px + ascent), text);
        };
        const double top = 12, bottom = 210 - 12 - 8;
        double y = top;
        int pages = 0;
        auto newPage = [&] {
            if (pages > 0)
                writer.newPage();
            ++pages;
            y = top;
            if (pages == 1) {
                draw(0, y, QStringLiteral("Karvex-Tool 1.0.0"));
                draw(120, y, QStringLiteral("Standort: Werk Süd"));
                draw(0, y + 6, QStringLiteral("Reparaturaufträge"));
                draw(0, y + 16, QStringLiteral("erstellt am 16.12.2026 um 13:00 von Werk Süd (Werk Süd)"));
                draw(0, y + 24, QStringLiteral("Filter: Werk Süd Werk Süd Werk Süd"));
                y += 30;
            }
            for (int c = 0; c < 10; ++c)
                draw(columns[c], y, heads[c]);
            y += 7;
            draw(0, bottom + 2, QStringLiteral("Werk Süd - Karvex-Tool: Reparatur Auftrag (Auftrags Liste) - [Liste]"));
            draw(150, bottom + 2, QStringLiteral("Seite %1 von %2").arg(pages).arg(pages));
        };
        newPage();
        for (int order = 1; order <= Orders; ++order) {
            if (y + 6 + 5 * (partsOf(order) + 1) > bottom)
                newPage();
            const QStringList texts = orderTexts(order);
            for (int c = 0; c < 10; ++c)
                draw(columns[c], y, texts[c]);
            y += 6;
            for (int part = 1; part <= partsOf(order); ++part) {
                draw(60, y, partText(order, part));
                draw(120, y, QString::number(part + 1));
                y += 5;
            }
            draw(60, y, QStringLiteral("Teile des Auftrags"));
            y += 5;
        }
        draw(0, y + 3, QStringLiteral("Aufträge: %1").arg(Orders));
        painter.end();
        return pages;
    }
};

}  // namespace orderlist
