/*
 * Produces the hand-off files between the main program and the mail sender, and reads them back
 * the way the sender script does. SendMailScriptLines assembles the script text around the mail
 * folder path. SendMailScriptBytes turns that text into bytes through HandoffLines and
 * HandoffText, which end each line with CR LF and encode in Windows-1252. IsScriptSafeFolder
 * decides whether a folder path may be put into the script's quoted literals at all. The three
 * readers decode from Windows-1252 and split with splitLines, which accepts every kind of line
 * break.
 */
#include "mailer/MailHandoff.h"

#include "platform/text/Cp1252.h"

namespace mailer {
namespace {

const QString CrLf = QStringLiteral("\r\n");

// Wraps the text in double quotes without escaping anything inside, which is why
// IsScriptSafeFolder turns down folders that hold a double quote.
QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// For folder C:/m and tmp_sub.oms, this yields "C:/m/tmp_sub.oms", quotes included.
QString fileIn(const QString& folder, const char* name)
{
    return quoted(folder + u'/' + QLatin1String(name));
}

// For target fso and Scripting.FileSystemObject, this is the script line Set fso =
// CreateObject("Scripting.FileSystemObject").
QString createObject(const QString& target, const char* progId)
{
    return QStringLiteral("Set ") + target + QStringLiteral(" = CreateObject(") + quoted(QLatin1String(progId)) + u')';
}

// The text split at CR LF, LF CR, CR and LF.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString line;
    // A CR LF or LF CR pair counts as one break, while a doubled CR or LF counts as two: a\r\n\nb
    // gives a, an empty entry, and b. A trailing break leaves an empty last entry, and empty text
    // gives one empty entry, so the list is never empty.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            const QChar other = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < text.size() && text.at(i + 1) == other)
                ++i;
        } else {
            line += c;
        }
    }
    lines << line;
    return lines;
}

}  // namespace

QStringList SendMailScriptLines(const QString& folder)
{
    // The folder's parent, shown only in a comment line of the script. C:/app/mail gives C:/app,
    // and a folder without a slash gives an empty text.
    const QString systemFolder = folder.left(qMax<qsizetype>(0, folder.lastIndexOf(u'/')));
    QStringList s;
    // The script quits when run without arguments. It takes its first argument as the recipient,
    // the last line of the subject file as the subject, and the whole body file as the body. Each
    // non-empty line of the attachment list whose file exists becomes an attachment. After
    // sending, it waits three seconds and deletes the files.
    s << QStringLiteral("'VBS Outlook Mapi SendMail Script") << QString()
      << QStringLiteral("'Script Version 1.0") << QStringLiteral("'letztes Update: 25.09.2020") << QString() << QString()
      << QStringLiteral("'ACHTUNG ! Für die Ausführung des Scriptes muss ein Postfach im MS-Outlook eingerichtet sein")
      << QString() << QStringLiteral("'Systempfad: ") + systemFolder << u'\'' + QString(108, u'-') << QString()
      << QStringLiteral("Set objArguments = WScript.Arguments") << QStringLiteral("If objArguments.Count = 0 Then ")
      << QStringLiteral("wscript.quit") << QStringLiteral("End If") << QString()
      << QStringLiteral("'Iteration über Anzahl der Argumente um alle auszulesen")
      << QStringLiteral("For iArgumentCount = 0 to objArguments.Count - 1")
      << QStringLiteral("strArguments = strArguments & objArguments(iArgumentCount) & VbCrLf") << QStringLiteral("Next")
      << QString() << QStringLiteral("'Mail-Subject aus Datei lesen") << QStringLiteral("Dim StrLine, MailText, fso, mfile")
      << createObject(QStringLiteral("objFSO"), "Scripting.FileSystemObject")
      << QStringLiteral("Set objFile = objFSO.OpenTextFile(") + fileIn(folder, SubjectFileName) + QStringLiteral(", 1)")
      << QStringLiteral("Do Until objFile.AtEndOfStream") << QStringLiteral("StrLine = objFile.ReadLine")
      << QStringLiteral("Loop") << QStringLiteral("objFile.Close") << QStringLiteral("Set objFso = Nothing")
      << createObject(QStringLiteral("fso"), "Scripting.FileSystemObject")
      << QStringLiteral("Set mfile = fso.OpenTextFile(") + fileIn(folder, SubjectFileName) + u')' << QString()
      << QStringLiteral("'Body Text aus Datei lesen")
      << QStringLiteral("Set mfile = fso.OpenTextFile(") + fileIn(folder, BodyFileName) + u')'
      << QStringLiteral("MailText = mfile.ReadAll()") << QStringLiteral("mfile.Close") << QString()
      << QStringLiteral("'init Mail") << QStringLiteral("Dim olApp,olns,olMail,olMailItem")
      << createObject(QStringLiteral("olApp"), "Outlook.Application")
      << QStringLiteral("Set olns = olApp.GetNamespace(") + quoted(QStringLiteral("MAPI")) + u')'
      << QStringLiteral("Set olMail = olApp.CreateItem(olMailItem)") << QString()
      << QStringLiteral("olMail.To = Wscript.Arguments(0)") << QStringLiteral("olMail.Subject = StrLine")
      << QStringLiteral("olMail.Body = MailText") << QString()
      << QStringLiteral("'Direktes Einlesen, Dictionary Objekt darf nämlich beliebig wachsen")
      << createObject(QStringLiteral("fso"), "Scripting.FileSystemObject")
      << createObject(QStringLiteral("oDict"), "Scripting.Dictionary")
      << QStringLiteral("Set oFile = fso.OpenTextFile(") + fileIn(folder, AttachFileName) + u')' << QString()
      << QStringLiteral("i=0") << QStringLiteral("while not oFile.AtEndOfStream") << QStringLiteral("oDict.add i,oFile.ReadLine")
      << QStringLiteral("If oDict.Item(i) <> \"\" Then") << QStringLiteral("Dim strPath, objFso")
      << QStringLiteral("strPath = oDict.Item(i)") << createObject(QStringLiteral("objFso"), "Scripting.FileSystemObject")
      << QStringLiteral("If objFso.FileExists(strPath) then") << QStringLiteral("olMail.Attachments.Add Trim(oDict.Item(i))")
      << QStringLiteral("Set objFso = Nothing") << QStringLiteral("End If") << QStringLiteral("End IF ")
      << QStringLiteral("i=i+1") << QStringLiteral("Wend") << QStringLiteral("oFile.Close") << QString()
      << QStringLiteral("olMail.Send ") << QStringLiteral("Set olns = Nothing ") << QStringLiteral("Set olMail = Nothing")
      << QStringLiteral("Set olApp = Nothing") << createObject(QStringLiteral("fso"), "Scripting.FileSystemObject")
      << QStringLiteral("WScript.Sleep 3000");
    // The script deletes the three data files and then its own file, in this order.
    for (const char* name : {SubjectFileName, BodyFileName, AttachFileName, ScriptFileName})
        s << QStringLiteral("fso.GetFile(") + fileIn(folder, name) + QStringLiteral(").Delete");
    s << QStringLiteral("WScript.Quit");
    return s;
}

