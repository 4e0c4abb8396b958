// Mutation fuzzer for the report template loader.
//
//   report_template_fuzz [seconds=60] [seed=time] [fixture folder]
//
// Mutates the template fixtures (bit flips, cut and repeated chunks, splices
// of two fixtures, attribute values replaced by extreme numbers, colours and
// texts, elements duplicated or nested) and loads each result. A template
// that loads must save to XML that loads again to the same XML, and must
// prepare (bound to small in-memory rows) and paint its first page without
// trouble. A violating input is saved as report_fuzz_fail_<n>.lrf in the
// current folder, the slowest input as report_fuzz_slowest.lrf; exits 1 on a
// violation. A crash or hang is the other kind
// of finding (run the build with -fsanitize=address to see more).
//
// Built with -DKARVEX_LIBFUZZER and clang's -fsanitize=fuzzer,address the same
// checks run as a libFuzzer target instead (seed corpus: the fixtures).

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportTemplateFile.h"

#include "support/Guarded.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>
#include <vector>

using namespace platform::report;

namespace {

const char* const kValues[] = {
    "0",     "-0",    "1e308", "-1e308", "1e-300", "nan", "inf",     "99999999999", "-1",   "2000",  "2000.0001",
    "0.001", "400",   "401",   "",       " 5 ",   "0x10", "1,5",     "#fff",        "#12345678", "#zzzzzz", "red",
    "ltrb",  "lltt",  "x",     "true",   "false", "2",    "A4",      "Custom",      "center", "masterData",
    "[#Pages]", "[[",  "]]",   "&amp;",  "&#0;",  "&#x1F600;", "ä",  "\xff\xfe",
};

const char* const kElements[] = {
    "<band kind=\"detail1Data\" height=\"400\" can-grow=\"1\"><text w=\"1\" h=\"1\" can-grow=\"1\" wrap=\"1\">"
    "[Name] [Name] [Name] [Name]</text></band>",
    "<text x=\"0\" y=\"0\" w=\"0.1\" h=\"500\" size=\"400\" wrap=\"1\" can-grow=\"1\">WWWWWWWWWWWWWWWW</text>",
    "<picture w=\"10\" h=\"10\" field=\"Liste.Bild\"/>",
    "<picture w=\"10\" h=\"10\">iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==</picture>",
    "<line x=\"-2000\" y=\"-2000\" w=\"4000\" h=\"4000\" width=\"20\"/>",
    "<rect x=\"0\" y=\"0\" w=\"2000\" h=\"2000\" frame=\"ltrb\" frame-width=\"20\" fill=\"#80ff0000\"/>",
    "<page paper=\"Custom\" width=\"20\" height=\"20\" left=\"9\" right=\"9\" top=\"9\" bottom=\"9\"/>",
    "<page paper=\"Custom\" width=\"2000\" height=\"20\" landscape=\"1\"/>",
    "<band kind=\"pageHeader\" height=\"1999\"/>",
    "<band kind=\"masterData\" height=\"0.01\" new-page=\"1\"/>",
    "<!-- -->", "<![CDATA[ ]]>", "<?pi x?>", "<x/>", "</band>", "<band>", "&", "<",
};

QByteArray mutate(const QByteArray& input, const std::vector<QByteArray>& seeds, QRandomGenerator& rng)
{
    QByteArray data = input;
    const int steps = 1 + int(rng.bounded(4));
    // Half the inputs get only the mutations that keep the XML well-formed
    // more often than not, so the checks past the parser see enough of them.
    const bool structured = rng.bounded(2) == 0;
    for (int s = 0; s < steps; ++s) {
        const int size = int(data.size());
        const int at = size > 0 ? int(rng.bounded(size)) : 0;
        switch (structured ? 5 + rng.bounded(3) : rng.bounded(9)) {
        case 0:  // bit flip
            if (size > 0)
                data[at] = char(data[at] ^ (1 << rng.bounded(8)));
            break;
        case 1:  // cut
            data.truncate(at);
            break;
        case 2:  // repeat a chunk
            if (size > 0) {
                const int len = 1 + int(rng.bounded(std::min(size - at, 400)));
                const QByteArray chunk = data.mid(at, len);
                for (int n = int(rng.bounded(20)); n >= 0; --n)
                    data.insert(at, chunk);
            }
            break;
        case 3:  // delete a chunk
            data.remove(at, int(rng.bounded(50)));
            break;
        case 4: {  // splice with another fixture
            const QByteArray& other = seeds[rng.bounded(quint32(seeds.size()))];
            if (!other.isEmpty())
                data = data.left(at) + other.mid(int(rng.bounded(int(other.size()))));
            break;
        }
        case 5:
        case 6: {  // replace an attribute value
            static const QRegularExpression attribute(QStringLiteral("=\"[^\"]*\""));
            const QString text = QString::fromUtf8(data);
            QList<QRegularExpressionMatch> matches;
            for (auto it = attribute.globalMatch(text); it.hasNext();)
                matches.append(it.next());
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch& m = matches[rng.bounded(int(matches.size()))];
            // Plausible numbers reach the layout; the odd values test the checks.
            const QString value = rng.bounded(2) ? QString::number(rng.bounded(2000.0), 'g', 1 + rng.bounded(6))
                                                 : QString::fromUtf8(kValues[rng.bounded(int(std::size(kValues)))]);
            data = (text.left(m.capturedStart()) + "=\"" + value + "\""
                    + text.mid(m.capturedEnd()))
                       .toUtf8();
            break;
        }
        case 7: {  // insert an element at a tag boundary
            int pos = data.indexOf('<', at);
            if (pos < 0)
                pos = at;
            data.insert(pos, kElements[rng.bounded(int(std::size(kElements)))]);
            break;
        }
        default:  // random bytes
            for (int n = int(rng.bounded(8)); n >= 0; --n)
                data.insert(at, char(rng.bounded(256)));
            break;
        }
    }
    return data.left(1 << 20);
}

struct Checker {
    MemoryDataSource master{QStringLiteral("Liste"), {"Nr", "Name", "Datum", "Bild"}};
    MemoryDataSource detail{QStringLiteral("Teile"), {"Nr", "Name"}};
    ReportVariables variables;
    QImage canvas{200, 280, QImage::Format_RGB32};
    int loaded = 0;
    int prepared = 0;

