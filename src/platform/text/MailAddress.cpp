/*
 * Accepts a string as one plain mail address only if it contains exactly one "@" and both sides
 * pass separate checks: the local part against a fixed ASCII set and its dot rules, the domain
 * label by label. Text whose length, structure or characters fall outside these rules is refused.
 */
#include "platform/text/MailAddress.h"

#include <QStringList>

namespace platform {
namespace {

bool isAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isPlainLocal(const QString& local)
{
    // Shape rules are checked before any character, so "a..b", ".a" or a local part of 65
    // characters fails at once.
    if (local.isEmpty() || local.size() > 64 || local.startsWith(u'-') || local.startsWith(u'.')
        || local.endsWith(u'.') || local.contains(QStringLiteral("..")))
        return false;
    static const QString extra = QStringLiteral("._+-=&~#$*?^{}");
    for (const QChar c : local)
        if (!isAsciiAlnum(c.unicode()) && !extra.contains(c))
            return false;
    return true;
}

bool isPlainDomain(const QString& domain)
{
    // split keeps empty pieces, so "a..com" or "com." yields an empty label that is refused;
    // "localhost" has one label and fails.
    const QStringList labels = domain.split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label)
            if (!isAsciiAlnum(c.unicode()) && c != u'-')
                return false;
    }
    return true;
}

} // namespace

bool IsPlainMailAddress(const QString& address)
{
    if (address.size() > 254)
        return false;
    const qsizetype at = address.indexOf(u'@');
    // A second "@" anywhere after the first makes the text fail.
    if (at < 0 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    return isPlainLocal(address.left(at)) && isPlainDomain(address.mid(at + 1));
}

} // namespace platform
