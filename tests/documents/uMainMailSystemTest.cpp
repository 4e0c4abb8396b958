/*
 * Exercises the record mail path on a test database. Subject and body come from the built-in texts
 * or from the site's one standard public template. They are written as handoff files into the mail
 * folder, and the sender process is started with the recipient. The site's mail counter then
 * rises, and a log row is written when archiving is on. Tests either call SendRecordMail or run
 * the steps by hand: ClearMailDir, InitMailDir, the context or report step, WriteAttachmentList,
 * then SendMail. Further cases cover refused recipients and folders, loading the settings, and
 * handing out mail numbers across connections.
 */
#include "DocumentsFixture.h"

#include "documents/uMainMailSystem.h"
#include "documents/uMainMailSystem_resstrings.h"

#include "mailer/MailHandoff.h"

#include "platform/text/Cp1252.h"

#include "support/StarterTemplates.h"

#include <QFileInfo>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

using testsupport::ScriptedInteraction;

namespace {

const QString InboxAddress = QStringLiteral("eingang@werk-sued.de");
const QString AuditAddress = QStringLiteral("kontrolle@werk-sued.de");
const QString SiteAddress = QStringLiteral("standort@werk-sued.de");

// A site with its three addresses, the mail system on with archiving, and a recorded sender
// start. The print dialog's lists are open.
class MailSystem : public DocumentsFixture {
protected:
    // The system ID and the site's addresses are stored before LoadMailSettings so the settings
    // pick them up; CurrentMail is reset so no context from an earlier test carries into the first
    // send.
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        AppConfig.SystemID = QStringLiteral("SysD00000001");
        db->exec(QStringLiteral("update standorte set email = '%1', inbox_mailaddr = '%2', kontroll_mailaddr = '%3' where id = %4")
                     .arg(SiteAddress, InboxAddress, AuditAddress)
                     .arg(site));
        // MailSystem=1 turns mail on, and Archiv=1 makes every successful send write a maillog
        // row.
        writeFile(configPath(), "[E-Mail]\nMailSystem=1\nArchiv=1\nDauer=30\n");
        LoadMailSettings();
        CurrentMail = TEmail{};
    }

    QString mailFile(const char* name) const { return MailDir() + u'/' + QLatin1String(name); }
    QByteArray handoff(const char* name) const { return readFile(mailFile(name)); }

    int templates = 0;  // a name is unique per site and mail code
    // The defaults make a standard public template; subject and body are stored as CP1252 blobs,
    // so characters outside that code page are already lost on insert.
    void mailTemplate(int code, const QString& subject, const QString& body, int isStd = 1, int isPublic = 1)
    {
        platform::Query q(&data->ZConnection);
        q.sql() << "insert into mailtemplates (locid, hgroup, bezeichnung, subject, body, public, std)"
                << "values (:locid, :hgroup, :name, :subject, :body, :public, :std)";
        q.setParam("locid", site);
        // The counter gives each inserted template its own name, Vorlage 1, Vorlage 2 and so on.
        q.setParam("name", QStringLiteral("Vorlage %1").arg(++templates));
        q.setParam("hgroup", code);
        q.paramByName("subject").setAsBlob(platform::toCp1252(subject));
        q.paramByName("body").setAsBlob(platform::toCp1252(body));
        q.setParam("public", isPublic);
        q.setParam("std", isStd);
        q.execSql();
    }

    // The site's mail counter, which each successful send raises by one.
    int mailCount() const { return db->scalar(QStringLiteral("select mailcount from standorte where id = %1").arg(site)).toInt(); }
    int logRows() const { return db->scalar("select count(*) from maillog").toInt(); }
    QString logValue(const QString& column) const
    {
        // Reads only the newest log row.
        return db->scalar(QStringLiteral("select %1 from maillog order by id desc limit 1").arg(column)).toString();
    }

    // The sequence of the senders for one record, without report filters.
    void send(int code, int sqlId, int subStatus, const QString& context = {})
    {
        documents::SendRecordMail(code, sqlId, subStatus, context);
    }
};

}  // namespace

