/*
 * Tests the ways an update run can fail or refuse. The description may not be fetchable, or its
 * signature may be missing or wrong. A description may be signed yet still unusable. The
 * installation key may be missing or invalid. A single program file may be refused for its HTTP
 * status, size, timing, redirect or checksum, or because its name is not a plain file name. A TLS
 * server may be untrusted, or a second run may find one already running. The endless-body test
 * measures this process's memory. Each test publishes and signs files through the fixture and sets
 * per-path rules on the test server before running the tool.
 */
#include "UpdriftFixture.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace {

using UpdriftFailure = UpdriftTest;
using testsupport::readFile;

// Builds a one-key rule for the test server; for example, rule("status", 404) gives {"status":
// 404}.
QJsonObject rule(const char* key, const QJsonValue& value)
{
    return QJsonObject{{QString::fromLatin1(key), value}};
}

TEST_F(UpdriftFailure, DescriptionThatCannotBeFetched)
{
    // A folder with a valid, signed description that a file address would reach.
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n");
    publish(QStringLiteral("data.txt"), "new data");
    sign();
    // Nothing listens on an unused port, so the connection fails.
    const QString down = QStringLiteral("http://127.0.0.1:%1").arg(unusedPort());
    // A file address would reach the valid, signed description; the run must still refuse it
    // because it is not a web address.
    const QString fileAddress = QStringLiteral("file://") + root() + QStringLiteral("site");
    struct Case {
        const char* what;
        QString homepage; // null: no settings file at all
        QString url;
    };
    // Without a Homepage, the error message names only the path of the description.
    const Case cases[] = {
        {"server down", down, down + QStringLiteral("/updates/update.cfg")},
        {"no settings file", QString(), QStringLiteral("/updates/update.cfg")},
        {"no Homepage", QStringLiteral(""), QStringLiteral("/updates/update.cfg")},
        {"not a web address", fileAddress, fileAddress + QStringLiteral("/updates/update.cfg")},
    };
    // Left from an earlier run: it stays as it is.
    put(updates() + QStringLiteral("update.cfg"), "[Programm Update]\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in every case, so one case's settings do not carry over to the next.
        QFile::remove(inc() + QStringLiteral("config.cfg"));
        if (!c.homepage.isNull())
            writeSettings(c.homepage);
        // The third argument lists the message the run is expected to show.
        const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"),
                                      {QStringLiteral("Fehler beim Download ") + c.url});
        EXPECT_FALSE(run.ended); // whatever the keep flag says
        // The description left from an earlier run is neither replaced nor removed.
        EXPECT_EQ(readFile(updates() + QStringLiteral("update.cfg")), "[Programm Update]\n");
        // No update log is written when the description itself fails.
        EXPECT_FALSE(QFile::exists(updates() + QStringLiteral("updatelog.ini")));
        EXPECT_FALSE(QFile::exists(inc() + QStringLiteral("data.txt")));
    }
}

