/*
 * Composes and hands off the program's notification mails for a record. A working folder under the
 * local application data receives the report PDF, the subject, body and attachment list files and
 * a script, and a separate sender program started from the program folder sends the mail.
 * SendRecordMail sets the order: the folder is cleared and created, the context and the default
 * report template are set, the attachment list is written, then SendMail checks the recipient and
 * the folder, takes a mail number and composes. CurrentMail, the attachment list and names, the
 * cached folder path and the number-used flag are file-wide state that these steps share, so one
 * mail is prepared at a time. A taken number is given back unless the sender started, and a
 * started mail is logged when archiving is on.
 */
#include "documents/uMainMailSystem.h"

#include "documents/DruckenDialog.h"
#include "documents/TemplateFiles.h"
#include "documents/uMainMailSystem_resstrings.h"

#include "mailer/MailHandoff.h"

#include "core/Hooks.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/WriteGuard.h"
#include "core/Session.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Transaction.h"
#include "platform/files/Paths.h"
#include "platform/report/ReportExpression.h"
#include "platform/text/Cp1252.h"
#include "platform/text/IniFile.h"
#include "platform/text/MailAddress.h"
#include "platform/ui/Interaction.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

using namespace MailTexts;

// The mail being prepared; each step of SendRecordMail reads or fills its fields, and the log uses
// them after the sender has started.
TEmail CurrentMail;