TEST_F(MailSystem, BuiltInInboxMailWritesTheHandoffFilesByteForByteAndStartsTheSender)
{
    ScriptedInteraction ui;
    // Sub-state 0 with no template gives the built-in Inbox texts with context "neu" and ID 17.
    send(MailCodes::Inbox, 17, 0);

    EXPECT_EQ(handoff(mailer::SubjectFileName), QByteArray("Karvex-Tool: Eingang [neu ID.17]\r\n"));
    // The body keeps its mixed "\n\r" separators exactly, and one CRLF follows it in the file; the
    // log row keeps the body without that last CRLF.
    EXPECT_EQ(handoff(mailer::BodyFileName), QByteArray("Karvex-Tool: Eingang [ID.17]\n\r\n\rneu\n\r\n\r\n\r\r\n"));
    EXPECT_TRUE(QFileInfo::exists(mailFile(mailer::AttachFileName)));
    // With no report template the attachment list file is still written, but empty.
    EXPECT_EQ(handoff(mailer::AttachFileName), QByteArray());
    EXPECT_EQ(handoff(mailer::ScriptFileName), mailer::SendMailScriptBytes(MailDir()));
    // The mail folder is open to its owner only.
    EXPECT_EQ(std::filesystem::status(MailDir().toStdString()).permissions(), std::filesystem::perms::owner_all);

    const auto started = ui.startedProcesses();
    ASSERT_EQ(started.size(), 1u);
    // The sender runs from the program folder with just two arguments, the script path and the
    // recipient, and is not waited for.
    EXPECT_EQ(started[0].program, platform::programFolder() + "Karvex-Mail");
    EXPECT_EQ(started[0].arguments, QStringList({mailFile(mailer::ScriptFileName), InboxAddress}));
    EXPECT_FALSE(started[0].wait);
    EXPECT_TRUE(ui.messages().empty());

    // Counter and log id are both 1, the first mail number taken.
    EXPECT_EQ(mailCount(), 1);
    ASSERT_EQ(logRows(), 1);
    EXPECT_EQ(logValue("id").toInt(), 1);
    EXPECT_EQ(logValue("locid").toInt(), site);
    EXPECT_EQ(logValue("mailadresse"), InboxAddress);
    EXPECT_EQ(logValue("username"), "tester");  // no explicit login: the Windows user
    EXPECT_EQ(logValue("usergroup"), "Instandhaltung");
    EXPECT_EQ(logValue("subject"), "Karvex-Tool: Eingang [neu ID.17]");
    EXPECT_EQ(db->scalar("select mail from maillog").toByteArray(), QByteArray("Karvex-Tool: Eingang [ID.17]\n\r\n\rneu\n\r\n\r\n\r"));
    // func holds the mail code, 1000 for Inbox.
    EXPECT_EQ(logValue("func").toInt(), 1000);
    EXPECT_EQ(logValue("context"), "neu");
    EXPECT_EQ(logValue("sqlid").toInt(), 17);
    EXPECT_EQ(logValue("files_attached"), "");
    EXPECT_EQ(logValue("tool"), "Karvex-Tool 1.0.0");
    // Send date and time are logged from CurrentMail.SendTime to the second.
    EXPECT_EQ(db->scalar("select concat(senddate, ' ', sendtime) from maillog").toString(),
              CurrentMail.SendTime.toString("yyyy-MM-dd HH:mm:ss"));
}