TEST_F(UpdriftFailure, DescriptionWithoutValidSignature)
{
    const QByteArray description = "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n";
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QString reason;
    };
    // Every kind of spoiled signature that reaches the tool intact gets this one reason; only
    // transport failures and an oversized signature get their own.
    const QString invalid = QString::fromUtf8("Signatur fehlt oder ist ungültig");
    const Case cases[] = {
        {"signature missing", [this] { QFile::remove(published() + "update.cfg.sig"); },
         "der Server antwortet mit Status 404"},
        {"signed by another key", [this] { sign(1, "2099-12-31", foreignKey()); }, invalid},
        {"changed after signing",
         [this] { publish("update.cfg", readFile(published() + "update.cfg").replace("data.txt", "evil.txt")); },
         invalid},
        {"signature cut short",
         [this] {
             const QString sig = published() + "update.cfg.sig";
             // Cut to 32 bytes, half the 64 bytes of an Ed25519 signature.
             put(sig, readFile(sig).left(32));
         },
         invalid},
        {"signature too long",
         [this] {
             const QString sig = published() + "update.cfg.sig";
             // One byte past 64 is refused by size, as the reason shows.
             put(sig, readFile(sig) + "x");
         },
         "mehr als 64 Bytes"},
        {"signature not found on the server",
         [this] { server().setRules({{"/updates/update.cfg.sig", rule("status", 500)}}); },
         "der Server antwortet mit Status 500"},
    };
    publish(QStringLiteral("data.txt"), "new data");
    publish(QStringLiteral("evil.txt"), "evil");
    startServer();
    const QString url = server().address() + QStringLiteral("/updates/update.cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rules are cleared and the description is published and signed again in every case,
        // so each case spoils a fresh, valid signature.
        server().setRules({});
        publish(QStringLiteral("update.cfg"), description);
        sign();
        c.spoil();
        const ToolRun run =
            runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"), {QStringLiteral("Fehler beim Download ") + url});
        EXPECT_FALSE(run.ended);
        EXPECT_EQ(run.descriptionFailure, c.reason);
        // Only the files the fixture set up and the lock remain; no description is placed in
        // updates/.
        EXPECT_EQ(programTree(), (QStringList{"inc/", "inc/.updrift.lock", "inc/Updrift", "inc/config.cfg",
                                              "inc/installation.cfg", "inc/updates/", "lang/", "lang/Updrift.en.po", "lang/platform_update.en.po"}));
    }
}

// A description with a valid signature that must still not be used: it is refused with its
// reason, the one fetched before stays, and nothing is fetched.
TEST_F(UpdriftFailure, SignedDescriptionThatMustNotBeUsed)
{
    const QByteArray description = "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n";
    publish(QStringLiteral("data.txt"), "new data");
    struct Case {
        const char* what;
        std::function<void()> publishIt;
        QString reason;
    };
    const Case cases[] = {
        {"a signed file that is no manifest",
         [&] {
             publish("update.cfg", description);
             // signBytes signs the file's raw bytes without adding the [Signatur] list, so the
             // signature is valid while the list is missing.
             signBytes("update.cfg");
         },
         "sie enthält keine Signatur-Liste"},
        {"expired", [&] { sign(7, "2001-02-03"); }, QString::fromUtf8("sie war nur bis 2001-02-03 gültig")},
        {"an older release than the one placed last", [&] { sign(4); },
         QString::fromUtf8("ihre Freigabe 4 ist älter als die zuletzt geladene Freigabe 5")},
        {"a key twice in a version section",
         [&] {
             // Key 1 appears twice in [3.0.0]; the duplicate makes the whole description unusable.
             publish("update.cfg", "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n1=other.txt\n");
             publish("other.txt", "other");
             sign(9);
         },
         "der Schlüssel 1 steht mehrfach im Abschnitt [3.0.0]"},
        {"a manifest line changed before signing",
         [&] {
             sign(9);
             // The Release line of the signed list is changed and then signed again as raw bytes,
             // so the signature matches while the line is not a number.
             publish("update.cfg", readFile(published() + "update.cfg").replace("Release=9", "Release=nine"));
             signBytes("update.cfg");
         },
         QString::fromUtf8("die Zeile \"Release=nine\" im Abschnitt [Signatur] ist ungültig")},
    };
    startServer();
    const QString url = server().address() + QStringLiteral("/updates/update.cfg");
    // Release 5 was placed before.
    publish(QStringLiteral("update.cfg"), description);
    sign(5);
    // Run at version 3.0.0, this records release 5 as the last one placed, which the older-release
    // case compares against.
    ASSERT_TRUE(runUpdate(QStringLiteral("3.0.0")).ended);
    const QByteArray placed = readFile(updates() + QStringLiteral("update.cfg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in each case, so its absence afterwards shows nothing was fetched.
        QFile::remove(inc() + QStringLiteral("data.txt"));
        publish(QStringLiteral("update.cfg"), description);
        c.publishIt();
        // The message combines the description's address with the case's reason.
        const ToolRun run = runUpdate(
            QStringLiteral("2.9.0"), QStringLiteral("0"),
            {QString::fromUtf8("Die Update-Beschreibung %1 wird nicht verwendet: %2. Es wird kein Update geladen.")
                 .arg(url, c.reason)});
        EXPECT_FALSE(run.ended);
        // The description placed by release 5 stays byte for byte.
        EXPECT_EQ(readFile(updates() + QStringLiteral("update.cfg")), placed);
        EXPECT_FALSE(QFile::exists(inc() + QStringLiteral("data.txt")));
        EXPECT_FALSE(QFile::exists(updates() + QStringLiteral("updatelog.ini")));
    }
    // The same release again is fine.
    publish(QStringLiteral("update.cfg"), description);
    // An equal release is not older, so release 5 signed again is accepted.
    sign(5);
    EXPECT_TRUE(runUpdate().ended);
    EXPECT_EQ(readFile(inc() + QStringLiteral("data.txt")), "new data");
}

TEST_F(UpdriftFailure, NoUsableUpdateKey)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n");
    publish(QStringLiteral("data.txt"), "new data");
    sign();
    startServer();
    struct Case {
        const char* what;
        QByteArray installation; // null: no file
    };
    const Case cases[] = {
        {"no installation.cfg", QByteArray()},
        {"no key", "[Installation]\n"},
        {"empty key", "[Installation]\nUpdateKey=\n"},
        {"not Base64", "[Installation]\nUpdateKey=not*base64!\n"},
        {"31 bytes", "[Installation]\nUpdateKey=" + QByteArray(31, 'k').toBase64() + "\n"},
        {"key in another section", "[Service]\nUpdateKey=" + publisherUpdateKey().toLatin1() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in every case, so the file exists only where the case supplies its content.
        QFile::remove(inc() + QStringLiteral("installation.cfg"));
        if (!c.installation.isNull())
            put(inc() + QStringLiteral("installation.cfg"), c.installation);
        const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"),
                                      {QString::fromUtf8(
                                          "Der Schlüssel zur Prüfung der Updates fehlt oder ist ungültig (UpdateKey in "
                                          "installation.cfg). Es wird kein Update geladen.")});
        EXPECT_FALSE(run.ended);
        // The key is checked before anything is fetched, so the server sees no request.
        EXPECT_TRUE(server().requests().isEmpty());
        EXPECT_FALSE(QFile::exists(updates() + QStringLiteral("update.cfg")));
    }
}

