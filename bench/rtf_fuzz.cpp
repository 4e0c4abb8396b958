// Mutation fuzzer for the RTF reader and writer.
//
//   rtf_fuzz [seconds=60] [seed=time] [fixture folder]
//
// Mutates the RTF fixtures (bit flips, truncation, brace insertion, repeated chunks, inserted
// control words with extreme numbers, splices) and reads each result into a document and into
// plain text. Checks per input: the two readings give the same text, and writing the document
// and reading it back gives that text again. A violating input is saved as rtf_fuzz_fail_<n>.rtf
// in the current folder. Prints what it ran, the reading throughput and the slowest input of at
// least 4 KiB in time per byte (kept as rtf_fuzz_slowest.rtf, to look for non-linear cases);
// exits 1 on a violation. A crash or hang is the other kind of finding.

#include "platform/text/RtfReader.h"
#include "platform/text/RtfWriter.h"

#include "support/Guarded.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextDocument>

#include <cstdio>
#include <vector>

namespace {

const char* const kWords[] = {
    "\\par ", "\\pard", "\\plain", "\\b", "\\b0", "\\i", "\\ul", "\\ulnone", "\\f", "\\fs", "\\cf", "\\highlight",
    "\\u", "\\uc", "\\'", "\\bin", "\\*", "\\*\\generator ", "{\\fonttbl", "{\\colortbl;", "\\red", "\\fcharset",
    "\\cpg", "\\ansicpg", "{\\pict ", "{\\info ", "\\line ", "\\tab ", "\\cell ", "\\row ", "\\~", "\\-", "\\_",
    "\\{", "\\}", "\\\\", "\\\r\n", "{", "}", ";", "\\qc", "\\li", "\\fi", "\\sa", "\\v", "\\super",
};

const char* const kNumbers[] = {"0", "1", "-1", "255", "256", "65535", "-32768", "2147483647", "-2147483648",
                                "99999999999999999999", "128", "932", "65001", "10"};

QByteArray mutate(QByteArray data, const std::vector<QByteArray>& corpus, QRandomGenerator& rng)
{
    const int rounds = 1 + rng.bounded(6);
    for (int r = 0; r < rounds && !data.isEmpty(); ++r) {
        const qsizetype pos = rng.bounded(int(data.size()));
        switch (rng.bounded(8)) {
        case 0: // bit flips
            for (int i = rng.bounded(8) + 1; i > 0; --i)
                data[rng.bounded(int(data.size()))] ^= char(1 << rng.bounded(8));
            break;
        case 1: // truncation
            data.truncate(pos);
            break;
        case 2: { // braces
            const char brace = rng.bounded(2) ? '{' : '}';
            data.insert(pos, QByteArray(1 + rng.bounded(rng.bounded(2) ? 4 : 5000), brace));
            break;
        }
        case 3: { // a chunk repeated
            const qsizetype length = 1 + rng.bounded(int(std::min<qsizetype>(64, data.size() - pos)));
            const QByteArray chunk = data.mid(pos, length);
            // now and then a long repetition, so that time that grows faster than the input shows
            const int times = rng.bounded(50) ? 1 + rng.bounded(200) : 1000 + rng.bounded(20000);
            data.insert(pos, chunk.repeated(times));
            break;
        }
        case 4: { // a control word with an extreme argument
            QByteArray word = kWords[rng.bounded(int(std::size(kWords)))];
            if (rng.bounded(2))
                word += kNumbers[rng.bounded(int(std::size(kNumbers)))];
            if (rng.bounded(2))
                word += ' ';
            data.insert(pos, word);
            break;
        }
        case 5: { // random bytes
            QByteArray bytes(1 + rng.bounded(32), '\0');
            for (char& b : bytes)
                b = char(rng.bounded(256));
            data.insert(pos, bytes);
            break;
        }
        case 6: { // splice with another fixture
            const QByteArray& other = corpus[size_t(rng.bounded(int(corpus.size())))];
            data = data.left(pos) + other.mid(rng.bounded(int(other.size())));
            break;
        }
        case 7: // a deleted range
            data.remove(pos, 1 + rng.bounded(int(std::min<qsizetype>(256, data.size() - pos))));
            break;
        }
    }
    return data;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return bench::runGuarded([&] {
        const int seconds = argc > 1 ? atoi(argv[1]) : 60;
        const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : quint32(QDateTime::currentMSecsSinceEpoch());
        const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(KARVEX_SOURCE_DIR "/tests/platform/rtf_data");

        std::vector<QByteArray> corpus;
        for (const QString& name : QDir(folder).entryList({"*.rtf"}, QDir::Files)) {
            QFile file(folder + "/" + name);
            if (file.open(QIODevice::ReadOnly))
                corpus.push_back(file.readAll());
        }
        if (corpus.empty()) {
            std::fprintf(stderr, "no *.rtf in %s\n", qPrintable(folder));
            return 2;
        }

        QRandomGenerator rng(seed);
        QElapsedTimer total;
        total.start();
        qint64 inputs = 0, bytes = 0, violations = 0, truncated = 0, readNs = 0;
        double slowestPerByte = 0;
        QByteArray slowest;
        qsizetype largest = 0;
        while (total.elapsed() < qint64(seconds) * 1000) {
            QByteArray input = mutate(corpus[size_t(rng.bounded(int(corpus.size())))], corpus, rng);
            if (input.size() > (4 << 20))
                input.truncate(4 << 20);
            QElapsedTimer one;
            one.start();
            QTextDocument doc;
            const platform::RtfReadStatus status = platform::readRtf(input, doc);
            const QString plain = platform::rtfToPlainText(input);
            const qint64 ns = one.nsecsElapsed();
            const QString shown = doc.toPlainText();
            QTextDocument again;
            platform::readRtf(platform::writeRtf(doc), again);
            const bool ok = plain == shown && again.toPlainText() == shown;
            if (!ok) {
                QFile out(QStringLiteral("rtf_fuzz_fail_%1.rtf").arg(violations));
                if (out.open(QIODevice::WriteOnly))
                    out.write(input);
                ++violations;
            }
            truncated += status == platform::RtfReadStatus::Truncated;
            ++inputs;
            bytes += input.size();
            largest = std::max(largest, input.size());
            readNs += ns;
            if (input.size() >= 4096 && double(ns) / double(input.size()) > slowestPerByte) {
                // the machine's noise aside: the best of three further readings counts
                qint64 best = ns;
                for (int i = 0; i < 3; ++i) {
                    QElapsedTimer again;
                    again.start();
                    QTextDocument d;
                    platform::readRtf(input, d);
                    platform::rtfToPlainText(input);
                    best = std::min(best, again.nsecsElapsed());
                }
                const double perByte = double(best) / double(input.size());
                if (perByte > slowestPerByte) {
                    slowestPerByte = perByte;
                    slowest = input;
                }
            }
        }
        std::printf("seed %u, %d s: %lld inputs, %lld bytes (largest %lld), %lld truncated, %lld violations\n", seed, seconds,
                    inputs, bytes, qint64(largest), truncated, violations);
        std::printf("reading (document and plain text): %.1f MB/s\n", readNs ? bytes * 1e3 / double(readNs) : 0.0);
        std::printf("slowest read: %.1f ns per byte (input of %lld bytes, saved as rtf_fuzz_slowest.rtf)\n", slowestPerByte,
                    qint64(slowest.size()));
        QFile out(QStringLiteral("rtf_fuzz_slowest.rtf"));
        if (out.open(QIODevice::WriteOnly))
            out.write(slowest);
        return violations ? 1 : 0;
    });
}