TEST_F(MailSystem, TemplateMailFillsEveryPlaceholderInOrderAndKeepsTheSubjectOneLine)
{
    CurrentUser.LoggedIn = true;
    // The name carries quotes, a CRLF and a header-like second line, to show how the subject
    // treats line breaks.
    CurrentUser.Name = "Jürgen \"Jo\" Müller\r\nBcc: x@y.de";
    mailTemplate(MailCodes::StatusReport,
                 "{FUNCTION_NAME} {function_sqlid} von {user_name}\r\n[{Mail_Id}]",
                 "{location_name}|{mail_id}|{mail_adresse}|{user_name}|{user_group}|{send_kw}|{send_weekday}|"
                 "{send_date}|{send_time}|{function_name}|{function_context}|{function_sqlid}|{tool_name}|"
                 "{tool_version}|{function_files_attached}|{unknown}");
    // A counter of 41 makes this send take number 42, which both {Mail_Id} and {mail_id} show.
    db->exec(QStringLiteral("update standorte set mailcount = 41 where id = %1").arg(site));
    ScriptedInteraction ui;
    send(MailCodes::StatusReport, 9, -1, "Reparatur durchgeführt");

    const QDateTime sent = CurrentMail.SendTime;
    const QString weekday = platform::report::reportLocale().dayName(sent.date().dayOfWeek());
    // Placeholders match regardless of case, the subject gets the tool-name prefix, and the CR and
    // LF from both the template and the name are dropped, leaving one line.
    const QString subject = "Karvex-Tool: Status Bericht 9 von Jürgen \"Jo\" MüllerBcc: x@y.de[42]";
    EXPECT_EQ(handoff(mailer::SubjectFileName), platform::toCp1252(subject + "\r\n"));
    // In the body the name keeps its CRLF, {function_files_attached} is empty as nothing was
    // attached, and the unknown placeholder stays as written.
    const QString body = "Werk Süd|42|standort@werk-sued.de|Jürgen \"Jo\" Müller\r\nBcc: x@y.de|Instandhaltung|"
                         + QString::number(sent.date().weekNumber()) + "|" + weekday + "|" + sent.toString("dd.MM.yyyy") + "|"
                         + sent.toString("HH:mm") + "|Status Bericht|Reparatur durchgeführt|9|Karvex-Tool|1.0.0||{unknown}";
    EXPECT_EQ(handoff(mailer::BodyFileName), platform::toCp1252(body + "\r\n"));
    EXPECT_EQ(logValue("subject"), subject);
    EXPECT_EQ(db->scalar("select mail from maillog").toByteArray(), platform::toCp1252(body));
    EXPECT_EQ(logValue("username"), "Jürgen \"Jo\" Müller\r\nBcc: x@y.de");
    EXPECT_EQ(mailCount(), 42);
    // Status reports go to the site's general address.
    EXPECT_EQ(ui.startedProcesses().at(0).arguments.at(1), SiteAddress);
}

TEST_F(MailSystem, PlaceholderValuesAreReplacedAgainByLaterPlaceholders)
{
    CurrentUser.LoggedIn = true;
    CurrentUser.Name = "{function_sqlid}";  // placeholder 4 holds placeholder 12
    CurrentUser.Area = "{location_name}";   // placeholder 5 holds placeholder 1, which came earlier
    mailTemplate(MailCodes::Inbox, "x", "{user_name}/{user_group}");
    ScriptedInteraction ui;
    send(MailCodes::Inbox, 17, 0);
    // The name's placeholder is filled with 17 by the later replacement, while the area's
    // placeholder stays literal because its turn had already passed.
    EXPECT_EQ(handoff(mailer::BodyFileName), QByteArray("17/{location_name}\r\n"));
}

TEST_F(MailSystem, LongTemplateWithLineBreaksQuotesAndForeignCharacters)
{
    const QString line = QString::fromUtf8("Zeile mit \"Anführung\" und 'Apostroph' {mail_id} \xf0\x9f\x98\x80\r\n");
    QString body;
    // Repeating the line past 100000 characters checks that a long body passes through whole.
    while (body.size() < 100000)
        body += line;
    mailTemplate(MailCodes::Inbox, "Betreff", body);
    ScriptedInteraction ui;
    send(MailCodes::Inbox, 3, 1);
    QString expected = body;
    // Only {mail_id} changes; the first mail takes number 1.
    expected.replace("{mail_id}", "1");
    // The stored template cannot hold the emoji: it is "?" already in the table.
    EXPECT_EQ(handoff(mailer::BodyFileName), platform::toCp1252(expected + "\r\n"));
    // The template subject gets the tool-name prefix.
    EXPECT_EQ(handoff(mailer::SubjectFileName), QByteArray("Karvex-Tool: Betreff\r\n"));
}