// Three program files of which the middle one goes wrong: it is refused with its reason in the
// window and the log, the old copy stays untouched, the others are placed and counted without a
// gap, and the window stays open.
TEST_F(UpdriftFailure, ProgramFileThatGoesWrongIsRefused)
{
    publish(QStringLiteral("update.cfg"),
            "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=first.txt\n2=bad.bin\n3=third.txt\n");
    publish(QStringLiteral("first.txt"), "first");
    publish(QStringLiteral("third.txt"), "third");
    publish(QStringLiteral("bad.bin"), QByteArray(4096, 'n'));
    // The same content under another path, for the case that redirects to it over https.
    publish(QStringLiteral("other/bad.bin"), QByteArray(4096, 'n'));
    sign();
    // An older signed copy, kept from an earlier release.
    publish(QStringLiteral("old/bad.bin"), QByteArray(4096, 'o'));
    startServer();

    struct Case {
        const char* what;
        QJsonObject rules;
        DownloadLimits limits;
        QString reason;
    };
    DownloadLimits smallCap;
    // 1024 bytes is below the 4096 bytes the manifest lists for bad.bin.
    smallCap.maxBytes = 1024;
    DownloadLimits shortTimeout;
    // A stalled transfer is cut after 1.5 seconds, as the matching reason says.
    shortTimeout.transferTimeoutMs = 1500;
    const QString port = QString::number(server().port());
    const QString mismatch = QString::fromUtf8("die Prüfsumme weicht von der Signatur-Liste ab");
    // "truncated" gives no reason, so the run's own reason is used and only checked to be
    // non-empty and the same in the window, the list and the log.
    const Case cases[] = {
        {"404", {{"/updates/bad.bin", rule("status", 404)}}, {}, "der Server antwortet mit Status 404"},
        {"500", {{"/updates/bad.bin", rule("status", 500)}}, {}, "der Server antwortet mit Status 500"},
        {"truncated", {{"/updates/bad.bin", rule("truncate", 100)}}, {}, {}},
        {"announces more than listed", {{"/updates/bad.bin", rule("length", 600LL * 1024 * 1024)}}, {},
         "mehr als 4096 Bytes"},
        {"streams past the listed size", {{"/updates/bad.bin", rule("chunked", 8192)}}, {}, "mehr als 4096 Bytes"},
        {"shorter than listed", {{"/updates/bad.bin", rule("serve", "/updates/first.txt")}}, {},
         "5 statt 4096 Bytes"},
        {"listed larger than allowed", {}, smallCap, "mehr als 1024 Bytes"},
        {"never answers", {{"/updates/bad.bin", rule("stall", true)}}, shortTimeout,
         "seit 1.5 Sekunden kommen keine Daten"},
        {"redirect to https", {{"/updates/bad.bin", rule("redirect", "https://127.0.0.1:{port}/other/bad.bin")}}, {},
         "Weiterleitung nach https://127.0.0.1:" + port + "/other/bad.bin abgelehnt"},
        {"redirect to a file", {{"/updates/bad.bin", rule("redirect", "file:///etc/hostname")}}, {},
         "Weiterleitung nach file:///etc/hostname abgelehnt"},
        {"redirect loop", {{"/updates/bad.bin", rule("redirect", "/updates/bad.bin")}}, {},
         "Weiterleitung nach http://127.0.0.1:" + port + "/updates/bad.bin abgelehnt"},
        {"another signed file served in its place", {{"/updates/bad.bin", rule("serve", "/updates/third.txt")}}, {},
         "5 statt 4096 Bytes"},
        {"an older signed copy under the newer version", {{"/updates/bad.bin", rule("serve", "/updates/old/bad.bin")}}, {},
         mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same state: no backups, no updates folder, neither good file,
        // and the old copy of bad.bin.
        QDir(inc() + QStringLiteral("backup")).removeRecursively();
        QDir(updates()).removeRecursively();
        for (const char* name : {"first.txt", "third.txt"})
            QFile::remove(inc() + QString::fromLatin1(name));
        put(inc() + QStringLiteral("bad.bin"), "old copy");
        server().setRules(c.rules);

        const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"), {}, c.limits);

        EXPECT_FALSE(run.ended);
        ASSERT_EQ(run.refusals.size(), 1);
        EXPECT_EQ(run.refusals[0].name, "bad.bin");
        const QString reason = c.reason.isEmpty() ? run.refusals[0].reason : c.reason;
        EXPECT_EQ(run.refusals[0].reason, reason);
        EXPECT_FALSE(reason.isEmpty());
        // The refused file appears in place in the listed order, between the files placed before
        // and after it.
        EXPECT_EQ(run.listed, (QStringList{"first.txt", "bad.bin abgelehnt: " + reason, "third.txt"}));
        // The old copy stays in place, and no backup or temporary is left.
        EXPECT_EQ(readFile(inc() + QStringLiteral("bad.bin")), "old copy");
        EXPECT_EQ(readFile(inc() + QStringLiteral("first.txt")), "first");
        EXPECT_EQ(readFile(inc() + QStringLiteral("third.txt")), "third");
        // The placed files are numbered Update_1 and Update_2 with no gap for the refused one.
        EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")),
                  "[Update]\nVersion=3.0.0\nUpdate_1=first.txt\nUpdate_2=third.txt\n\n[Abgelehnt]\nDatei_1=bad.bin: "
                      + reason.toUtf8() + "\n");
        // No backup folder and no leftover temporary appear in the program tree.
        EXPECT_EQ(programTree(),
                  (QStringList{"inc/", "inc/.updrift.lock", "inc/Updrift", "inc/bad.bin", "inc/config.cfg",
                               "inc/first.txt", "inc/installation.cfg", "inc/third.txt", "inc/updates/",
                               "inc/updates/.updrift-release", "inc/updates/update.cfg", "inc/updates/update.cfg.sig",
                               "inc/updates/updatelog.ini", "lang/", "lang/Updrift.en.po", "lang/platform_update.en.po"}));
    }
}