std::vector<const platform::ResourceString*> umainmailsystem_ResourceStrings()
{
    return {UMAINMAILSYSTEM_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// The sender program beside the main program, in place of the script host.
constexpr char SenderProgram[] = "Karvex-Mail";
const QString CrLf = QStringLiteral("\r\n");
// The line break of the built-in texts.
const QString LfCr = QStringLiteral("\n\r");

// The attachment list exists from the first AddMailAttachment of a mail until ClearMailDir.
std::optional<QStringList> attachmentList;
// The bare file names of the attachments, rebuilt by SendMail and used for the placeholder
// {function_files_attached}, the fallback body and the log.
QStringList attachmentNames;

// Cached by MailDir and emptied by ClearMailDir, so the path is worked out again for each mail.
QString mailFolderPath;

QString handoffPath(const char* name)
{
    return MailDir() + u'/' + QLatin1String(name);
}

[[noreturn]] void throwFileError(const QFile& file)
{
    throw std::runtime_error((file.errorString() + QStringLiteral(": ") + file.fileName()).toStdString());
}

// Replaces the file with the bytes; a failure is thrown.
void writeHandoffFile(const QString& path, const QByteArray& bytes)
{
    // Any old file is removed first; a short write or a failed flush counts as a failure and
    // throws, carrying the file's name in the message.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throwFileError(file);
}

QString functionName(int mailCode)
{
    switch (mailCode) {
    case MailCodes::Inbox:
        // An unknown code yields an empty name, which then appears empty in the subject, body and
        // PDF name.
        return rseingang;
    case MailCodes::Kontrolle:
        return rskontrolle;
    case MailCodes::StatusReport:
        return rsstatusreport;
    default:
        return {};
    }
}

QString recipientOf(int mailCode)
{
    switch (mailCode) {
    case MailCodes::Inbox:
        // The addresses come from MailSettings, which LoadMailSettings fills from the site's row.
        return MailSettings.InboxMail;
    case MailCodes::Kontrolle:
        return MailSettings.AuditMail;
    case MailCodes::StatusReport:
        return MailSettings.LocationMail;
    default:
        return {};
    }
}

// The context texts of the sub-states; nullptr where the sub-state has none.
const platform::ResourceString* contextOf(int mailCode, int subStatus)
{
    struct Entry {
        int code;
        int subStatus;
        const platform::ResourceString* text;
    };
    // Inbox sub-states 0, 1, 3, 4 and 5 and audit sub-states 0 and 1 have texts; Inbox sub-state
    // 2, every status report sub-state and every other code have none.
    static const Entry entries[] = {
        {MailCodes::Inbox, 0, &rsnew},        {MailCodes::Inbox, 1, &rsupdate},   {MailCodes::Inbox, 3, &rsstorniert},
        {MailCodes::Inbox, 4, &rscancelstorno}, {MailCodes::Inbox, 5, &rspausiert}, {MailCodes::Kontrolle, 0, &rsintern},
        {MailCodes::Kontrolle, 1, &rsextern},
    };
    for (const Entry& e : entries)
        if (e.code == mailCode && e.subStatus == subStatus)
            return e.text;
    return nullptr;
}

// The user of placeholder 4 and of the log: the logged-in user, else the Windows user.
QString mailUserName()
{
    // The same name goes into the body placeholder and into the maillog row.
    return CurrentUser.LoggedIn ? CurrentUser.Name : GetWindowsUserName();
}

QString linesWithCrLf(const QStringList& lines)
{
    QString out;
    for (const QString& line : lines)
        out += line + CrLf;
    return out;
}

// The PDF of codes 1000 and 1500 from the loaded template, into the mail folder.
void exportReportPdf(int mailCode)
{
    platform::report::ReportEngine localEngine;
    // The print dialog's engine is used when that dialog exists, otherwise a local engine that
    // lives only for this call.
    platform::report::ReportEngine& report = DruckenDialogForm ? DruckenDialogForm->frReport : localEngine;
    const QString name = functionName(mailCode);
    SetStandardReportVariables(report);
    const ReportDataSets sets = ReportDataSetsOf(mailCode);
    report.bindMaster(sets.master);
    // Only the status report binds a detail set; details 2 and 3 are always unbound, so bindings
    // left over from an earlier print do not leak into this PDF.
    report.bindDetail(1, mailCode == MailCodes::StatusReport ? sets.details[0] : nullptr);
    report.bindDetail(2, nullptr);
    report.bindDetail(3, nullptr);
    const QString title = AppConfig.AppName + QStringLiteral(": ") + rsreport.text() + u' ' + name + QStringLiteral(" (")
                          + CurrentMail.TemplateName + QStringLiteral(") - [ID ") + QString::number(CurrentMail.SqlId) + u']';
    report.setTitle(title);
    report.setVariable(QStringLiteral("ReportTitel"), title);

    QString baseName = AppConfig.AppName + u'_' + name;
    // Example with AppName "App", SqlId 42 and context "neu": Inbox gives "App_<function>-[neu
    // ID.42]", and other codes give "App_<function>-[ID.42]"; MailAttachmentPath then adds the
    // date and time.
    if (mailCode == MailCodes::Inbox)
        baseName += QStringLiteral("-[") + CurrentMail.Context + QStringLiteral(" ID.") + QString::number(CurrentMail.SqlId) + u']';
    else
        baseName += QStringLiteral("-[ID.") + QString::number(CurrentMail.SqlId) + u']';
    const QString path = MailAttachmentPath(baseName, CurrentMail.SendTime);
    const bool loaded = report.loadFromFile(CurrentMail.ReportFile);
    // The PDF is attached only when loading, preparing and exporting all succeed; otherwise the
    // mail goes out without it and nothing is reported.
    if (loaded && report.prepare() && report.exportPdf(path))
        AddMailAttachment(path);
    // The local engine drops its bindings before it is destroyed; the dialog's engine keeps them.
    if (&report == &localEngine)
        localEngine.unbindAll();
}

}  // namespace

QString MailDir()
{
    // Built lazily from the local app data folder and the application name, and cleaned of doubled
    // or trailing separators.
    if (mailFolderPath.isEmpty())
        mailFolderPath = QDir::cleanPath(platform::localAppDataFolder() + AppConfig.AppName + QStringLiteral("/tmp"));
    return mailFolderPath;
}

QString MailAttachmentPath(const QString& baseName, const QDateTime& sendTime)
{
    const QLocale locale = platform::report::reportLocale();
    // A short date format with path separators would put the file into another folder.
    QString date = locale.toString(sendTime.date(), locale.dateFormat(QLocale::ShortFormat));
    // A short date format such as "M/d/yy" therefore gives a "M-d-yy" segment inside the file
    // name.
    date.replace(u'/', u'-').replace(u'\\', u'-');
    return MailDir() + u'/' + baseName + u'-' + date + u'-' + sendTime.toString(QStringLiteral("HH.mm")) + QStringLiteral(".pdf");
}

void LoadMailSettings()
{
    // Starts from the current settings, so values missing from the file, and the addresses while
    // the mail system is inactive, keep what they held.
    TMailSystem mail = MailSettings;
    const QString configFile = AppConfig.ConfigDir + QStringLiteral("config.cfg");
    if (QFileInfo(configFile).isFile()) {
        const platform::IniFile ini(configFile);
        auto read = [&ini](const ConfigKey& key, int def) { return ini.readInteger(key.section, key.key, def); };
        // Only the value 1 turns the mail system on; any other number turns it off.
        mail.Active = read(ConfigKeys::MailSystem, ReadConfigDefaults::MailSystem) == 1;
        mail.Archiv = read(ConfigKeys::Archiv, ReadConfigDefaults::Archiv);
        mail.Dauer = read(ConfigKeys::Dauer, ReadConfigDefaults::Dauer);
    }
    // Addresses are read only for an active system with an open data module; otherwise the three
    // addresses are not re-read.
    if (mail.Active && DataModul) {
        platform::Query site(&DataModul->ZConnection);
        site.sql() << QStringLiteral("select id, email, inbox_mailaddr, kontroll_mailaddr") << QStringLiteral("from standorte s")
                   << QStringLiteral("where systemid = :systemid and id = :id");
        site.setParam(QStringLiteral("systemid"), AppConfig.SystemID);
        site.setParam(QStringLiteral("id"), AppConfig.LocationId);
        site.open();
        // A site without its row has no addresses: the previous site's must not be used.
        auto address = [&site](const char* column) {
            // The row is looked up by system id and site id together; a missing row gives empty
            // addresses, so MailDue is false for every code.
            return site.isEmpty() ? QString() : site.fieldByName(QLatin1String(column)).asString();
        };
        mail.LocationMail = address("email");
        mail.InboxMail = address("inbox_mailaddr");
        mail.AuditMail = address("kontroll_mailaddr");
    }
    session().setMailSettings(mail);
}

void ShowMailSystemState()
{
    // Reloads before painting, so the status panel reflects the config file and site row as they
    // are now.
    LoadMailSettings();
    if (Karvex_MainForm)
        Karvex_MainForm->SetStatusPanel(TKarvex_MainForm::StatusPanel::MailSystem,
                                        rsmailsystem.text() + u' ' + (MailSettings.Active ? rsaktiv.text() : rsdeactivated.text()));
}

void ClearMailDir()
{
    // Clearing the cache makes MailDir rebuild the path from the current configuration.
    mailFolderPath.clear();
    const QString folder = MailDir();
    // Each listed attachment path is removed wherever it lies.
    if (attachmentList)
        for (const QString& path : *attachmentList)
            QFile::remove(path);
    for (const char* name : {mailer::BodyFileName, mailer::AttachFileName, mailer::ScriptFileName})
        QFile::remove(handoffPath(name));
    attachmentList.reset();
    attachmentNames.clear();
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Every remaining file is removed, hidden and system files included; rmdir then succeeds only
    // if no subfolder remains.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
    QDir().rmdir(folder);
}

void InitMailDir()
{
    const QString folder = MailDir();
    // A folder that cannot be created throws with its path, which aborts SendRecordMail before
    // anything is written.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(folder.toStdString());
    // Owner-only read, write and execute, since the folder holds the script and the mail texts.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    HidePath(folder);
}

void SetMailContext(int mailCode)
{
    // The send time is fixed here and used later for the PDF name, the placeholders and the log.
    CurrentMail.SendTime = QDateTime::currentDateTime();
    CurrentMail.FunctionCode = mailCode;
    // Context is overwritten only when a table entry exists; a status report has sub-state -1 and
    // no entry, so the context SendRecordMail stored stays.
    if (const platform::ResourceString* context = contextOf(mailCode, CurrentMail.SubStatus))
        CurrentMail.Context = context->text();
}

void PrepareReportMail(int mailCode)
{
    SetMailContext(mailCode);
    platform::Query templates(&DataModul->ZConnection);
    templates.sql() << QStringLiteral("select id, hgroup, ugroup, template") << QStringLiteral("from templates")
                    << QStringLiteral("where locid = :locid and public = 1 and std = 1")
                    << QStringLiteral("and hgroup = :hgroup and ugroup = :ugroup");
    templates.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    templates.setParam(QStringLiteral("hgroup"), mailCode);
    // The sub-kind is the mail code plus ReportKinds::SingleRecord, the single-record report of
    // that kind.
    templates.setParam(QStringLiteral("ugroup"), mailCode + ReportKinds::SingleRecord);
    templates.open();
    // No PDF is made unless exactly one public default template exists; none, or several defaults,
    // leave the mail without one.
    if (templates.recordCount() != 1)
        return;
    const QString name = templates.fieldByName(QStringLiteral("template")).asString();
    CurrentMail.ReportFile = documents::TemplateFilePath(documents::TemplateFolder(), name);
    // A name that is not plain gives an empty path, and TemplateName stays unchanged when the file
    // is missing.
    if (CurrentMail.ReportFile.isEmpty() || !QFileInfo(CurrentMail.ReportFile).isFile())
        return;
    CurrentMail.TemplateName = name;
    // Audit mails never get a PDF, even with a template bound.
    if (mailCode == MailCodes::Inbox || mailCode == MailCodes::StatusReport)
        exportReportPdf(mailCode);
}

void AddMailAttachment(const QString& path)
{
    // The list is created on the first call even when the path is refused, so the attachment list
    // file is then written empty.
    if (!attachmentList)
        attachmentList.emplace();
    // Paths that are not regular files are dropped without notice.
    if (QFileInfo(path).isFile())
        attachmentList->append(path);
}

void WriteAttachmentList()
{
    // Always written, empty without attachments: the sender reads it in any case.
    writeHandoffFile(handoffPath(mailer::AttachFileName), mailer::HandoffLines(attachmentList.value_or(QStringList())));
}

QStringList MailPlaceholderNames()
{
    return {QStringLiteral("{location_name}"), QStringLiteral("{mail_id}"), QStringLiteral("{mail_adresse}"),
            QStringLiteral("{user_name}"), QStringLiteral("{user_group}"), QStringLiteral("{send_kw}"),
            QStringLiteral("{send_weekday}"), QStringLiteral("{send_date}"), QStringLiteral("{send_time}"),
            QStringLiteral("{function_name}"), QStringLiteral("{function_context}"), QStringLiteral("{function_sqlid}"),
            QStringLiteral("{tool_name}"), QStringLiteral("{tool_version}"), QStringLiteral("{function_files_attached}")};
}

void AddPlaceholderValue(ReplacementList& list, const QString& placeholder, const QString& value)
{
    // Each entry carries its position in the list as its index.
    list.append({placeholder, TMyObject{int(list.size()), value}});
}

QString ReplacePlaceholders(QString text, const ReplacementList& list)
{
    // Replacement runs in list order and ignores case, so a value already inserted is searched by
    // the entries that follow.
    for (const auto& [placeholder, object] : list)
        text.replace(placeholder, object.Value, Qt::CaseInsensitive);
    return text;
}

int TakeMailNumber(platform::Connection& connection, int siteId)
{
    int number = 0;
    // The counter row is read with "for update" inside the transaction, which holds its lock until
    // commit.
    platform::runTransaction(connection, [&] {
        // The site's counter under its lock, so two workstations never read the same one; above
        // every logged number too, so a counter set back never repeats a key of the log.
        platform::Query counter(&connection);
        counter.sql() << QStringLiteral("select mailcount,")
                      << QStringLiteral("(select coalesce(max(id), 0) from maillog where locid = :locid) as logged")
                      << QStringLiteral("from standorte where id = :locid for update");
        counter.setParam(QStringLiteral("locid"), siteId);
        counter.open();
        // A site without a row yields number 0 and leaves the counter as it was.
        if (counter.isEmpty())
            return false;
        // Example: mailcount 17 with logged ids up to 20 gives 21, which is stored and returned;
        // with mailcount 25 the number is 26.
        number = std::max(counter.fieldByName(QStringLiteral("mailcount")).asInteger(),
                          counter.fieldByName(QStringLiteral("logged")).asInteger())
                 + 1;
        platform::Query take(&connection);
        take.sql() << QStringLiteral("update standorte set mailcount = :number where id = :locid");
        take.setParam(QStringLiteral("number"), number);
        take.setParam(QStringLiteral("locid"), siteId);
        take.execSql();
        return true;
    });
    return number;
}

void GiveBackMailNumber(platform::Connection& connection, int siteId, int number)
{
    platform::Query back(&connection);
    // The counter steps back only while it still equals the given number; if another workstation
    // has since taken 22, giving back 21 changes nothing.
    back.sql() << QStringLiteral("update standorte set mailcount = :number - 1")
               << QStringLiteral("where id = :locid and mailcount = :number");
    back.setParam(QStringLiteral("number"), number);
    back.setParam(QStringLiteral("locid"), siteId);
    back.execSql();
}

namespace {

// Whether the sender took the mail: its number stays taken then.
bool mailNumberUsed = false;

// SendMail after the checks and with the number taken: the texts, the hand-off files, the sender.
void composeAndSend(int mailCode, platform::Query& templates, const QString& function);

}  // namespace

void SendMail(int mailCode)
{
    // The query is opened before the checks; composeAndSend uses it only when it holds exactly one
    // public default row.
    platform::Query templates(&DataModul->ZConnection);
    templates.sql() << QStringLiteral("select") << QStringLiteral("mt.id as mtid, mt.subject, mt.body")
                    << QStringLiteral("from mailtemplates mt") << QStringLiteral("where mt.locid = :locid")
                    << QStringLiteral("and mt.std = 1 and mt.public = 1") << QStringLiteral("and mt.hgroup = :hgroup");
    templates.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    templates.setParam(QStringLiteral("hgroup"), mailCode);
    templates.open();

    CurrentMail.Recipient = recipientOf(mailCode);
    const QString function = functionName(mailCode);
    attachmentNames.clear();
    // The names are rebuilt here from the list that WriteAttachmentList wrote, so both describe
    // the same files.
    for (const QString& path : attachmentList.value_or(QStringList()))
        attachmentNames << QFileInfo(path).fileName();

    // The recipient and the folder go to the sender and into the script: nothing else may.
    // The addresses come from the shared database: exactly one plain address, or nothing is sent.
    if (!platform::IsPlainMailAddress(CurrentMail.Recipient)) {
        qWarning().noquote() << "mail not sent, recipient refused:" << mailer::PrintableRecipient(CurrentMail.Recipient);
        // The address in the message is cut to 254 characters.
        platform::interaction().error(rsunsaferecipient.text() + CurrentMail.Recipient.left(254));
        return;
    }
    if (!mailer::IsScriptSafeFolder(MailDir())) {
        platform::interaction().error(rsunsafemailfolder.text() + MailDir());
        return;
    }

    // The number is taken before the mail is written (it stands in it) and given back when the
    // mail is not sent.
    CurrentMail.MailId = TakeMailNumber(DataModul->ZConnection, AppConfig.LocationId);
    // The number is taken only after both checks pass, so a refused mail never touches the
    // counter.
    mailNumberUsed = false;
    try {
        composeAndSend(mailCode, templates, function);
    } catch (...) {
        // An exception from writing a hand-off file or from the log insert returns the number only
        // if the sender had not yet started, then propagates.
        if (!mailNumberUsed)
            GiveBackMailNumber(DataModul->ZConnection, AppConfig.LocationId, CurrentMail.MailId);
        throw;
    }
    // Reached also when the hand-off files were missing or the sender failed to start; the number
    // then goes back.
    if (!mailNumberUsed)
        GiveBackMailNumber(DataModul->ZConnection, AppConfig.LocationId, CurrentMail.MailId);
}

namespace {

void composeAndSend(int mailCode, platform::Query& templates, const QString& function)
{

    const QString sqlId = QString::number(CurrentMail.SqlId);
    const QString appPrefix = AppConfig.AppName + QStringLiteral(": ");
    QString subject;
    QString body;
    // Exactly one row selects the template path; none, or several, fall back to the built-in
    // texts.
    if (templates.recordCount() == 1) {
        // Template subject and body are stored as CP1252 bytes and decoded here.
        subject = platform::fromCp1252(templates.fieldByName(QStringLiteral("subject")).asBytes());
        body = platform::fromCp1252(templates.fieldByName(QStringLiteral("body")).asBytes());
        const QDateTime& sent = CurrentMail.SendTime;
        const QLocale locale = platform::report::reportLocale();
        ReplacementList values;
        AddPlaceholderValue(values, QStringLiteral("{location_name}"), AppConfig.Standort);
        AddPlaceholderValue(values, QStringLiteral("{mail_id}"), QString::number(CurrentMail.MailId));
        AddPlaceholderValue(values, QStringLiteral("{mail_adresse}"), CurrentMail.Recipient);
        AddPlaceholderValue(values, QStringLiteral("{user_name}"), mailUserName());
        AddPlaceholderValue(values, QStringLiteral("{user_group}"), CurrentUser.Area);
        AddPlaceholderValue(values, QStringLiteral("{send_kw}"), QString::number(sent.date().weekNumber()));
        AddPlaceholderValue(values, QStringLiteral("{send_weekday}"), locale.dayName(sent.date().dayOfWeek(), QLocale::LongFormat));
        AddPlaceholderValue(values, QStringLiteral("{send_date}"), sent.toString(QStringLiteral("dd.MM.yyyy")));
        AddPlaceholderValue(values, QStringLiteral("{send_time}"), sent.toString(QStringLiteral("HH:mm")));
        AddPlaceholderValue(values, QStringLiteral("{function_name}"), function);
        AddPlaceholderValue(values, QStringLiteral("{function_context}"), CurrentMail.Context);
        AddPlaceholderValue(values, QStringLiteral("{function_sqlid}"), sqlId);
        AddPlaceholderValue(values, QStringLiteral("{tool_name}"), AppConfig.AppName);
        AddPlaceholderValue(values, QStringLiteral("{tool_version}"), AppConfig.AppVersion);
        AddPlaceholderValue(values, QStringLiteral("{function_files_attached}"), linesWithCrLf(attachmentNames));
        // The subject is one header line: no value and no template line break may split it.
        ReplacementList subjectValues = values;
        for (auto& entry : subjectValues)
            entry.second.Value = mailer::OneLine(entry.second.Value);
        // Flattening the template before substitution, each value, and the result keeps the
        // subject on one header line; the application prefix goes in front.
        subject = appPrefix + mailer::OneLine(ReplacePlaceholders(mailer::OneLine(subject), subjectValues));
        body = ReplacePlaceholders(body, values);
    } else {
        // Example with AppName "App", SqlId 42 and context "neu": Inbox gives "App: <function>
        // [neu ID.42]", and other codes give "App: <function> [ID.42] - neu".
        if (mailCode == MailCodes::Inbox)
            subject = appPrefix + function + QStringLiteral(" [") + CurrentMail.Context + QStringLiteral(" ID.") + sqlId + u']';
        else
            subject = appPrefix + function + QStringLiteral(" [ID.") + sqlId + QStringLiteral("] - ") + CurrentMail.Context;
        subject = mailer::OneLine(subject);
        // The built-in body separates its lines with LF CR, while the attachment names that close
        // it end with CR LF.
        body = appPrefix + function + QStringLiteral(" [ID.") + sqlId + u']' + LfCr + LfCr + CurrentMail.Context + LfCr + LfCr
               + LfCr + linesWithCrLf(attachmentNames);
    }
    // The final texts are kept for the maillog row written after the sender starts.
    CurrentMail.LogSubject = subject;
    CurrentMail.LogBody = body;

    writeHandoffFile(handoffPath(mailer::SubjectFileName), mailer::HandoffText(subject));
    writeHandoffFile(handoffPath(mailer::BodyFileName), mailer::HandoffText(body));
    // The script is written and run only when both hand-off files are present; otherwise nothing
    // is sent and the number is given back.
    if (QFileInfo::exists(handoffPath(mailer::SubjectFileName)) && QFileInfo::exists(handoffPath(mailer::BodyFileName))) {
        WriteSendMailScript();
        RunSendMailScript();
    }
}

}  // namespace

void WriteSendMailScript()
{
    // The script is built for the current mail folder, which SendMail has already checked.
    writeHandoffFile(handoffPath(mailer::ScriptFileName), mailer::SendMailScriptBytes(MailDir()));
}

void RunSendMailScript()
{
    const QString script = handoffPath(mailer::ScriptFileName);
    // Without a script file, nothing starts and the number stays unused.
    if (!QFileInfo(script).isFile())
        return;
    platform::ProcessRequest request;
    request.program = platform::programFolder() + QLatin1String(SenderProgram);
    // The sender receives the script and the recipient, the two values that SendMail checked.
    request.arguments = {script, CurrentMail.Recipient};
    const platform::ProcessResult started = platform::interaction().startProcess(request);
    if (!started.started) {
        // The reason is appended in parentheses only when the start reports one; returning here
        // leaves mailNumberUsed false, so SendMail gives the number back.
        platform::interaction().error(rssendernotstarted.text() + request.program
                                      + (started.error.isEmpty() ? QString() : QStringLiteral(" (") + started.error + u')'));
        return;
    }

    // The number was taken when the mail was composed; it stays taken now.
    mailNumberUsed = true;
    // Only archive setting 1 writes a log row; the sent mail keeps its number either way.
    if (MailSettings.Archiv != 1)
        return;
    platform::Query log(&DataModul->ZConnection);
    log.sql() << QStringLiteral("insert into maillog")
              << QStringLiteral("(id, locid, mailadresse, username, usergroup, subject, mail, senddate, sendtime, func, context,")
              << QStringLiteral("sqlid, files_attached, tool)")
              << QStringLiteral("values (:id, :locid, :mailadresse, :username, :usergroup, :subject, :mail, :senddate, :sendtime,")
              << QStringLiteral(":func, :context, :sqlid, :files_attached, :tool)");
    // The log key is the mail number, which is why TakeMailNumber keeps every new number above the
    // highest logged id.
    log.setParam(QStringLiteral("id"), CurrentMail.MailId);
    log.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    log.setParam(QStringLiteral("mailadresse"), CurrentMail.Recipient);
    log.setParam(QStringLiteral("username"), mailUserName());
    log.setParam(QStringLiteral("usergroup"), CurrentUser.Area);
    log.setParam(QStringLiteral("subject"), CurrentMail.LogSubject);
    // The body is stored as a CP1252 blob, in the same encoding the template bodies are read in.
    log.paramByName(QStringLiteral("mail")).setAsBlob(platform::toCp1252(CurrentMail.LogBody));
    // Both columns receive the full send time.
    log.paramByName(QStringLiteral("senddate")).setAsDateTime(CurrentMail.SendTime);
    log.paramByName(QStringLiteral("sendtime")).setAsDateTime(CurrentMail.SendTime);
    log.setParam(QStringLiteral("func"), CurrentMail.FunctionCode);
    log.setParam(QStringLiteral("context"), CurrentMail.Context);
    log.setParam(QStringLiteral("sqlid"), CurrentMail.SqlId);
    log.setParam(QStringLiteral("files_attached"), linesWithCrLf(attachmentNames));
    log.setParam(QStringLiteral("tool"), AppConfig.AppName + u' ' + AppConfig.AppVersion);
    log.execSql();
}

namespace documents {

bool MailDue(int mailCode)
{
    // False while the mail system is inactive or the code has no address; an unknown code never
    // has one.
    return MailSettings.Active && !recipientOf(mailCode).isEmpty();
}

void SendRecordMail(int mailCode, int sqlId, int subStatus, const QString& context)
{
    // Clearing before creating removes the previous mail's files and attachment list, so nothing
    // from it is sent again.
    ClearMailDir();
    InitMailDir();
    CurrentMail.SqlId = sqlId;
    CurrentMail.SubStatus = subStatus;
    // Set before PrepareReportMail because SetMailContext keeps the context when the sub-state has
    // no entry, and the status report's sub-state never has one.
    if (mailCode == MailCodes::StatusReport)
        CurrentMail.Context = context;
    PrepareReportMail(mailCode);
    // Written before SendMail, whose attachment names are built from the same list.
    WriteAttachmentList();
    SendMail(mailCode);
}

void SendStatusListMail(int listId, const QString& context)
{
    // Sub-state -1 matches no entry in the context table, so the given context is the one used.
    SendRecordMail(MailCodes::StatusReport, listId, -1, context);
}

void registerMailSystem()
{
    hooks().started.add([] { ShowMailSystemState(); });
    // The site id passed to the hook is ignored; LoadMailSettings reads AppConfig.LocationId.
    hooks().siteChanged.add([](int) { LoadMailSettings(); });
}

}  // namespace documents
