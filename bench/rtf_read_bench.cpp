// Reads and writes RTF documents of growing size and times Qt's own HTML import and export of
// the same documents in the same run for comparison. Time that grows faster than the document
// shows in the "per 10x" column (10 is linear).
//
//   rtf_read_bench [largest paragraph count = 20000]   (KARVEX_BENCH_ROUNDS rounds, 3 by default;
//                                                       KARVEX_BENCH_SMOKE=1: one round)
//
// Exits 1 when a document read back does not show the text written.

#include "platform/text/RtfReader.h"
#include "platform/text/RtfWriter.h"

#include "support/Guarded.h"
#include "support/Rounds.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>

namespace {

// Paragraphs of three runs each, the middle one bold, the last coloured, with umlauts.
QString html(int paragraphs)
{
    QString out = "<html><body>";
    for (int i = 0; i < paragraphs; ++i)
        out += QStringLiteral("<p align=\"%1\">Prüfung %2 der Stütze <b>Traverse %2</b> "
                              "<span style=\"color:#c9211e\">beschädigt – Größe %2 mm</span></p>")
                   .arg(i % 3 ? "left" : "center")
                   .arg(i);
    return out + "</body></html>";
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return bench::runGuarded([&] {
        const int largest = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;

        std::printf("%10s %10s | %12s %12s %8s | %12s %12s %8s | %10s\n", "paragraphs", "RTF bytes", "readRtf ms", "setHtml ms",
                    "ratio", "writeRtf ms", "toHtml ms", "ratio", "per 10x");
        double previousRead = 0;
        for (int n = largest / 100; n <= largest; n *= 10) {
            QTextDocument source;
            source.setHtml(html(n));
            const QString markup = html(n);
            const QByteArray rtf = platform::writeRtf(source);
            QTextDocument readBack;
            platform::readRtf(rtf, readBack);
            if (readBack.toPlainText() != source.toPlainText()) {
                std::fprintf(stderr, "%d paragraphs: the RTF read back does not show the text written\n", n);
                return 1;
            }

            // Medians of interleaved rounds: reading against Qt's HTML import, writing against its export.
            const std::vector<double> ms = bench::interleavedMedians({{[&] {
                                                                          QTextDocument doc;
                                                                          platform::readRtf(rtf, doc);
                                                                      }},
                                                                      {[&] {
                                                                          QTextDocument doc;
                                                                          doc.setHtml(markup);
                                                                      }},
                                                                      {[&] { platform::writeRtf(source); }},
                                                                      {[&] { source.toHtml(); }}},
                                                                     bench::benchRounds(3));
            const double read = ms[0], importHtml = ms[1], write = ms[2], exportHtml = ms[3];
            char growth[16] = "";
            if (previousRead > 0)
                std::snprintf(growth, sizeof growth, "%.1f", read / previousRead);
            std::printf("%10d %10lld | %12.1f %12.1f %8.2f | %12.1f %12.1f %8.2f | %10s\n", n, qint64(rtf.size()), read,
                        importHtml, read / importHtml, write, exportHtml, write / exportHtml, growth);
            previousRead = read;
        }
        return 0;
    });
}
