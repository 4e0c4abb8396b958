/*
 * Converts band kinds, object types and paper sizes to and from the string keys used in template
 * files, and sorts band kinds into header, data and footer roles and master or detail levels. The
 * band helpers depend on the enum order: each header sits directly before its data band and each
 * footer directly after it. ReportTemplate keeps its bands sorted by kind, one per kind, works out
 * the oriented page size, picks unused object names and makes copies that share no list storage.
 */
#include "ReportModel.h"

#include <algorithm>
#include <array>

namespace platform::report {

namespace {

// Indexed by the BandKind value, so the entries must stay in exactly the enum's order; reordering
// either one silently pairs kinds with the wrong keys.
constexpr std::array<const char*, BandKindCount> BandKeys = {
    "reportTitle",   "pageHeader",    "masterHeader",  "masterData",    "masterFooter", "detail1Header",
    "detail1Data",   "detail1Footer", "detail2Header", "detail2Data",   "detail2Footer", "detail3Header",
    "detail3Data",   "detail3Footer", "pageFooter",    "reportSummary",
};

}  // namespace

QString bandKindKey(BandKind kind)
{
    // No range check, so kind must be one of the enumerators.
    return QString::fromLatin1(BandKeys[static_cast<int>(kind)]);
}

std::optional<BandKind> bandKindFromKey(const QString& key)
{
    // Matching ignores case, so "MasterData" and "masterdata" both read as masterData; an unknown
    // key gives nullopt.
    for (int i = 0; i < BandKindCount; ++i)
        if (key.compare(QLatin1String(BandKeys[i]), Qt::CaseInsensitive) == 0)
            return static_cast<BandKind>(i);
    return std::nullopt;
}

int bandDataLevel(BandKind kind)
{
    switch (kind) {
    case BandKind::MasterHeader:
    case BandKind::MasterData:
    case BandKind::MasterFooter:
        return 0;
    case BandKind::Detail1Header:
    case BandKind::Detail1Data:
    case BandKind::Detail1Footer:
        return 1;
    case BandKind::Detail2Header:
    case BandKind::Detail2Data:
    case BandKind::Detail2Footer:
        return 2;
    case BandKind::Detail3Header:
    case BandKind::Detail3Data:
    case BandKind::Detail3Footer:
        return 3;
    default:
        return -1;
    }
}

bool isHeaderBand(BandKind kind)
{
    return kind == BandKind::MasterHeader || kind == BandKind::Detail1Header || kind == BandKind::Detail2Header
        || kind == BandKind::Detail3Header;
}

bool isDataBand(BandKind kind)
{
    return kind == BandKind::MasterData || kind == BandKind::Detail1Data || kind == BandKind::Detail2Data
        || kind == BandKind::Detail3Data;
}

bool isFooterBand(BandKind kind)
{
    return kind == BandKind::MasterFooter || kind == BandKind::Detail1Footer || kind == BandKind::Detail2Footer
        || kind == BandKind::Detail3Footer;
}

BandKind dataBandOf(BandKind kind)
{
    // Header + 1 is its data band, e.g. Detail2Header (8) gives Detail2Data (9); footer - 1
    // likewise. Data bands and non-level kinds come back unchanged.
    if (isHeaderBand(kind))
        return static_cast<BandKind>(static_cast<int>(kind) + 1);
    if (isFooterBand(kind))
        return static_cast<BandKind>(static_cast<int>(kind) - 1);
    return kind;
}

QString objectTypeKey(ObjectType type)
{
    switch (type) {
    case ObjectType::Text:
        return QStringLiteral("text");
    case ObjectType::Line:
        return QStringLiteral("line");
    case ObjectType::Rect:
        return QStringLiteral("rect");
    case ObjectType::Picture:
        return QStringLiteral("picture");
    }
    return {};
}

std::optional<ObjectType> objectTypeFromKey(const QString& key)
{
    // Unlike band and paper keys, object type keys must match case exactly.
    for (ObjectType t : {ObjectType::Text, ObjectType::Line, ObjectType::Rect, ObjectType::Picture})
        if (key == objectTypeKey(t))
            return t;
    return std::nullopt;
}

QString paperSizeKey(PaperSize size)
{
    switch (size) {
    case PaperSize::A4:
        return QStringLiteral("A4");
    case PaperSize::A3:
        return QStringLiteral("A3");
    case PaperSize::A5:
        return QStringLiteral("A5");
    case PaperSize::Letter:
        return QStringLiteral("Letter");
    case PaperSize::Legal:
        return QStringLiteral("Legal");
    case PaperSize::Custom:
        return QStringLiteral("Custom");
    }
    return {};
}

std::optional<PaperSize> paperSizeFromKey(const QString& key)
{
    for (PaperSize s : {PaperSize::A4, PaperSize::A3, PaperSize::A5, PaperSize::Letter, PaperSize::Legal,
                        PaperSize::Custom})
        if (key.compare(paperSizeKey(s), Qt::CaseInsensitive) == 0)
            return s;
    return std::nullopt;
}

Band* ReportTemplate::band(BandKind kind)
{
    for (Band& b : m_bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

const Band* ReportTemplate::band(BandKind kind) const
{
    // Reuses the non-const lookup; the cast is only for the search and nothing is written.
    return const_cast<ReportTemplate*>(this)->band(kind);
}

Band& ReportTemplate::addBand(BandKind kind)
{
    if (Band* existing = band(kind))
        return *existing;
    // Inserting before the first band of a greater kind keeps m_bands sorted by kind, so list
    // order is print order.
    auto pos = std::find_if(m_bands.begin(), m_bands.end(), [kind](const Band& b) { return b.kind > kind; });
    Band b;
    b.kind = kind;
    b.name = bandKindKey(kind);
    // The default name is the key with a capital first letter, e.g. "masterData" becomes
    // "MasterData".
    b.name[0] = b.name[0].toUpper();
    // Only a master header repeats on each page by default.
    b.printOnEveryPage = kind == BandKind::MasterHeader;
    return *m_bands.insert(pos, b);
}

bool ReportTemplate::removeBand(BandKind kind)
{
    return m_bands.removeIf([kind](const Band& b) { return b.kind == kind; }) > 0;
}

QSizeF ReportTemplate::paperSizeMm(PaperSize size)
{
    switch (size) {
    case PaperSize::A4:
        return {210.0, 297.0};
    case PaperSize::A3:
        return {297.0, 420.0};
    case PaperSize::A5:
        return {148.0, 210.0};
    case PaperSize::Letter:
        return {215.9, 279.4};
    case PaperSize::Legal:
        return {215.9, 355.6};
    case PaperSize::Custom:
        // Custom has no fixed size and returns an empty size; pageSizeMm reads customWidth and
        // customHeight instead.
        break;
    }
    return {};
}

QSizeF ReportTemplate::pageSizeMm(QSizeF printerPaper) const
{
    QSizeF size;
    // The printer's paper counts only when valid and non-empty; otherwise paperFromPrinter falls
    // back to A4.
    if (page.paperFromPrinter && printerPaper.isValid() && !printerPaper.isEmpty())
        size = printerPaper;
    else if (page.paperFromPrinter)
        size = paperSizeMm(PaperSize::A4);
    else if (page.paper == PaperSize::Custom)
        size = {page.customWidth, page.customHeight};
    else
        size = paperSizeMm(page.paper);
    // Orientation comes from landscape alone, whatever the stored order: a custom 300 by 200 in
    // portrait becomes 200 by 300.
    const double shortSide = std::min(size.width(), size.height());
    const double longSide = std::max(size.width(), size.height());
    return page.landscape ? QSizeF(longSide, shortSide) : QSizeF(shortSide, longSide);
}

QString ReportTemplate::newObjectName(ObjectType type) const
{
    QString base = objectTypeKey(type);
    base[0] = base[0].toUpper();
    int highest = 0;
    for (const Band& b : m_bands)
        for (const ReportObject& o : b.objects)
            if (o.name.startsWith(base)) {
                bool ok = false;
                // Only the digits after the prefix count: with Text2 and Text7 present the result
                // is Text8; gaps are not reused, and names like "Textbox" or a bare "Text" fail
                // toInt and are skipped.
                const int n = o.name.mid(base.size()).toInt(&ok);
                if (ok)
                    highest = std::max(highest, n);
            }
    return base + QString::number(highest + 1);
}

ReportTemplate ReportTemplate::detachedCopy() const
{
    ReportTemplate copy = *this;
    // The plain copy still shares list buffers with this template; detaching the band list and
    // each band's object list gives the copy storage of its own.
    copy.m_bands.detach();
    for (Band& b : copy.m_bands)
        b.objects.detach();
    return copy;
}

}  // namespace platform::report
