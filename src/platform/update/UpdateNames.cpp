/*
 * Checks names and version texts taken from the update description before they become paths or
 * parts of download addresses, and parses a Boolean argument text. IsPlainUpdateName adds
 * reserved-name tests on top of the character test that IsPlainVersionText uses alone.
 */
#include "platform/update/UpdateNames.h"

#include <QStringList>

namespace platform {

namespace {

bool hasPlainCharacters(const QString& text)
{
    // Examples: ".cfg" and "a..b" fail here, while "a.b" passes. The leading-dot test also rules
    // out "." and "..".
    if (text.isEmpty() || text.size() > 255 || text.startsWith(u'.') || text.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                        || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool IsPlainUpdateName(const QString& name, const QString& configFile)
{
    if (!hasPlainCharacters(name))
        return false;
    // Files and folders of the tool folder that an update must never overwrite.
    static const QStringList reserved = {
        QStringLiteral("config.cfg"), QStringLiteral("installation.cfg"), QStringLiteral("dbdmod.src"),
        QStringLiteral("update.cfg"), QStringLiteral("update.cfg.sig"),   QStringLiteral("updatelog.ini"),
        QStringLiteral("updates"),
        QStringLiteral("backup"),
    };
    // Compared without regard to case, so "Update.CFG" is refused too.
    for (const QString& r : reserved)
        if (name.compare(r, Qt::CaseInsensitive) == 0)
            return false;
    // The completed update logs kept in "updates/".
    if (name.startsWith(QStringLiteral("updatelog_"), Qt::CaseInsensitive))
        return false;
    // The settings file the tool was started with is refused whatever its name.
    return name.compare(configFile, Qt::CaseInsensitive) != 0;
}

bool IsPlainVersionText(const QString& version)
{
    return hasPlainCharacters(version);
}

bool BooleanFromText(const QString& text, bool* ok)
{
    *ok = true;
    bool isNumber = false;
    // Any integer counts: "0" is false, while "2" and "-1" are true. A word other than true or
    // false, such as "yes", sets `ok` false.
    const qlonglong number = text.toLongLong(&isNumber);
    if (isNumber)
        return number != 0;
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    *ok = false;
    return false;
}

} // namespace platform
