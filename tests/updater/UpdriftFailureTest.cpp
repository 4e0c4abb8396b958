#include "UpdriftFixture.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QJsonArray>

#include <functional>

namespace {

using UpdriftFailure = UpdriftTest;
using testsupport::readFile;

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
    const QString down = QStringLiteral("http://127.0.0.1:%1").arg(unusedPort());
    const QString fileAddress = QStringLiteral("file://") + root() + QStringLiteral("site");
    struct Case {
        const char* what;
        QString homepage; // null: no settings file at all
        QString url;
    };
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
        QFile::remove(inc() + QStringLiteral("config.cfg"));
        if (!c.homepage.isNull())
            writeSettings(c.homepage);
        const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"),
                                      {QStringLiteral("Fehler beim Download ") + c.url});
        EXPECT_FALSE(run.ended); // whatever the keep flag says
        EXPECT_EQ(readFile(updates() + QStringLiteral("update.cfg")), "[Programm Update]\n");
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
    };
    const Case cases[] = {
        {"signature missing", [this] { QFile::remove(published() + "update.cfg.sig"); }},
        {"signed by another key", [this] { sign(foreignKey()); }},
        {"signature of other bytes", [this] { signWrongly("update.cfg"); }},
        {"changed after signing",
         [this] { publish("update.cfg", "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=evil.txt\n"); }},
        {"signature cut short",
         [this] {
             const QString sig = published() + "update.cfg.sig";
             put(sig, readFile(sig).left(32));
         }},
        {"signature not found on the server",
         [this] { server().setRules({{"/updates/update.cfg.sig", rule("status", 404)}}); }},
    };
    publish(QStringLiteral("data.txt"), "new data");
    publish(QStringLiteral("evil.txt"), "evil");
    startServer();
    const QString url = server().address() + QStringLiteral("/updates/update.cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server().setRules({});
        publish(QStringLiteral("update.cfg"), description);
        sign();
        c.spoil();
        const ToolRun run =
            runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"), {QStringLiteral("Fehler beim Download ") + url});
        EXPECT_FALSE(run.ended);
        EXPECT_EQ(programTree(), (QStringList{"inc/", "inc/Updrift", "inc/config.cfg", "inc/installation.cfg",
                                              "inc/updates/", "lang/", "lang/Updrift.en.po"}));
    }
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
        QFile::remove(inc() + QStringLiteral("installation.cfg"));
        if (!c.installation.isNull())
            put(inc() + QStringLiteral("installation.cfg"), c.installation);
        const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"),
                                      {QString::fromUtf8(
                                          "Der Schlüssel zur Prüfung der Updates fehlt oder ist ungültig (UpdateKey in "
                                          "installation.cfg). Es wird kein Update geladen.")});
        EXPECT_FALSE(run.ended);
        EXPECT_TRUE(server().requests().isEmpty());
        EXPECT_FALSE(QFile::exists(updates() + QStringLiteral("update.cfg")));
    }
}

// Three program files of which the middle one goes wrong: it is skipped, the old
// copy stays untouched, and the others are placed and counted without a gap.
TEST_F(UpdriftFailure, ProgramFileThatGoesWrongIsSkipped)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=first.txt\n2=bad.bin\n3=third.txt\n");
    publish(QStringLiteral("first.txt"), "first");
    publish(QStringLiteral("third.txt"), "third");
    publish(QStringLiteral("bad.bin"), QByteArray(4096, 'n'));
    publish(QStringLiteral("other/bad.bin"), QByteArray(4096, 'n'));
    sign();
    startServer();

    struct Case {
        const char* what;
        QJsonObject rules;
        std::function<void()> spoil;
        DownloadLimits limits;
        QString reason; // kept with the file
    };
    DownloadLimits smallCap;
    smallCap.maxBytes = 1024;
    DownloadLimits shortTimeout;
    shortTimeout.transferTimeoutMs = 1500;
    const auto none = [] {};
    const QString port = QString::number(server().port());
    const QString invalidSignature = QStringLiteral("Signatur fehlt oder ist ungültig");
    const Case cases[] = {
        {"404", {{"/updates/bad.bin", rule("status", 404)}}, none, {}, "der Server antwortet mit Status 404"},
        {"500", {{"/updates/bad.bin", rule("status", 500)}}, none, {}, "der Server antwortet mit Status 500"},
        {"truncated", {{"/updates/bad.bin", rule("truncate", 100)}}, none, {}, {}},
        {"announces more than 512 MiB", {{"/updates/bad.bin", rule("length", 600LL * 1024 * 1024)}}, none, {},
         "mehr als 536870912 Bytes"},
        {"streams past the cap", {{"/updates/bad.bin", rule("chunked", 8192)}}, none, smallCap, "mehr als 1024 Bytes"},
        {"never answers", {{"/updates/bad.bin", rule("stall", true)}}, none, shortTimeout, {}},
        {"redirect to https",
         {{"/updates/bad.bin", rule("redirect", "https://127.0.0.1:{port}/other/bad.bin")}}, none, {},
         "Weiterleitung nach https://127.0.0.1:" + port + "/other/bad.bin abgelehnt"},
        {"redirect to a file", {{"/updates/bad.bin", rule("redirect", "file:///etc/hostname")}}, none, {},
         "Weiterleitung nach file:///etc/hostname abgelehnt"},
        {"redirect loop", {{"/updates/bad.bin", rule("redirect", "/updates/bad.bin")}}, none, {},
         "Weiterleitung nach http://127.0.0.1:" + port + "/updates/bad.bin abgelehnt"},
        {"signature missing", {{"/updates/bad.bin.sig", rule("status", 404)}}, none, {},
         "der Server antwortet mit Status 404"},
        {"signature server error", {{"/updates/bad.bin.sig", rule("status", 500)}}, none, {},
         "der Server antwortet mit Status 500"},
        {"signed by another key", {}, [this] { signOne("bad.bin", foreignKey()); }, {}, invalidSignature},
        {"signature of other bytes", {}, [this] { signWrongly("bad.bin"); }, {}, invalidSignature},
        {"changed after signing", {}, [this] { publish("bad.bin", QByteArray(4096, 'x')); }, {}, invalidSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(inc() + QStringLiteral("backup")).removeRecursively();
        QDir(updates()).removeRecursively();
        for (const char* name : {"first.txt", "third.txt"})
            QFile::remove(inc() + QString::fromLatin1(name));
        put(inc() + QStringLiteral("bad.bin"), "old copy");
        publish(QStringLiteral("bad.bin"), QByteArray(4096, 'n'));
        sign();
        c.spoil();
        server().setRules(c.rules);

        const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"), {}, c.limits);

        EXPECT_TRUE(run.ended);
        ASSERT_EQ(run.failures.size(), 1);
        EXPECT_EQ(run.failures[0].name, "bad.bin");
        if (!c.reason.isEmpty())
            EXPECT_EQ(run.failures[0].reason, c.reason);
        else
            EXPECT_FALSE(run.failures[0].reason.isEmpty());
        // The old copy stays in place, and no backup or temporary is left.
        EXPECT_EQ(readFile(inc() + QStringLiteral("bad.bin")), "old copy");
        EXPECT_EQ(readFile(inc() + QStringLiteral("first.txt")), "first");
        EXPECT_EQ(readFile(inc() + QStringLiteral("third.txt")), "third");
        EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")),
                  "[Update]\nVersion=3.0.0\nUpdate_1=first.txt\nUpdate_2=third.txt\n");
        EXPECT_EQ(programTree(),
                  (QStringList{"inc/", "inc/Updrift", "inc/bad.bin", "inc/config.cfg", "inc/first.txt",
                               "inc/installation.cfg", "inc/third.txt", "inc/updates/", "inc/updates/update.cfg",
                               "inc/updates/updatelog.ini", "lang/", "lang/Updrift.en.po"}));
    }
}

