/*
 * Compares dotted version texts part by part. Each part splits into a leading digit run, compared
 * as a number by length and then by text, and a remainder compared by character code. A part
 * missing on one side counts as empty, which equals "0" once zeros are stripped.
 */
#include "platform/text/VersionCompare.h"

#include <QStringList>
#include <QStringView>

namespace platform {

namespace {

struct VersionPart {
    QStringView digits; // without leading zeros
    QStringView rest;
};

VersionPart splitPart(QStringView part)
{
    qsizetype end = 0;
    while (end < part.size() && part[end] >= u'0' && part[end] <= u'9')
        ++end;
    QStringView digits = part.left(end);
    // "007rc" gives digits "7" and rest "rc"; "0" and an empty part both give empty digits.
    while (!digits.isEmpty() && digits.front() == u'0')
        digits = digits.mid(1);
    return {digits, part.mid(end)};
}

int sign(int v) { return (v > 0) - (v < 0); }

int compareDigits(QStringView a, QStringView b)
{
    // Without leading zeros the longer run is the larger number: "10" beats "9".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b, Qt::CaseSensitive));
}

} // namespace

int compareVersions(const QString& a, const QString& b)
{
    const QStringView ta = QStringView(a).trimmed();
    const QStringView tb = QStringView(b).trimmed();
    const QList<QStringView> pa = ta.split(u'.');
    const QList<QStringView> pb = tb.split(u'.');
    const qsizetype count = qMax(pa.size(), pb.size());
    for (qsizetype i = 0; i < count; ++i) {
        const VersionPart x = splitPart(i < pa.size() ? pa[i] : QStringView());
        const VersionPart y = splitPart(i < pb.size() ? pb[i] : QStringView());
        if (const int c = compareDigits(x.digits, y.digits))
            return c;
        // A remainder makes a part larger than the same number without one: "1.0rc" is above
        // "1.0".
        if (const int c = x.rest.compare(y.rest, Qt::CaseSensitive))
            return sign(c);
    }
    return 0;
}

bool isNewerVersion(const QString& candidate, const QString& current)
{
    if (candidate.trimmed().isEmpty())
        return false;
    if (current.trimmed().isEmpty())
        return true;
    return compareVersions(candidate, current) > 0;
}

} // namespace platform