TEST_F(MailSystem, EachCodeAndSubStateGetsItsContextRecipientAndBuiltInSubject)
{
    // Each case sends record 17 with one code and sub-state, then checks the built-in subject, the
    // recipient, the logged context, the code and the running counter.
    const struct {
        int code;
        int subStatus;
        QString context;  // set by the sender for 1500
        QString recipient;
        QString subject;
        QString loggedContext;
    } cases[] = {
        {1000, 0, {}, InboxAddress, "Karvex-Tool: Eingang [neu ID.17]", "neu"},
        {1000, 1, {}, InboxAddress, "Karvex-Tool: Eingang [update ID.17]", "update"},
        {1000, 3, {}, InboxAddress, "Karvex-Tool: Eingang [storniert ID.17]", "storniert"},
        {1000, 4, {}, InboxAddress, "Karvex-Tool: Eingang [Stornierung aufgehoben ID.17]", "Stornierung aufgehoben"},
        {1000, 5, {}, InboxAddress, "Karvex-Tool: Eingang [pausiert ID.17]", "pausiert"},
        // A sub-state without a text keeps the previous mail's context.
        {1000, 2, {}, InboxAddress, "Karvex-Tool: Eingang [pausiert ID.17]", "pausiert"},
        {1100, 0, {}, AuditAddress, "Karvex-Tool: Kontrolle [ID.17] - intern", "intern"},
        {1100, 1, {}, AuditAddress, "Karvex-Tool: Kontrolle [ID.17] - extern", "extern"},
        {1500, -1, "Beräumung notwendig", SiteAddress, "Karvex-Tool: Status Bericht [ID.17] - Beräumung notwendig", "Beräumung notwendig"},
    };
    int number = 0;
    for (const auto& c : cases) {
        ScriptedInteraction ui;
        if (c.code == MailCodes::Kontrolle) {
            // The inspection closing's way: context first, its own PDF, then the list and the mail.
            ClearMailDir();
            InitMailDir();
            // SqlId and SubStatus are set by hand because this path skips SendRecordMail.
            CurrentMail.SqlId = 17;
            CurrentMail.SubStatus = c.subStatus;
            SetMailContext(MailCodes::Kontrolle);
            WriteAttachmentList();
            SendMail(MailCodes::Kontrolle);
        } else {
            send(c.code, 17, c.subStatus, c.context);
        }
        ++number;
        EXPECT_EQ(handoff(mailer::SubjectFileName), platform::toCp1252(c.subject + "\r\n")) << c.code << "/" << c.subStatus;
        ASSERT_EQ(ui.startedProcesses().size(), 1u);
        EXPECT_EQ(ui.startedProcesses()[0].arguments.at(1), c.recipient);
        EXPECT_EQ(logValue("context"), c.loggedContext);
        EXPECT_EQ(logValue("func").toInt(), c.code);
        // Every case sends once, so the counter equals the number of cases done.
        EXPECT_EQ(mailCount(), number);
    }
}

TEST_F(MailSystem, NotExactlyOneStandardPublicTemplateGivesTheBuiltInTexts)
{
    // Standard but not public, public but not standard, and a template of another code all do not
    // count.
    mailTemplate(MailCodes::Inbox, "Nicht öffentlich", "x", 1, 0);
    mailTemplate(MailCodes::Inbox, "Kein Standard", "x", 0, 1);
    mailTemplate(MailCodes::Kontrolle, "Andere Art", "x");
    ScriptedInteraction ui;
    send(MailCodes::Inbox, 17, 0);
    EXPECT_EQ(handoff(mailer::SubjectFileName), QByteArray("Karvex-Tool: Eingang [neu ID.17]\r\n"));

    // Exactly one standard public Inbox template exists now, so its subject is used.
    mailTemplate(MailCodes::Inbox, "Eins", "x");
    send(MailCodes::Inbox, 17, 0);
    EXPECT_EQ(handoff(mailer::SubjectFileName), QByteArray("Karvex-Tool: Eins\r\n"));

    // A second such template makes two, and the built-in texts come back.
    mailTemplate(MailCodes::Inbox, "Zwei", "x");
    send(MailCodes::Inbox, 17, 0);
    EXPECT_EQ(handoff(mailer::SubjectFileName), QByteArray("Karvex-Tool: Eingang [neu ID.17]\r\n"));
}

TEST_F(MailSystem, WithoutArchivingTheCounterRisesAndNoLogRowIsWritten)
{
    // Archiv=0 keeps mail on but turns the log off.
    writeFile(configPath(), "[E-Mail]\nMailSystem=1\nArchiv=0\n");
    LoadMailSettings();
    ScriptedInteraction ui;
    send(MailCodes::Inbox, 17, 0);
    send(MailCodes::Inbox, 18, 0);
    EXPECT_EQ(mailCount(), 2);
    EXPECT_EQ(logRows(), 0);
}

