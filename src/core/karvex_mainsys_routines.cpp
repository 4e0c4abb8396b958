/*
 * Holds the small helpers the subsystems share: plain text checks (e-mail shape, single-line
 * limits), thin wrappers over the platform's file and user functions, random ids from the system
 * id alphabet, the default exception handler for a step, and storing a whole file into one of two
 * fixed blob columns. Of these, only SaveDocumentBlob, InputSingleLine and RunGuarded touch the
 * connection or the user interface.
 */
#include "core/karvex_mainsys_routines.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys_resstrings.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/db/DbError.h"
#include "platform/ui/Interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

bool IsValidEmail(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    if (at < 0 || address.contains(QStringLiteral("..")))
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.isEmpty() || domain.size() <= 3)
        return false;
    const qsizetype dot = domain.indexOf(u'.');
    // Counts what follows the first dot of the domain, not the last: "ab.c.de" has four characters
    // after its first dot and passes, while "abc.d" has one and fails.
    if (dot < 0 || domain.size() - dot - 1 < 2)
        return false;
    // Only ASCII letters, digits, '-', '.' and '_' are allowed, so a '+', a second '@' or any
    // non-ASCII letter rejects the address.
    auto allowed = [](const QString& part) {
        for (QChar c : part) {
            const ushort u = c.unicode();
            const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
                            || u == '.' || u == '_';
            if (!ok)
                return false;
        }
        return true;
    };
    return allowed(local) && allowed(domain);
}

bool ContainsText(const QString& text, const QString& part)
{
    // An empty part gives false, although QString::contains would find an empty string in any
    // text.
    return !part.isEmpty() && text.contains(part, Qt::CaseSensitive);
}

QString GetWindowsUserName()
{
    return platform::windowsUserName();
}

bool GetFileTimes(const QString& path, QDateTime& created, QDateTime& accessed, QDateTime& written)
{
    platform::FileTimes times;
    if (!platform::getFileTimes(path, times))
        return false;
    auto convert = [](const QDateTime& utc, QDateTime& out) {
        // A time the platform could not supply stays as the caller passed it.
        if (utc.isValid())
            out = platform::utcToLocalStandardTime(utc);
    };
    convert(times.created, created);
    convert(times.accessed, accessed);
    convert(times.written, written);
    return true;
}

void HidePath(const QString& folder)
{
    if (platform::directoryExists(folder))
        platform::hidePath(folder);
}

void DeleteFiles(const QString& folder, const QString& mask)
{
    platform::deleteFiles(platform::includeTrailingPathDelimiter(folder), mask);
}

void ListFiles(const QString& folder, const QString& mask, QStringList& list)
{
    list.append(platform::listFiles(folder, mask));
}

QString ProgramNameFromFile(const QString& programFile)
{
    const QString name = QFileInfo(programFile).completeBaseName();
    // completeBaseName drops only the last extension: "/p/Karvex Control.exe" gives "Karvex", and
    // "/p/a.b.exe" gives "a.b".
    const qsizetype blank = name.indexOf(u' ');
    return blank >= 0 ? name.left(blank) : name;
}

bool IsNetworkPath(const QString& path)
{
    return platform::isNetworkPath(path);
}

QString MakeRandomId(int count)
{
    // The alphabet has 62 characters, so bounded(62) draws an index from 0 to 61; a count of zero
    // or less gives an empty id.
    static const QString alphabet = QString::fromLatin1(SystemIdAlphabet);
    QString id;
    id.reserve(count);
    for (int i = 0; i < count; ++i)
        id.append(alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))));
    return id;
}

bool RunGuarded(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const platform::DbError& e) {
        platform::interaction().error(e.message());
    } catch (const std::exception& e) {
        platform::interaction().error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void SaveDocumentBlob(DocumentColumn column, const QString& filePath, int recordId)
{
    struct Target {
        const char* table;
        const char* column;
    };
    // Both targets use the column fanlage, and any value other than KontrollenReport selects
    // schulungen. Table and column come only from these literals, so the text joined into the
    // statement never holds caller input.
    const Target target = column == DocumentColumn::KontrollenReport ? Target{"kontrollen", "fanlage"}
                                                                     : Target{"schulungen", "fanlage"};
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((file.errorString() + QStringLiteral(": ") + filePath).toStdString());
    platform::Query storeDocument(&DataModul->ZConnection);
    storeDocument.sql().add(QStringLiteral("update ") + QLatin1String(target.table) + QStringLiteral(" set"));
    storeDocument.sql().add(QLatin1String(target.column) + QStringLiteral(" = :document"));
    storeDocument.sql().add(QStringLiteral("where id = :dbid"));
    storeDocument.paramByName(QStringLiteral("document")).setAsBlob(file.readAll());
    storeDocument.paramByName(QStringLiteral("dbid")).setAsInteger(recordId);
    storeDocument.execSql();
}

QString SingleLineProblem(const QString& text, const QString& field, int limit)
{
    // Besides CR and LF, U+2028 and U+2029 count as line breaks. This test runs first, so a text
    // that is both too long and multi-line reports the break.
    if (text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0x2028)) || text.contains(QChar(0x2029)))
        return field + u' ' + rsfieldnolinebreak.text();
    if (CharacterCount(text) > limit)
        return field + u' ' + rsfieldtoolong.text() + u' ' + QString::number(limit);
    return {};
}

platform::InputResult InputSingleLine(const QString& title, const QString& prompt, const QString& field, int limit)
{
    for (;;) {
        const platform::InputResult typed = platform::interaction().inputText(title, prompt);
        // A cancelled input is not checked, so Cancel leaves the loop at once, while an accepted
        // text with a problem is warned about and asked again.
        const QString problem = typed.accepted ? SingleLineProblem(typed.text, field, limit) : QString();
        if (problem.isEmpty())
            return typed;
        platform::interaction().warning(problem);
    }
}
