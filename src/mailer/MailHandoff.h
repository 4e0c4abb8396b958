#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The files by which the main program hands a mail to its sender: the subject, the body and the
// attachment list as Windows-1252 text with CR LF line ends, and the sender script. The main
// program writes them; the sender (Karvex-Mail) reads them and sends only when the script is
// exactly the one written for its folder.
namespace mailer {

inline constexpr char SubjectFileName[] = "tmp_sub.oms";
inline constexpr char BodyFileName[] = "tmp_mail.oms";
inline constexpr char AttachFileName[] = "tmp_attach.oms";
inline constexpr char ScriptFileName[] = "SendMail.vbs";
// Written by the sender when it cannot send; the hand-off files stay for a look.
inline constexpr char SenderLogFileName[] = "Karvex-Mail.log";

// The 80 lines of the script for the mail folder (a path without trailing "/").
QStringList SendMailScriptLines(const QString& folder);
// Those lines, each ended by CR LF, in Windows-1252.
QByteArray SendMailScriptBytes(const QString& folder);

// Whether the folder path can stand in the script's string literals: no double quote, no CR or
// LF, and every character has a Windows-1252 code.
bool IsScriptSafeFolder(const QString& folder);

// A refused recipient as a log line shows it: quoted, at most 254 characters, control
// characters as "?". (Which recipients are taken: platform::IsPlainMailAddress.)
QString PrintableRecipient(const QString& recipient);

// The text without CR and LF: a header value stays one line.
QString OneLine(QString text);

// The text followed by CR LF, in Windows-1252.
QByteArray HandoffText(const QString& text);
// Each line followed by CR LF, in Windows-1252; an empty list gives an empty file.
QByteArray HandoffLines(const QStringList& lines);

// What the script reads from the files: the last line of the subject file, the whole body file,
// and the trimmed non-empty lines of the attachment list.
QString SubjectFromHandoff(const QByteArray& subjectFile);
QString BodyFromHandoff(const QByteArray& bodyFile);
QStringList AttachmentsFromHandoff(const QByteArray& attachFile);

}  // namespace mailer
