#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A mail as a MIME message for a sendmail-compatible command.
namespace mailer {

struct MailAttachment {
    QString fileName;  // without folder
    QByteArray data;
};

struct MailMessage {
    QString recipient;
    QString subject;  // one line
    QString body;
    QList<MailAttachment> attachments;
    QDateTime date;
};

// The subject as RFC 2047 encoded words (UTF-8, base64), folded so that no line exceeds 76
// characters; plain printable ASCII stays as it is.
QByteArray EncodeHeaderText(const QString& text);

// A multipart/mixed message: the body as UTF-8 text with CR LF line ends (line breaks of any
// kind, LF CR included, become one CR LF each), each attachment in base64. Header values are one
// line each. The boundary is chosen so that it occurs in no part.
QByteArray BuildMimeMessage(const MailMessage& mail);

}  // namespace mailer
