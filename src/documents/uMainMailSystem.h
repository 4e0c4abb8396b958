#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace platform {
class Connection;
}

// The mail system: an event of the program (a damage report, an inspection closed, a report list
// closed) becomes a mail to the site's address for that kind of event, with the report PDF
// attached, handed to the sender program through the hand-off files of the mail folder.
// MailSettings (core/karvex_mainsys.h) holds the settings; CurrentMail the mail being built.

// The mail codes: the report kinds of the mails.
namespace MailCodes {
inline constexpr int Inbox = 1000;
inline constexpr int Kontrolle = 1100;
inline constexpr int StatusReport = 1500;
}  // namespace MailCodes

// The mail being built. A field a sender does not set keeps the previous mail's value.
struct TEmail {
    QString TemplateName;
    QString ReportFile;
    int SqlId = 0;
    int FunctionCode = 0;
    int SubStatus = -1;
    QString Context;
    QDateTime SendTime;
    QString Recipient;
    int MailId = 0;
    QString LogSubject;
    QString LogBody;
};

extern TEmail CurrentMail;

// A placeholder's position in the replacement list and its value.
struct TMyObject {
    int Index = 0;
    QString Value;
};
using ReplacementList = QList<QPair<QString, TMyObject>>;

// Settings file and the site's addresses into MailSettings.
void LoadMailSettings();
// LoadMailSettings, then "Mail-System aktiv" or "Mail-System deaktiviert" in the status bar.
void ShowMailSystemState();
// The previous mail's files and folder removed, the attachment lists discarded.
void ClearMailDir();
// The mail folder created (mode 0700) when absent.
void InitMailDir();
// Send time, code and the context of CurrentMail's sub-state.
void SetMailContext(int mailCode);
// SetMailContext, then for codes 1000 and 1500 the report PDF of the site's standard template.
void PrepareReportMail(int mailCode);
// Appends the path to the attachment list when the file exists.
void AddMailAttachment(const QString& path);
// "tmp_attach.oms": the attachment list, one path per line (empty without attachments).
void WriteAttachmentList();
// Composes the mail from the site's standard mail template or the built-in texts, writes the
// hand-off files and the script and starts the sender; then the counter and the log row.
// Database and file errors are thrown (the caller's default handler shows them).
void SendMail(int mailCode);
// The site's next mail number, taken in its own transaction under the counter's row lock (a
// conflict re-runs it once), so that two workstations never take the same one; 0 without the
// site's row.
int TakeMailNumber(platform::Connection& connection, int siteId);
// Gives the number back when no later one was taken since (the mail was not sent).
void GiveBackMailNumber(platform::Connection& connection, int siteId, int number);
void AddPlaceholderValue(ReplacementList& list, const QString& placeholder, const QString& value);
void WriteSendMailScript();
void RunSendMailScript();

// The mail folder, without trailing "/".
QString MailDir();
// A PDF path in the mail folder: the name, "-", the send date, "-", the send time as "hh.mm"
// and ".pdf".
QString MailAttachmentPath(const QString& baseName, const QDateTime& sendTime);
// The fifteen placeholders of the mail templates, in the order they are replaced.
QStringList MailPlaceholderNames();
// Every placeholder of the list, in its order, replaced without regard to case.
QString ReplacePlaceholders(QString text, const ReplacementList& list);

namespace documents {

// Whether mails of the code go out: the mail system is on and the code's address is set.
bool MailDue(int mailCode);

// The call sequence of the senders that mail one record with its report PDF (codes 1000 and
// 1500): ClearMailDir, InitMailDir, CurrentMail's record id, sub-state and, for 1500, context,
// PrepareReportMail, WriteAttachmentList, SendMail. The caller has filtered the report's lists
// to the record and restores them afterwards.
void SendRecordMail(int mailCode, int sqlId, int subStatus, const QString& context = {});

// The status report of a closed report list (code 1500) with the list's type text as context.
void SendStatusListMail(int listId, const QString& context);

// Adds the mail system's steps to the core's hooks: the state at start-up, the addresses after a
// change of site.
void registerMailSystem();

}  // namespace documents
