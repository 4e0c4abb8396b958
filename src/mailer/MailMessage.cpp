/*
 * Turns a MailMessage into the bytes of a multipart/mixed MIME message. BuildMimeMessage writes
 * the headers, encoding the subject with EncodeHeaderText and giving the date in UTC. It then
 * writes one base64 text part for the body and one base64 part per attachment, each opened by a
 * boundary line, and ends with the closing boundary. The helpers in the unnamed namespace
 * normalise line breaks, fold base64 into lines and form the file name parameters.
 */
#include "mailer/MailMessage.h"

#include "mailer/MailHandoff.h"

#include <QLocale>
#include <QUuid>

namespace mailer {
namespace {

const QByteArray CrLf = "\r\n";

// Only 0x20 to 0x7E count, so a tab or any non-ASCII character fails; empty text passes.
bool isPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Line breaks of every kind (CR LF, LF CR, CR, LF) as CR LF.
QString canonicalLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    // a\n\rb becomes a\r\nb, while a\n\nb keeps two breaks.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            const QChar other = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < text.size() && text.at(i + 1) == other)
                ++i;
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    // 100 bytes give 136 base64 characters, written as one line of 76 and one of 60. Empty data
    // gives no line at all.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + CrLf;
    return out;
}

// The file name parameter: quoted for plain ASCII, else RFC 2231 percent-encoded UTF-8.
QByteArray fileNameParameter(const char* name, const QString& fileName)
{
    // Line breaks are removed first. Bericht.pdf gives name="Bericht.pdf", while Prüfung.pdf gives
    // name*=UTF-8''Pr%C3%BCfung.pdf; names holding a quote or backslash also take the encoded
    // form.
    const QString clean = OneLine(fileName);
    if (isPlainAscii(clean) && !clean.contains(u'"') && !clean.contains(u'\\'))
        return QByteArray(name) + "=\"" + clean.toLatin1() + '"';
    return QByteArray(name) + "*=UTF-8''" + clean.toUtf8().toPercentEncoding();
}

QByteArray contentTypeOf(const QString& fileName)
{
    // Only a .pdf ending, in any letter case, is marked as PDF.
    return fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? "application/pdf" : "application/octet-stream";
}

}  // namespace

QByteArray EncodeHeaderText(const QString& text)
{
    const QString line = OneLine(text);
    // A 61-character ASCII subject is still encoded: 45 bytes go into the first word and 16 into
    // the second.
    if (isPlainAscii(line) && line.size() <= 60)
        return line.toLatin1();
    // Encoded words of at most 75 characters: 45 bytes of UTF-8 give 60 of base64; a character
    // is never split between two words.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QString character = line.at(i);
        // A surrogate pair is taken as one character, so its four UTF-8 bytes stay in one word.
        if (line.at(i).isHighSurrogate() && i + 1 < line.size())
            character += line.at(++i);
        const QByteArray bytes = character.toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray& word : words) {
        if (!out.isEmpty())
            out += CrLf + ' ';
        out += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return out;
}

QByteArray BuildMimeMessage(const MailMessage& mail)
{
    const QByteArray body = canonicalLineBreaks(mail.body).toUtf8();
    // Every part is base64, which never holds "_", so the boundary occurs in none.
    const QByteArray boundary = "=_Karvex_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    // An invalid date means now. The value is converted to UTC, so the zone can be written as
    // +0000.
    const QDateTime date = (mail.date.isValid() ? mail.date : QDateTime::currentDateTime()).toUTC();
    QByteArray m;
    // The recipient is not encoded; it is only freed of CR and LF and put in as UTF-8.
    m += "To: " + OneLine(mail.recipient).toUtf8() + CrLf;
    m += "Subject: " + EncodeHeaderText(mail.subject) + CrLf;
    // The C locale keeps day and month names in English, whatever the system language.
    m += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " +0000" + CrLf;
    m += "MIME-Version: 1.0" + CrLf;
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + CrLf;
    // The empty line ends the headers, and the body part comes before any attachment.
    m += CrLf;
    m += "--" + boundary + CrLf;
    m += "Content-Type: text/plain; charset=UTF-8" + CrLf;
    m += "Content-Transfer-Encoding: base64" + CrLf + CrLf;
    m += base64Lines(body);
    for (const MailAttachment& a : mail.attachments) {
        m += "--" + boundary + CrLf;
        m += "Content-Type: " + contentTypeOf(a.fileName) + "; " + fileNameParameter("name", a.fileName) + CrLf;
        m += "Content-Transfer-Encoding: base64" + CrLf;
        m += "Content-Disposition: attachment; " + fileNameParameter("filename", a.fileName) + CrLf + CrLf;
        m += base64Lines(a.data);
    }
    // The closing delimiter adds two dashes after the boundary.
    m += "--" + boundary + "--" + CrLf;
    return m;
}

}  // namespace mailer