QByteArray SendMailScriptBytes(const QString& folder)
{
    return HandoffLines(SendMailScriptLines(folder));
}

bool IsScriptSafeFolder(const QString& folder)
{
    // Empty paths, and paths with a double quote, CR or LF, are refused before the encoding check.
    if (folder.isEmpty() || folder.contains(u'"') || folder.contains(u'\r') || folder.contains(u'\n'))
        return false;
    // The round trip through Windows-1252 equals the input only when every character has a code
    // there. Any other character comes back changed.
    return platform::fromCp1252(platform::toCp1252(folder)) == folder;
}

QString PrintableRecipient(const QString& recipient)
{
    // Cut to 254 characters before the replacement, then quoted, so the result has at most 256
    // characters.
    QString shown = recipient.left(254);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    return u'"' + shown + u'"';
}

QString OneLine(QString text)
{
    // Breaks are removed, not replaced: a\r\nb becomes ab.
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

QByteArray HandoffText(const QString& text)
{
    return platform::toCp1252(text + CrLf);
}

QByteArray HandoffLines(const QStringList& lines)
{
    // An empty list gives an empty array. Each line, the last one included, ends with CR LF.
    QByteArray out;
    for (const QString& line : lines)
        out += HandoffText(line);
    return out;
}

QString SubjectFromHandoff(const QByteArray& subjectFile)
{
    // splitLines always gives at least one entry, so last() below has a line even for an empty
    // file, which yields an empty subject.
    QStringList lines = splitLines(platform::fromCp1252(subjectFile));
    // ReadLine gives no line after the last line break.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    // The text Betreff followed by CR LF splits into Betreff and an empty entry. The empty entry
    // is dropped, so Betreff is returned.
    return lines.last();
}

QString BodyFromHandoff(const QByteArray& bodyFile)
{
    // Decoded as a whole, with line ends left as they are in the file.
    return platform::fromCp1252(bodyFile);
}

QStringList AttachmentsFromHandoff(const QByteArray& attachFile)
{
    QStringList paths;
    // Lines of only spaces or tabs are dropped, and the others are trimmed at both ends.
    for (const QString& line : splitLines(platform::fromCp1252(attachFile)))
        if (!line.isEmpty() && !line.trimmed().isEmpty())
            paths << line.trimmed();
    return paths;
}

}  // namespace mailer