TEST_F(MailSystem, UnsafeRecipientIsRefusedBeforeAnythingIsWrittenOrCounted)
{
    // Refused are: an address starting with a dash, one with a line break, an empty one, an
    // overlong one (995 characters plus the domain), a semicolon list and a display-name form.
    for (const QString& address : {QString("-oX@a.de"), QString("a@b.de\nBcc: x@y"), QString(), QString(995, u'a') + "@b.de",
                                   QString("schaden@werk.de;spion@evil.test"), QString("Schaden <spion@evil.test>")}) {
        MailSettings.InboxMail = address;
        ScriptedInteraction ui;
        // The refusal message must appear and nothing may follow: no process, no subject or script
        // file, no count and no log row.
        ui.expectMessageContaining(MailTexts::rsunsaferecipient.text());
        send(MailCodes::Inbox, 17, 0);
        EXPECT_TRUE(ui.startedProcesses().empty());
        EXPECT_FALSE(QFileInfo::exists(mailFile(mailer::SubjectFileName)));
        EXPECT_FALSE(QFileInfo::exists(mailFile(mailer::ScriptFileName)));
        EXPECT_EQ(mailCount(), 0);
        EXPECT_EQ(logRows(), 0);
    }
}

// A list stored in the shared database reaches no one: not the first address, not the second.
TEST_F(MailSystem, StoredAddressListSendsNothingAndCountsNothing)
{
    // A comma list stored in the site row reaches the settings through LoadMailSettings.
    db->exec(QStringLiteral("update standorte set inbox_mailaddr = 'schaden@werk.de,spion@evil.test' where id = %1").arg(site));
    LoadMailSettings();
    ScriptedInteraction ui;
    // The message shows the refused value right after the fixed text.
    ui.expectMessage(MailTexts::rsunsaferecipient.text() + "schaden@werk.de,spion@evil.test");
    send(MailCodes::Inbox, 17, 0);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_TRUE(ui.startedProcesses().empty());
    EXPECT_FALSE(QFileInfo::exists(mailFile(mailer::ScriptFileName)));
    EXPECT_EQ(mailCount(), 0);
    EXPECT_EQ(logRows(), 0);
}

TEST_F(MailSystem, MailFolderThatCannotStandInTheScriptIsRefused)
{
    // A double quote in the local app data path makes the mail folder unusable inside the script,
    // so the send stops before the script is written.
    platform::setSpecialFolder(platform::SpecialFolder::LocalAppData, programDir_ + "app\"data");
    ScriptedInteraction ui;
    ui.expectMessageContaining(MailTexts::rsunsafemailfolder.text());
    send(MailCodes::Inbox, 17, 0);
    EXPECT_TRUE(ui.startedProcesses().empty());
    EXPECT_FALSE(QFileInfo::exists(mailFile(mailer::ScriptFileName)));
    EXPECT_EQ(mailCount(), 0);
}

TEST_F(MailSystem, SenderThatCannotStartGivesAMessageAndNeitherCounterNorLog)
{
    ScriptedInteraction ui;
    // The scripted start fails with an error text instead of launching.
    ui.onProcess([](const platform::ProcessRequest&) {
        platform::ProcessResult r;
        r.error = "No such file or directory";
        return r;
    });
    ui.expectMessageContaining(MailTexts::rssendernotstarted.text());
    send(MailCodes::Inbox, 17, 0);
    // The message names the sender program.
    EXPECT_TRUE(ui.lastMessage().contains("Karvex-Mail"));
    // A failed start neither counts nor logs.
    EXPECT_EQ(mailCount(), 0);
    EXPECT_EQ(logRows(), 0);
}