TEST_F(UpdriftFailure, RedirectWithinTheSameSchemeIsFollowed)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=moved.bin\n");
    publish(QStringLiteral("moved.bin"), "moved content");
    sign();
    // Published beside updates/, so the server offers it at /mirror/moved.bin.
    publish(QStringLiteral("../mirror/moved.bin"), "moved content");
    startServer();
    // Two hops: an absolute http address first, then a relative one with status 307; both stay
    // within http and are followed.
    server().setRules({{"/updates/moved.bin", rule("redirect", "http://127.0.0.1:{port}/hop/moved.bin")},
                       {"/hop/moved.bin", QJsonObject{{"redirect", "/mirror/moved.bin"}, {"status", 307}}}});

    const ToolRun run = runUpdate();

    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.refusals.isEmpty());
    EXPECT_EQ(readFile(inc() + QStringLiteral("moved.bin")), "moved content");
    // The log names the file by its listed name, not the address it came from.
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")), "[Update]\nVersion=3.0.0\nUpdate_1=moved.bin\n");
}

TEST_F(UpdriftFailure, NamesThatAreNoPlainFileNamesAreRefused)
{
    // 252 characters plus ".txt" make 256.
    const QByteArray longName = QByteArray(252, 'n') + ".txt"; // 256 characters
    publish(QStringLiteral("update.cfg"),
            "[Programm Update]\n"
            "1=3.0.0\n"
            "2=../4.0.0\n"
            "3=5.0.0/../x\n"
            "this line has no equals sign\n"
            "1=9.9.9\n" // a key listed twice: the first counts
            "\n"
            "[3.0.0]\n"
            "1=../evil.txt\n"
            "2=/etc/x\n"
            "3=a\\b\n"
            "4=sub/x.txt\n"
            "5=..\n"
            "6=.hidden\n"
            "7=config.cfg\n"
            "8=installation.cfg\n"
            "9=dbdmod.src\n"
            "10=" + longName + "\n"
            "11=with blank.txt\n"
            "12=\xc3\xa4rger.txt\n"
            "13=good.txt\n"
            "14=good.txt\n"
            "15=updates\n"
            "16=backup\n"
            "17=CONFIG.CFG\n"
            "18=\n"
            "; a comment\n"
            "garbage\n"
            "[../4.0.0]\n1=four.txt\n"
            "[9.9.9]\n1=nine.txt\n"
            "\n"
            "[Extras]\n"
            "1=update.cfg\n"
            "2=updatelog.ini\n"
            "3=../extra.txt\n"
            "4=C:\\x.txt\n"
            "5=updatelog_1.0_01.01.2024.log\n"
            "6=extra.txt\n");
    // Plain names are signed whatever they are; the others the signing script skips.
    for (const char* name : {"good.txt", "four.txt", "nine.txt", "extra.txt", "config.cfg", "installation.cfg",
                             "dbdmod.src", ".hidden", "updatelog.ini", "with blank.txt", "updates", "backup",
                             "CONFIG.CFG", "updatelog_1.0_01.01.2024.log"})
        publish(QString::fromLatin1(name), QByteArray("served ") + name);
    // A file exists beside updates/, so a name that escaped the folder would find something to
    // fetch.
    publish(QStringLiteral("../evil.txt"), "evil");
    sign();
    startServer();
    // Both files are read now so the test can show afterwards that the run left them unchanged.
    const QByteArray settings = readFile(inc() + QStringLiteral("config.cfg"));
    const QByteArray installation = readFile(inc() + QStringLiteral("installation.cfg"));

    const ToolRun run = runUpdate();

    // Refusals keep the window open.
    EXPECT_FALSE(run.ended);
    // Besides names with separators or "..", names of the tool's own files and folders are
    // refused, in upper case as well. Blank values, comments and lines without "=" yield no
    // refusal.
    const QStringList refused = {
        "update.cfg", "updatelog.ini", "../extra.txt", "C:\\x.txt", "updatelog_1.0_01.01.2024.log",
        "../evil.txt", "/etc/x", "a\\b", "sub/x.txt", "..", ".hidden", "config.cfg", "installation.cfg",
        "dbdmod.src", QString::fromLatin1(longName), "with blank.txt", QString::fromUtf8("\xc3\xa4rger.txt"),
        "updates", "backup", "CONFIG.CFG",
    };
    QStringList names;
    QByteArray logged;
    for (const TSDIAppForm::Refusal& r : run.refusals) {
        names << r.name;
        EXPECT_EQ(r.reason, QString::fromUtf8("kein zulässiger Dateiname")) << r.name.toStdString();
        // Log entries are numbered in the order of the refusals, starting at 1.
        logged += "Datei_" + QByteArray::number(names.size()) + "=" + r.name.toUtf8() + ": kein zulässiger Dateiname\n";
    }
    EXPECT_EQ(names, refused);
    // Only the description, its signature and the two plain names are requested: good.txt,
    // although listed twice, is fetched once; four.txt and nine.txt belong to versions that are
    // not used.
    EXPECT_EQ(server().requests(),
              (QStringList{"/updates/update.cfg", "/updates/update.cfg.sig", "/updates/good.txt", "/updates/extra.txt"}));
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")),
              "[Update]\nVersion=3.0.0\nUpdate_1=good.txt\n\n[Abgelehnt]\n" + logged
                  + "\n[Extras]\nDownload_1=extra.txt\n");
    EXPECT_EQ(readFile(inc() + QStringLiteral("config.cfg")), settings);
    EXPECT_EQ(readFile(inc() + QStringLiteral("installation.cfg")), installation);
    EXPECT_EQ(programTree(), (QStringList{"inc/", "inc/.updrift.lock", "inc/Updrift", "inc/config.cfg",
                                          "inc/good.txt", "inc/installation.cfg", "inc/updates/",
                                          "inc/updates/.updrift-release", "inc/updates/extra.txt",
                                          "inc/updates/update.cfg", "inc/updates/update.cfg.sig",
                                          "inc/updates/updatelog.ini", "lang/", "lang/Updrift.en.po", "lang/platform_update.en.po"}));
    // Nothing was written outside the program and site folders apart from the server's request
    // log.
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"prog", "requests.log", "site"}));
}