TEST_F(UpdriftFailure, RedirectWithinTheSameSchemeIsFollowed)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=moved.bin\n");
    publish(QStringLiteral("moved.bin"), "moved content");
    sign();
    publish(QStringLiteral("../mirror/moved.bin"), "moved content");
    startServer();
    server().setRules({{"/updates/moved.bin", rule("redirect", "http://127.0.0.1:{port}/hop/moved.bin")},
                       {"/hop/moved.bin", QJsonObject{{"redirect", "/mirror/moved.bin"}, {"status", 307}}}});

    const ToolRun run = runUpdate();

    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.failures.isEmpty());
    EXPECT_EQ(readFile(inc() + QStringLiteral("moved.bin")), "moved content");
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")), "[Update]\nVersion=3.0.0\nUpdate_1=moved.bin\n");
}

TEST_F(UpdriftFailure, NamesThatAreNoPlainFileNamesAreSkipped)
{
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
            "13=other.txt\n"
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
    for (const char* name : {"good.txt", "other.txt", "four.txt", "nine.txt", "extra.txt", "config.cfg",
                             "installation.cfg", "dbdmod.src", ".hidden", "updatelog.ini", "with blank.txt"})
        publish(QString::fromLatin1(name), QByteArray("served ") + name);
    publish(QStringLiteral("../evil.txt"), "evil");
    sign();
    startServer();
    const QByteArray settings = readFile(inc() + QStringLiteral("config.cfg"));
    const QByteArray installation = readFile(inc() + QStringLiteral("installation.cfg"));

    const ToolRun run = runUpdate();

    EXPECT_TRUE(run.ended);
    EXPECT_EQ(server().requests(),
              (QStringList{"/updates/update.cfg", "/updates/update.cfg.sig", "/updates/good.txt",
                           "/updates/good.txt.sig", "/updates/extra.txt", "/updates/extra.txt.sig"}));
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")),
              "[Update]\nVersion=3.0.0\nUpdate_1=good.txt\n\n[Extras]\nDownload_1=extra.txt\n");
    EXPECT_EQ(readFile(inc() + QStringLiteral("config.cfg")), settings);
    EXPECT_EQ(readFile(inc() + QStringLiteral("installation.cfg")), installation);
    EXPECT_EQ(programTree(), (QStringList{"inc/", "inc/Updrift", "inc/config.cfg", "inc/good.txt",
                                          "inc/installation.cfg", "inc/updates/", "inc/updates/extra.txt",
                                          "inc/updates/update.cfg", "inc/updates/updatelog.ini", "lang/",
                                          "lang/Updrift.en.po"}));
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

TEST_F(UpdriftFailure, ExecutableKeepsItsDownloadNameWhenTheOldOneCannotMove)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=Tool.ex_\n");
    publish(QStringLiteral("Tool.ex_"), "new tool");
    sign();
    startServer();
    put(inc() + QStringLiteral("Tool.exe"), "old tool");
    // A folder where the backup of Tool.exe would go: the old copy cannot move there.
    QDir().mkpath(inc() + QStringLiteral("backup/Tool.exe"));

    const ToolRun run = runUpdate();

    EXPECT_TRUE(run.ended);
    EXPECT_EQ(readFile(inc() + QStringLiteral("Tool.exe")), "old tool");
    EXPECT_EQ(readFile(inc() + QStringLiteral("Tool.ex_")), "new tool");
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")), "[Update]\nVersion=3.0.0\nUpdate_1=Tool.ex_\n");
}

} // namespace