TEST_F(MailSystem, InboxMailAttachesTheReportPdfOfTheOneStandardTemplate)
{
    seedRows();
    openLists();
    testsupport::installStarterTemplate(*db, incDir(), site, 1000, 1010, "Eingang Report");
    // A standard template of the single-record kind for inspections makes no PDF here.
    testsupport::installStarterTemplate(*db, incDir(), site, 1100, 1110, "Kontrolle Report");
    const int report = db->scalar("select min(id) from inbox").toInt();
    // Filtering the inbox query to one row means the PDF must show only that record's text.
    data->ZQuery_Inbox.setFilter(QStringLiteral("ibid = %1").arg(report));
    data->ZQuery_Inbox.setFiltered(true);
    ScriptedInteraction ui;
    send(MailCodes::Inbox, report, 0);

    // The attachment list is CRLF separated; exactly one PDF is expected, and it lies in the mail
    // folder.
    const QStringList attached = QString::fromLatin1(handoff(mailer::AttachFileName)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(attached.size(), 1);
    const QString pdf = attached[0];
    const QString name = QFileInfo(pdf).fileName();
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), MailDir());
    // The PDF name is the built-in subject with ": " turned into "_" and spaces into "-", then the
    // short locale date and the time with dots.
    EXPECT_EQ(name, QStringLiteral("Karvex-Tool_Eingang-[neu ID.%1]-").arg(report)
                        + platform::report::reportLocale().toString(CurrentMail.SendTime.date(), QLocale::ShortFormat)
                        + "-" + CurrentMail.SendTime.toString("HH.mm") + ".pdf");
    EXPECT_EQ(CurrentMail.TemplateName, "Eingang Report");
    const QString text = pdfText(pdf).simplified();
    EXPECT_TRUE(text.contains("Stütze verbogen")) << text.toStdString();
    EXPECT_FALSE(text.contains("Traverse gelöst")) << text.toStdString();
    // The built-in body ends with the file names.
    EXPECT_TRUE(handoff(mailer::BodyFileName).endsWith("\n\r\n\r\n\r" + platform::toCp1252(name) + "\r\n\r\n"));
    // The log names only the file, not its path, and ends with CRLF.
    EXPECT_EQ(logValue("files_attached"), name + "\r\n");

    // The next mail removes the previous one's files, the PDF included.
    ClearMailDir();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // Clearing removes the mail folder itself, not only its files.
    EXPECT_FALSE(QFileInfo::exists(MailDir()));

    ScriptedInteraction ui2;
    ClearMailDir();
    InitMailDir();
    CurrentMail.SubStatus = 1;
    // For the inspection code with sub-state 1, the standard template is of the single-record
    // kind, so no PDF is prepared and the list stays empty.
    PrepareReportMail(MailCodes::Kontrolle);
    WriteAttachmentList();
    EXPECT_EQ(handoff(mailer::AttachFileName), QByteArray());
}

TEST_F(MailSystem, MissingOrBrokenReportTemplateSendsTheMailWithoutPdf)
{
    seedRows();
    openLists();
    bindTemplate(1000, 1010, "Fehlt", 1, 1);
    ScriptedInteraction ui;
    send(MailCodes::Inbox, 1, 0);  // no message for a missing file
    EXPECT_EQ(handoff(mailer::AttachFileName), QByteArray());
    EXPECT_EQ(ui.startedProcesses().size(), 1u);

    // A file that cannot be read as a template gives a message naming it, yet the mail still goes
    // out without a PDF.
    writeFile(templateDir() + "Fehlt.lrf", "<kaputt");
    ScriptedInteraction ui2;
    ui2.expectMessageContaining("Fehlt.lrf");
    send(MailCodes::Inbox, 1, 0);
    EXPECT_EQ(handoff(mailer::AttachFileName), QByteArray());
    EXPECT_EQ(ui2.startedProcesses().size(), 1u);
    // Both sends count, with or without a PDF.
    EXPECT_EQ(mailCount(), 2);
}

TEST_F(MailSystem, AttachmentListNamesOnlyFilesThatExist)
{
    ScriptedInteraction ui;
    ClearMailDir();
    InitMailDir();
    // Only a.pdf exists, so the missing one is left out of the list, and each listed path ends
    // with CRLF.
    writeFile(MailDir() + "/a.pdf", "%PDF");
    AddMailAttachment(MailDir() + "/a.pdf");
    AddMailAttachment(MailDir() + "/fehlt.pdf");
    WriteAttachmentList();
    EXPECT_EQ(handoff(mailer::AttachFileName), platform::toCp1252(MailDir() + "/a.pdf\r\n"));
}