TEST_F(UpdriftFailure, HttpsServerWithUntrustedCertificate)
{
    const QString cert = root() + QStringLiteral("cert.pem");
    const QString key = root() + QStringLiteral("key.pem");
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                 "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                 "subjectAltName=IP:127.0.0.1"}),
              0);
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n");
    publish(QStringLiteral("data.txt"), "new data");
    sign();
    // A second server serves the same site over TLS.
    UpdateServer tls(root() + QStringLiteral("site"), root() + QStringLiteral("tls-"));
    ASSERT_TRUE(tls.start(cert, key));
    const QString address = QStringLiteral("https://127.0.0.1:%1").arg(tls.port());
    writeSettings(address);

    const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"),
                                  {QStringLiteral("Fehler beim Download ") + address + "/updates/update.cfg"});

    EXPECT_FALSE(run.ended);
    // The tool spoke TLS and broke the handshake off; it asked for nothing.
    const QStringList requests = tls.waitForRequests(1);
    EXPECT_FALSE(requests.isEmpty());
    for (const QString& line : requests)
        EXPECT_TRUE(line.startsWith(QStringLiteral("TLS-REFUSED"))) << line.toStdString();
    EXPECT_FALSE(QFile::exists(updates() + QStringLiteral("update.cfg")));
}