    Checker()
    {
        for (int i = 1; i <= 5; ++i) {
            master.appendRow({i, QStringLiteral("Zeile %1 mit etwas längerem Text").arg(i), QDate(2024, 1, i),
                              i == 2 ? QByteArray("\x89PNG kaputt") : QByteArray()});
            detail.appendRow({i * 10, QStringLiteral("Teil %1").arg(i)});
        }
        variables.set("Standort", "Köln");
    }

    // An empty string when the input passes, else what went wrong.
    QString check(const QByteArray& xml)
    {
        ReportTemplate t;
        QString error;
        if (!reportTemplateFromXml(t, xml, QStringLiteral("fuzz.lrf"), &error)) {
            if (error.isEmpty() || !error.contains(QStringLiteral("Zeile")))
                return QStringLiteral("refused without line: ") + error;
            return {};
        }
        ++loaded;
        const QByteArray saved = reportTemplateToXml(t);
        ReportTemplate again;
        if (!reportTemplateFromXml(again, saved, QStringLiteral("saved.lrf"), &error))
            return QStringLiteral("saved template does not load: ") + error;
        if (reportTemplateToXml(again) != saved)
            return QStringLiteral("saving twice differs");
        PrepareOptions options;
        options.maxPages = 200;
        PreparedReport report;
        if (prepareReport(t, {&master, {&detail}}, variables, options, report)) {
            ++prepared;
            if (report.isEmpty())
                return QStringLiteral("prepared without pages");
            canvas.fill(Qt::white);
            QPainter p(&canvas);
            paintPage(p, report.pages.first(), canvas.width() / report.pageSize.width());
        }
        return {};
    }
};

}  // namespace

#ifdef KARVEX_LIBFUZZER

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Checker checker;
    const QString problem = checker.check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "violation: %s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}

#else

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Broken pictures make the image readers complain on every input.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    return bench::runGuarded([&] {
        const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
        const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : quint32(QDateTime::currentSecsSinceEpoch());
        const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                        : QStringLiteral(KARVEX_SOURCE_DIR "/tests/platform/report/data");
        std::vector<QByteArray> seeds;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.lrf")}, QDir::Files, QDir::Name)) {
            QFile f(QDir(folder).filePath(name));
            if (f.open(QIODevice::ReadOnly))
                seeds.push_back(f.readAll());
        }
        if (seeds.empty()) {
            std::fprintf(stderr, "no *.lrf fixtures in %s\n", qPrintable(folder));
            return 2;
        }
        QRandomGenerator rng(seed);
        Checker checker;
        QElapsedTimer timer;
        timer.start();
        qint64 inputs = 0;
        qint64 slowest = 0;
        int failures = 0;
        while (timer.elapsed() < qint64(seconds) * 1000) {
            const QByteArray input = mutate(seeds[rng.bounded(quint32(seeds.size()))], seeds, rng);
            QElapsedTimer one;
            one.start();
            const QString problem = checker.check(input);
            if (one.elapsed() > slowest) {
                slowest = one.elapsed();
                QFile out(QStringLiteral("report_fuzz_slowest.lrf"));
                if (out.open(QIODevice::WriteOnly))
                    out.write(input);
            }
            ++inputs;
            if (!problem.isEmpty()) {
                const QString name = QStringLiteral("report_fuzz_fail_%1.lrf").arg(failures++);
                QFile out(name);
                if (out.open(QIODevice::WriteOnly))
                    out.write(input);
                std::fprintf(stderr, "violation (%s): %s\n", qPrintable(name), qPrintable(problem));
            }
        }
        std::printf("seed %u, %d s: %lld inputs, %d loaded, %d prepared, slowest input %lld ms, %d violations\n", seed,
                    seconds, static_cast<long long>(inputs), checker.loaded, checker.prepared,
                    static_cast<long long>(slowest), failures);
        return failures ? 1 : 0;
    });
}

#endif