TEST_F(MailSystem, SettingsAreOnOnlyForMailSystemOneAndAddressesFollowTheSite)
{
    // Only MailSystem=1 turns mail on; section and key match regardless of case, and Archiv is 0
    // when absent.
    const struct {
        const char* file;
        bool active;
        int archiv;
    } cases[] = {
        {"[E-Mail]\nMailSystem=1\nArchiv=1\n", true, 1},
        {"[E-Mail]\nMailSystem=2\nArchiv=1\n", false, 1},
        {"[e-mail]\nmailsystem=1\n", true, 0},
        {"[Anwendung]\nSystem=x\n", false, 0},
    };
    for (const auto& c : cases) {
        writeFile(configPath(), c.file);
        LoadMailSettings();
        EXPECT_EQ(MailSettings.Active, c.active) << c.file;
        EXPECT_EQ(MailSettings.Archiv, c.archiv) << c.file;
        // While the site has an inbox address, whether an Inbox mail is due follows the active
        // flag alone.
        EXPECT_EQ(documents::MailDue(MailCodes::Inbox), c.active) << c.file;
    }

    writeFile(configPath(), "[E-Mail]\nMailSystem=1\n");
    // Registering ties the settings to site changes, so running siteChanged reloads the addresses
    // of the new site.
    documents::registerMailSystem();
    // The new site has a general address but an empty inbox address.
    db->exec("insert into standorte (systemid, standort, email, inbox_mailaddr) values ('SysD00000001', 'Werk Nord', 'nord@werk.de', '')");
    const int north = db->scalar("select max(id) from standorte").toInt();
    AppConfig.LocationId = north;
    hooks().siteChanged.run(north);
    EXPECT_EQ(MailSettings.LocationMail, "nord@werk.de");
    // With an empty inbox address Inbox mails are not due, while status reports, which use the
    // general address, are.
    EXPECT_FALSE(documents::MailDue(MailCodes::Inbox));
    EXPECT_TRUE(documents::MailDue(MailCodes::StatusReport));
    // A site whose row is gone has no addresses, not the previous site's.
    AppConfig.LocationId = north + 100;
    hooks().siteChanged.run(AppConfig.LocationId);
    EXPECT_FALSE(documents::MailDue(MailCodes::StatusReport));
}

TEST_F(MailSystem, EveryTextHasItsEnglishEntry)
{
    // Every resource string of the mail unit needs an English entry.
    testsupport::expectEnglishTexts(umainmailsystem_ResourceStrings());
}

namespace {

// Two workstations sending at the same moment, each on its own connection: every number is taken
// once, and the counter ends at the last one.
TEST_F(MailSystem, TwoWorkstationsNeverTakeTheSameMailNumber)
{
    // Starting from 7, the first number handed out is 8 and, after 80 takes, the last is 87.
    db->exec(QStringLiteral("update standorte set mailcount = 7 where id = %1").arg(site));
    constexpr int PerWorkstation = 40;
    std::vector<int> taken[2];
    std::atomic<int> ready{0};
    // Each thread opens its own connection and spins until both are ready, so their takes overlap.
    auto workstation = [&](int index) {
        const auto connection = db->newConnection();
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int i = 0; i < PerWorkstation; ++i)
            taken[index].push_back(TakeMailNumber(*connection, site));
    };
    std::thread first(workstation, 0);
    std::thread second(workstation, 1);
    first.join();
    second.join();
    std::set<int> all(taken[0].begin(), taken[0].end());
    all.insert(taken[1].begin(), taken[1].end());
    // 80 distinct values mean no number was handed out twice.
    EXPECT_EQ(all.size(), size_t(2 * PerWorkstation)) << "a number taken twice";
    EXPECT_EQ(*all.begin(), 8);
    EXPECT_EQ(*all.rbegin(), 7 + 2 * PerWorkstation);
    EXPECT_EQ(mailCount(), 7 + 2 * PerWorkstation);
}

// A counter set back below the logged numbers does not repeat one of them; a number given back
// returns only while no later one was taken.
TEST_F(MailSystem, MailNumberStaysAboveTheLogAndIsGivenBackOnlyWhenLast)
{
    ScriptedInteraction ui;
    send(MailCodes::Inbox, 17, 0);
    send(MailCodes::Inbox, 18, 0);
    // A counter of 0 would repeat number 1; the third log id 3 shows the next number is taken
    // above the highest logged one.
    db->exec(QStringLiteral("update standorte set mailcount = 0 where id = %1").arg(site));
    send(MailCodes::Inbox, 19, 0);
    EXPECT_EQ(db->scalar("select group_concat(id order by id) from maillog").toString(), "1,2,3");
    const auto other = db->newConnection();
    // Two numbers are taken on separate connections, mine first and theirs second.
    const int mine = TakeMailNumber(data->ZConnection, site);
    const int theirs = TakeMailNumber(*other, site);
    // Mine is no longer the last number taken, so giving it back leaves the counter at theirs.
    GiveBackMailNumber(data->ZConnection, site, mine);
    EXPECT_EQ(mailCount(), theirs) << "a later number was taken: the earlier one stays used";
    // Theirs is the last number taken, so giving it back lowers the counter by one.
    GiveBackMailNumber(*other, site, theirs);
    EXPECT_EQ(mailCount(), theirs - 1);
}

}  // namespace