TEST_F(UpdriftFailure, ExecutableKeepsItsDownloadNameWhereItsNameIsAFolder)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=Tool.ex_\n");
    publish(QStringLiteral("Tool.ex_"), "new tool");
    sign();
    startServer();
    // A folder holds the executable's name, so the rename to Tool.exe cannot take place.
    QDir().mkpath(inc() + QStringLiteral("Tool.exe"));

    const ToolRun run = runUpdate();

    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(QFileInfo(inc() + QStringLiteral("Tool.exe")).isDir());
    EXPECT_EQ(readFile(inc() + QStringLiteral("Tool.ex_")), "new tool");
    // Under its download name the file still gets the run bit.
    EXPECT_TRUE(isExecutable(inc() + QStringLiteral("Tool.ex_")));
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")), "[Update]\nVersion=3.0.0\nUpdate_1=Tool.ex_\n");
}

TEST_F(UpdriftFailure, SecondRunWhileOneIsRunningEnds)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n");
    publish(QStringLiteral("data.txt"), "new data");
    sign();
    startServer();
    // The real program holds its run while the server keeps it waiting for the description.
    server().setRules({{"/updates/update.cfg", rule("stall", true)}});
    const auto first = startProcess();
    // Waiting for this request ensures the first run has started before the second one begins.
    ASSERT_EQ(server().waitForRequests(1), QStringList{"/updates/update.cfg"});

    // The second run shows the "already running" message and ends without a request of its own.
    const ToolRun second = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("-1"),
                                     {QString::fromUtf8("Es läuft bereits ein Update.")});
    EXPECT_TRUE(second.ended);
    EXPECT_EQ(server().requests(), QStringList{"/updates/update.cfg"});

    // However the first run ends, the next one may run.
    first->kill();
    first->waitForFinished(10000);
    server().setRules({});
    EXPECT_TRUE(runUpdate().ended);
    EXPECT_EQ(readFile(inc() + QStringLiteral("data.txt")), "new data");
}

// A server that sends a byte now and then never runs into the stall time-out; the deadline of the
// file ends it.
TEST_F(UpdriftFailure, SlowDripIsCutAtTheDeadline)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n2=next.txt\n");
    publish(QStringLiteral("data.txt"), QByteArray(200, 'd'));
    publish(QStringLiteral("next.txt"), "next");
    sign();
    startServer();
    // One byte every 0.1 seconds: 200 bytes would take 20 seconds, but no single gap is long
    // enough to hit the stall timeout.
    server().setRules({{"/updates/data.txt", rule("drip", 0.1)}});
    DownloadLimits limits;
    // A deadline of 1.5 seconds for the whole file.
    limits.deadlineMs = 1500;

    QElapsedTimer clock;
    clock.start();
    const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"), {}, limits);

    EXPECT_LT(clock.elapsed(), 15000); // the drip alone would take 20 seconds
    ASSERT_EQ(run.refusals.size(), 1);
    EXPECT_EQ(run.refusals[0].name, "data.txt");
    EXPECT_EQ(run.refusals[0].reason, QStringLiteral("nicht innerhalb von 1.5 Sekunden übertragen"));
    EXPECT_FALSE(QFile::exists(inc() + QStringLiteral("data.txt")));
    // The refusal of one file does not stop the next.
    EXPECT_EQ(readFile(inc() + QStringLiteral("next.txt")), "next");
}

namespace {

// A figure of /proc/self/status in KiB: "VmHWM:" the peak resident memory since the last reset,
// "VmRSS:" the resident memory now.
qint64 statusKiB(const QByteArray& key)
{
    const QByteArray status = readFile(QStringLiteral("/proc/self/status"));
    // A missing key gives -1.
    const qsizetype at = status.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype from = at + key.size();
    // Takes the text from after the key to the end of its line and returns its first word; for
    // example, "VmHWM:\t  12345 kB" gives 12345.
    return status.mid(from, status.indexOf('\n', at) - from).trimmed().split(' ').first().toLongLong();
}

} // namespace

// An endless body is cut at the listed size, and what arrives goes to the disk in small blocks.
TEST_F(UpdriftFailure, EndlessBodyKeepsMemorySmall)
{
    // 256 MiB is listed, so the server's body runs far past the listed size.
    const qint64 listed = 256LL * 1024 * 1024;
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=big.bin\n");
    publish(QStringLiteral("big.bin"), {});
    // Resizing makes a sparse file, so signing it uses no disk space for the content.
    ASSERT_TRUE(QFile::resize(published() + QStringLiteral("big.bin"), listed)); // sparse
    sign();
    startServer();
    // The server streams 4 GiB in chunks, far more than listed.
    server().setRules({{"/updates/big.bin", rule("chunked", 4LL * 1024 * 1024 * 1024)}});
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs")); // "5" resets the peak
    ASSERT_TRUE(clearRefs.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ASSERT_EQ(clearRefs.write("5"), 1);
    clearRefs.close();
    const qint64 before = statusKiB("VmHWM:");
    // The peak starts at what is resident now, not at an earlier test's peak.
    ASSERT_LT(before - statusKiB("VmRSS:"), 4096);

    const ToolRun run = runUpdate();

    const qint64 grown = statusKiB("VmHWM:") - before;
    RecordProperty("peakGrowthKiB", std::to_string(grown));
    // Growth stays under 64 MiB, a quarter of the listed size, so the body was not held in memory;
    // the run happens in this process, which is why this process's figures measure it.
    EXPECT_LT(grown, 64 * 1024) << grown << " KiB";
    ASSERT_EQ(run.refusals.size(), 1);
    EXPECT_EQ(run.refusals[0].reason, QStringLiteral("mehr als %1 Bytes").arg(listed));
    EXPECT_FALSE(QFile::exists(inc() + QStringLiteral("big.bin")));
    // The download's temporary is removed along with the refused file.
    EXPECT_EQ(QDir(inc()).entryList({".download-*"}, QDir::Files | QDir::Hidden), QStringList{});
}

// A log that cannot be written (here: no file may grow past a limit, as on a full disk) is an
// error, and the run stops there; the window stays open.
TEST_F(UpdriftFailure, LogThatCannotBeWrittenIsAnError)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n2=next.txt\n");
    publish(QStringLiteral("data.txt"), "new data");
    publish(QStringLiteral("next.txt"), "next");
    sign();
    startServer();
    // The earlier log is over 6000 bytes, and the file-size limit below lets it grow by at most 8
    // bytes.
    const QByteArray earlier = "[UpdateLog]\n; " + QByteArray(6000, 'x') + "\n";
    put(updates() + QStringLiteral("updatelog.ini"), earlier);

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = rlim_t(earlier.size() + 8);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testsupport::ScriptedInteraction ui;
    const QString logPath = updates() + QStringLiteral("updatelog.ini");
    ui.expectMessageContaining(QStringLiteral("Update-Protokoll: Die Datei ") + logPath + " konnte nicht geschrieben werden: ");
    std::unique_ptr<TSDIAppForm> form;
    // Constructing the form with "update" runs the whole update while the limit holds.
    form = std::make_unique<TSDIAppForm>(QStringList{"config.cfg", "update", "_", "2.9.0", "0", "xxx"});
    // The limit and signal handler are restored right away, so the checks below can read and write
    // files normally.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ui.ended());
    for (const platform::MessageRequest& message : ui.messages())
        if (message.text.startsWith(QStringLiteral("Update-Protokoll"))) {
            // The message names the log's path only once.
            EXPECT_EQ(message.text.count(logPath), 1) << "the path once: " << message.text.toStdString();
        }
    // The earlier log stays as it was, and the run stops before data.txt is placed.
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")), earlier);
    EXPECT_FALSE(QFile::exists(inc() + QStringLiteral("data.txt")));
}

} // namespace
