#include "ReportLayout.h"

#include "ReportStrings.h"
#include "ReportText.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <new>

namespace platform::report {

void ReportVariables::set(const QString& name, const QVariant& value)
{
    m_values.insert(name.toLower(), {name, value});
}

std::optional<QVariant> ReportVariables::value(const QString& name) const
{
    const auto it = m_values.constFind(name.toLower());
    if (it == m_values.constEnd())
        return std::nullopt;
    return it->second;
}

QStringList ReportVariables::names() const
{
    QStringList names;
    for (const auto& entry : m_values)
        names.append(entry.first);
    names.sort(Qt::CaseInsensitive);
    return names;
}

namespace {

constexpr double Eps = 1e-6;
constexpr int MaxTotalPlaces = 10;
const QString CutMark = QStringLiteral("…");

struct CompiledObject {
    const ReportObject* object = nullptr;
    std::shared_ptr<const BoxLook> look;  // shared by every box of the object
    TextExpression text;
    bool usesPages = false;
    std::optional<ExpressionRef> imageRef;
};

struct CompiledBand {
    const Band* band = nullptr;
    QList<CompiledObject> objects;
};

// A text that shows [#Pages]: its parts as evaluated, the count put in when the pages are known.
struct PagesText {
    QStringList parts;
    QList<int> countParts;
    QStringList countFormats;
    const TextStyle* style = nullptr;  // the template object's
    double width = 0;  // mm, padding excluded
};

struct PieceBox {
    PlacedBox box;
    QStringList lines;        // of a text, as laid out; the box takes them when placed
    int pagesText = -1;       // index into the layouter's texts with [#Pages], -1 for none
    bool ownImage = false;    // a picture from a field, not shared with the template
};

}  // namespace
}  // namespace platform::report

Q_DECLARE_TYPEINFO(platform::report::PieceBox, Q_RELOCATABLE_TYPE);

namespace platform::report {
namespace {

// A band filled with one row's values; box rects are relative to the band's top.
struct Piece {
    double height = 0;
    bool grown = false;  // taller than designed, so it may be split over pages
    QList<PieceBox> boxes;
};

struct Split {
    Piece head;
    Piece rest;
};

QRectF extent(const PlacedBox& box)
{
    return box.rect.normalized();
}

// Lines that do not fit the text box are cut; the last one shown ends with a mark.
void cutToBox(const PlacedBox& box, QStringList& lines)
{
    const double lineHeight = box.look->lineHeight;
    if (box.type != ObjectType::Text || lineHeight <= 0)
        return;
    const qsizetype fit = std::max<qsizetype>(
        1, qsizetype((extent(box).height() - 2 * TextPadding + Eps) / lineHeight));
    if (lines.size() <= fit)
        return;
    lines.resize(fit);
    QString& last = lines.last();
    const double room = extent(box).width() - 2 * TextPadding;
    while (!last.isEmpty() && textWidthMm(last + CutMark, box.look->style) > room)
        last.chop(1);
    last += CutMark;
}

// A box split over pages shows its lines from the top on either page.
void alignTop(PlacedBox& box)
{
    if (box.look->style.vAlign != VAlign::Top)
        box.ownLook().style.vAlign = VAlign::Top;
}

// Splits at `cut`; the piece is taken apart, so a tall text moves its lines on instead of
// copying them for every page it runs over.
Split splitPiece(Piece piece, double cut)
{
    Split s;
    s.rest.grown = true;
    double restBottom = std::max(0.0, piece.height - cut);
    for (PieceBox& pieceBox : piece.boxes) {
        PlacedBox& box = pieceBox.box;
        const QRectF r = extent(box);
        if (r.bottom() <= cut + Eps) {
            s.head.boxes.append(std::move(pieceBox));
            continue;
        }
        if (r.top() >= cut - Eps) {
            box.rect.translate(0, -cut);
        } else if (box.type == ObjectType::Text) {
            const qsizetype n = pieceBox.lines.size();
            const double lineHeight = box.look->lineHeight;
            const qsizetype fit = lineHeight > 0
                ? std::min<qsizetype>(n, qsizetype((cut - r.top() - TextPadding + Eps) / lineHeight))
                : n;
            if (fit >= 1) {
                PieceBox head;
                head.box = box;
                head.lines = pieceBox.lines.mid(0, fit);
                head.box.rect.setBottom(cut);
                alignTop(head.box);
                s.head.boxes.append(std::move(head));
                if (fit == n)
                    continue;
                pieceBox.pagesText = -1;  // a text cut in two keeps the count it was laid out with
                pieceBox.lines.remove(0, fit);
                alignTop(box);
                const double needed = double(n - fit) * lineHeight + 2 * TextPadding;
                box.rect = QRectF(r.left(), 0, r.width(), std::max(needed, r.bottom() - cut));
            } else {
                box.rect.moveTop(0);
            }
        } else if (box.type == ObjectType::Rect || (box.type == ObjectType::Line && r.width() < Eps)) {
            // Frames and vertical rules continue on the next page.
            PieceBox head = pieceBox;
            head.box.rect = QRectF(r.left(), r.top(), r.width(), cut - r.top());
            s.head.boxes.append(std::move(head));
            box.rect = QRectF(r.left(), 0, r.width(), r.bottom() - cut);
        } else {
            box.rect.translate(0, -r.top());
        }
        restBottom = std::max(restBottom, extent(box).bottom());
        s.rest.boxes.append(std::move(pieceBox));
    }
    s.head.height = cut;
    s.rest.height = restBottom;
    return s;
}

// Whether a split at `cut` leaves something of substance on the current page.
bool splitMakesProgress(const Piece& piece, double cut)
{
    for (const PieceBox& pieceBox : piece.boxes) {
        const PlacedBox& box = pieceBox.box;
        const QRectF r = extent(box);
        if (r.bottom() <= cut + Eps)
            return true;
        const double lineHeight = box.look->lineHeight;
        if (box.type == ObjectType::Text && r.top() < cut - Eps
            && (lineHeight <= 0 || (cut - r.top() - TextPadding + Eps) / lineHeight >= 1))
            return true;
    }
    return false;
}

// Cuts the piece at `height`: objects below it go, objects across it end there.
void clipPiece(Piece& piece, double height)
{
    height = std::max(0.0, height);
    piece.boxes.removeIf([height](const PieceBox& b) { return extent(b.box).top() >= height - Eps; });
    for (PieceBox& pieceBox : piece.boxes) {
        PlacedBox& b = pieceBox.box;
        if (extent(b).bottom() <= height)
            continue;
        if (b.type == ObjectType::Line)
            b.rect.setBottom(std::clamp(b.rect.bottom(), 0.0, height));
        else
            b.rect.setBottom(height);
        cutToBox(b, pieceBox.lines);
    }
    piece.height = std::min(piece.height, height);
}

qint64 estimatedBytes(const PieceBox& pieceBox)
{
    qint64 bytes = qint64(sizeof(PlacedBox));
    for (const QString& line : pieceBox.lines)
        bytes += 32 + 2 * qint64(line.size());
    if (pieceBox.ownImage)
        bytes += qint64(sizeof(BoxLook)) + pieceBox.box.look->imageData.size();
    return bytes;
}

// A total of one field over the rows of its scope. NULL is left out; numbers (also as text)
// are summed; other values are counted and compared.
struct Total {
    enum class Scope { Report, Page, Detail };
    Scope scope = Scope::Report;
    int level = 0;        // the data set whose rows it takes
    QString field;
    qint64 count = 0;     // values that are not NULL
    qint64 numbers = 0;   // ... of them numbers
    long double sum = 0;
    bool integral = true;
    int places = 0;       // the most decimal places of a number summed
    QVariant min;
    QVariant max;

    void reset()
    {
        count = numbers = 0;
        sum = 0;
        integral = true;
        places = 0;
        min = max = QVariant();
    }

    // Decimal places of a number as its column shows it.
    static int placesOf(const QVariant& v, double number)
    {
        const int type = v.typeId();
        QString text;
        if (type == QMetaType::Double || type == QMetaType::Float)
            text = QString::number(number, 'g', 15);
        else if (type == QMetaType::QString)
            text = v.toString().trimmed();
        else
            return 0;
        const qsizetype exponent = text.indexOf(u'e', 0, Qt::CaseInsensitive);
        const qsizetype point = text.indexOf(u'.');
        if (exponent >= 0) {
            const int mantissa = point < 0 ? 0 : int(exponent - point - 1);
            return std::clamp(mantissa - text.mid(exponent + 1).toInt(), 0, MaxTotalPlaces);
        }
        return point < 0 ? 0 : std::min(int(text.size() - point - 1), MaxTotalPlaces);
    }

    static bool isNumber(const QVariant& v, double* number)
    {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            *number = v.toDouble();
            return true;
        case QMetaType::QString: {
            bool ok = false;
            *number = v.toString().trimmed().toDouble(&ok);
            return ok;
        }
        default:
            return false;
        }
    }

    static bool less(const QVariant& a, const QVariant& b)
    {
        double x = 0;
        double y = 0;
        if (isNumber(a, &x) && isNumber(b, &y))
            return x < y;
        const int type = a.typeId();
        if ((type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime)
            && b.typeId() == type)
            return QVariant::compare(a, b) == QPartialOrdering::Less;
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
    }

    void add(const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            return;
        ++count;
        double number = 0;
        if (isNumber(v, &number)) {
            ++numbers;
            sum += number;
            const int type = v.typeId();
            integral = integral && type != QMetaType::Double && type != QMetaType::Float
                && (type != QMetaType::QString || number == std::trunc(number));
            places = std::max(places, placesOf(v, number));
        }
        if (!min.isValid() || less(v, min))
            min = v;
        if (!max.isValid() || less(max, v))
            max = v;
    }

    QVariant value(Aggregate aggregate) const
    {
        switch (aggregate) {
        case Aggregate::Sum:
            if (integral && std::fabs(sum) < 9e15L)
                return QVariant(qlonglong(std::llround(double(sum))));
            return QVariant(double(sum));
        case Aggregate::Count:
            return QVariant(qlonglong(count));
        case Aggregate::Avg:
            return numbers == 0 ? QVariant() : QVariant(double(sum / numbers));
        case Aggregate::Min:
            return min;
        case Aggregate::Max:
            return max;
        case Aggregate::None:
            break;
        }
        return {};
    }

    // The total as text when no format is given, written as its column would be: whole numbers
    // and decimals alike, with the places the column's values have; an average of whole
    // numbers with two. Counts, the least and the greatest are written as they are.
    std::optional<QString> plainText(Aggregate aggregate, const QLocale& locale) const
    {
        if (aggregate != Aggregate::Sum && aggregate != Aggregate::Avg)
            return std::nullopt;
        if (aggregate == Aggregate::Avg && numbers == 0)
            return QString();
        const long double value = aggregate == Aggregate::Sum ? sum : sum / numbers;
        const int decimals = aggregate == Aggregate::Avg && places == 0 ? 2 : places;
        if (decimals == 0 && std::fabs(value) < 9e15L)
            return locale.toString(qlonglong(std::llround(double(value))));
        return locale.toString(double(value), 'f', decimals);
    }
};

class Layouter : public ExpressionResolver {
public:
    Layouter(const ReportTemplate& report, const ReportBindings& bindings, const ReportVariables& variables,
             const PrepareOptions& options)
        : m_report(report), m_bindings(bindings), m_variables(variables), m_options(options)
    {
        for (const Band& band : report.bands()) {
            CompiledBand& cb = m_bands[static_cast<int>(band.kind)];
            cb.band = &band;
            for (const ReportObject& object : band.objects) {
                CompiledObject co;
                co.object = &object;
                co.look = boxLookOf(object);
                if (object.type == ObjectType::Text) {
                    co.text = TextExpression::parse(object.text);
                    co.usesPages = co.text.uses(Builtin::Pages);
                } else if (object.type == ObjectType::Picture && !object.imageField.isEmpty()) {
                    co.imageRef = parseReference(object.imageField);
                }
                cb.objects.append(std::move(co));
            }
            const int level = bandDataLevel(band.kind);
            if (level >= 0 && !band.name.isEmpty())
                m_qualifiers.insert(band.name.toLower(), level);
        }
        for (int level = 0; level <= 3; ++level)
            if (ReportDataSource* source = sourceOf(level); source && !source->name().isEmpty())
                m_qualifiers.insert(source->name().toLower(), level);
        // The compiled bands stay as they are from here on: their references are keys.
        for (const CompiledBand& cb : m_bands) {
            if (!cb.band)
                continue;
            for (const CompiledObject& co : cb.objects) {
                for (const ExpressionPart& part : co.text.parts())
                    if (part.ref)
                        registerReference(cb.band->kind, *part.ref);
                if (co.imageRef)
                    registerReference(cb.band->kind, *co.imageRef);
            }
        }
    }

    const QString& error() const { return m_error; }

    bool run(PreparedReport& out)
    {
        m_out = &out;
        out = PreparedReport{};
        out.title = m_options.title;
        out.pageSize = m_report.pageSizeMm(m_options.printerPaper);
        const QMarginsF& m = m_report.page.margins;
        m_area = QRectF(QPointF(0, 0), out.pageSize).marginsRemoved(m);
        if (m_report.bands().isEmpty())
            return fail(rsrepnobands.text());
        if (m_area.width() <= 1.0 || m_area.height() <= 1.0)
            return fail(rsrepnoroom.text());
        m_timer.start();

        if (ReportDataSource* master = m_bindings.master)
            master->first();  // the title and the first page header show the first row
        if (startPage()) {
            printBand(BandKind::ReportTitle);
            if (!m_pageHeaderPrinted)
                printPageHeaders();
            runMaster();
            printBand(BandKind::ReportSummary);
            finishPage();
        }
        if (m_failed)
            return false;
        putInPageCount();
        return true;
    }

    std::optional<QVariant> resolve(const ExpressionRef& ref) const override
    {
        if (ref.aggregate != Aggregate::None) {
            const auto it = m_totalOf.constFind(&ref);
            if (it == m_totalOf.constEnd())
                return std::nullopt;
            if (ref.format.isEmpty() && m_currentFormat.isEmpty())
                if (auto text = m_totals[*it].plainText(ref.aggregate, m_options.locale))
                    return QVariant(*text);
            return m_totals[*it].value(ref.aggregate);
        }
        const int ownLevel = std::max(0, bandDataLevel(m_current));
        switch (ref.builtin) {
        case Builtin::Page:
            return QVariant(int(m_out->pages.size()));
        case Builtin::Pages:
            // Laid out with the count so far; the real one is put in at the end.
            return QVariant(int(m_out->pages.size()));
        case Builtin::Date:
            return QVariant(m_options.now.date());
        case Builtin::Time:
            return QVariant(m_options.now.time());
        case Builtin::Line:
            return QVariant(m_line[ownLevel]);
        case Builtin::Title:
            return QVariant(m_options.title);
        case Builtin::None:
            break;
        }
        if (!ref.qualifier.isEmpty()) {
            const auto it = m_qualifiers.constFind(ref.qualifier.toLower());
            return it == m_qualifiers.constEnd() ? std::nullopt : fieldValue(*it, ref.name);
        }
        if (auto v = variable(ref))
            return v;
        if (auto v = fieldValue(ownLevel, ref.name))
            return v;
        if (ownLevel > 0)
            return fieldValue(0, ref.name);
        return std::nullopt;
    }

private:
    // The variables stay as they are while the report is prepared: each reference looks its
    // name up once.
    const std::optional<QVariant>& variable(const ExpressionRef& ref) const
    {
        auto it = m_variableOf.constFind(&ref);
        if (it == m_variableOf.constEnd())
            it = m_variableOf.insert(&ref, m_variables.value(ref.name));
        return *it;
    }

    ReportDataSource* sourceOf(int level) const
    {
        if (level == 0)
            return m_bindings.master;
        if (level >= 1 && level <= 3)
            return m_bindings.details[level - 1];
        return nullptr;
    }

    static bool hasField(const ReportDataSource* source, const QString& name)
    {
        return source && source->fieldNames().contains(name, Qt::CaseInsensitive);
    }

    // Totals get their accumulator; fields read by bands that may print after their row is
    // gone (headers, footers, the title and the summary) are kept from each row placed.
    void registerReference(BandKind kind, const ExpressionRef& ref)
    {
        if (ref.choice) {
            for (const ExpressionRef* inner : ref.choice->references())
                registerReference(kind, *inner);
            return;
        }
        if (ref.builtin != Builtin::None)
            return;
        const int ownLevel = std::max(0, bandDataLevel(kind));
        int level = ownLevel;
        if (!ref.qualifier.isEmpty()) {
            const auto it = m_qualifiers.constFind(ref.qualifier.toLower());
            if (it == m_qualifiers.constEnd())
                return;
            level = *it;
        } else if (ownLevel > 0 && !hasField(sourceOf(ownLevel), ref.name)) {
            level = 0;
        }
        if (ref.aggregate != Aggregate::None) {
            if (!hasField(sourceOf(level), ref.name))
                return;
            Total total;
            total.scope = isHeaderBand(kind) || isFooterBand(kind) ? (ownLevel > 0 ? Total::Scope::Detail
                                                                                    : Total::Scope::Report)
                : kind == BandKind::PageHeader || kind == BandKind::PageFooter ? Total::Scope::Page
                                                                               : Total::Scope::Report;
            total.level = level;
            total.field = ref.name;
            const bool detailScope = total.scope == Total::Scope::Detail;
            qsizetype index = 0;
            while (index < m_totals.size()
                   && !(m_totals[index].scope == total.scope && m_totals[index].level == level
                        && (!detailScope || m_totalScopeLevel[index] == ownLevel)
                        && m_totals[index].field.compare(ref.name, Qt::CaseInsensitive) == 0))
                ++index;
            if (index == m_totals.size()) {
                m_totals.append(total);
                m_totalScopeLevel.append(ownLevel);
            }
            m_totalOf.insert(&ref, int(index));
            return;
        }
        if (isDataBand(kind))
            return;
        auto keep = [this](int level, const QString& name) {
            if (!m_kept[level].contains(name, Qt::CaseInsensitive))
                m_kept[level].append(name);
        };
        keep(level, ref.name);
        if (ref.qualifier.isEmpty() && ownLevel > 0)
            keep(0, ref.name);
    }

    // The field of the data set at `level`: from the row it stands on, or from the last row
    // placed when it has run out of rows or a page footer is being filled.
    std::optional<QVariant> fieldValue(int level, const QString& name) const
    {
        const ReportDataSource* source = sourceOf(level);
        if (!source)
            return std::nullopt;
        if (m_keptValid[level] && (m_fillingPageFooter || source->eof())) {
            const QStringList& names = m_kept[level];
            for (qsizetype i = 0; i < names.size(); ++i)
                if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                    return m_keptValues[level][i];
        }
        return source->value(name);
    }

    // A row of the data set at `level` is placed: its kept fields and its totals.
    void rowPlaced(int level)
    {
        m_rowPending[level] = false;
        const ReportDataSource* source = sourceOf(level);
        if (!source)
            return;
        QList<std::optional<QVariant>>& values = m_keptValues[level];
        values.resize(m_kept[level].size());
        for (qsizetype i = 0; i < values.size(); ++i)
            values[i] = source->value(m_kept[level][i]);
        m_keptValid[level] = true;
        // Indexed: walking an empty list for writing would allocate it anew for every row.
        for (qsizetype i = 0; i < m_totals.size(); ++i)
            if (m_totals[i].level == level)
                m_totals[i].add(source->value(m_totals[i].field).value_or(QVariant()));
    }

    void resetTotals(Total::Scope scope, int scopeLevel = 0)
    {
        for (qsizetype i = 0; i < m_totals.size(); ++i)
            if (m_totals[i].scope == scope && (scope != Total::Scope::Detail || m_totalScopeLevel[i] == scopeLevel))
                m_totals[i].reset();
    }

    const CompiledBand* compiled(BandKind kind) const
    {
        const CompiledBand& cb = m_bands[static_cast<int>(kind)];
        return cb.band ? &cb : nullptr;
    }

    double designHeight(BandKind kind) const
    {
        const CompiledBand* cb = compiled(kind);
        return cb ? cb->band->height : 0.0;
    }

    bool fail(const QString& reason)
    {
        if (!m_failed) {
            m_failed = true;
            m_error = reason;
        }
        return false;
    }

    // The clock is read every few calls only: in a virtual machine each reading may be a call
    // into the kernel, and a band asks for every object.
    bool overTime()
    {
        if (++m_timeAsked % 16 != 0)
            return m_failed;
        if (!m_failed && m_timer.elapsed() > m_options.maxMilliseconds)
            fail(rsreptooslow.text().arg(m_options.maxMilliseconds / 1000.0, 0, 'g', 3));
        return m_failed;
    }

    // A text lays out no more lines than can show: a fixed box at most a page's worth (it may
    // stretch with its band), a growing one what the page limit leaves room for. A long text
    // checks the time and memory limits while it is laid out.
    LineBudget lineBudget(const CompiledObject& co)
    {
        const ReportObject& o = *co.object;
        LineBudget budget;
        const double lineHeight = co.look->lineHeight;
        if (lineHeight > 0) {
            const double room = std::max(o.rect.normalized().height(), m_area.height()) - 2 * TextPadding;
            const double pageLines = std::max(1.0, std::floor((room + Eps) / lineHeight));
            const double pages = o.canGrow ? std::max(1, m_options.maxPages) : 1;
            budget.maxLines = qsizetype(std::min(pageLines * pages + 1, 1e12));
        }
        budget.keepGoing = [this](qint64 bytes) {
            m_buildingBytes += bytes;
            if (m_bytes + m_buildingBytes > m_options.maxBytes)
                fail(rsreptoolarge.text().arg(m_options.maxBytes / (1024 * 1024)));
            return !overTime();
        };
        return budget;
    }

    PieceBox buildText(const CompiledObject& co, BandKind kind)
    {
        const ReportObject& o = *co.object;
        m_currentFormat = o.displayFormat;
        PieceBox pieceBox;
        pieceBox.box = placedBox(o, co.look, kind, QPointF(m_area.left(), 0));
        if (!co.usesPages) {
            pieceBox.lines = objectLines(o, co.text.evaluate(*this, o.displayFormat, m_options.locale), lineBudget(co));
            return pieceBox;
        }
        PagesText pages;
        pages.parts = co.text.evaluateParts(*this, o.displayFormat, m_options.locale);
        for (qsizetype i = 0; i < co.text.parts().size(); ++i) {
            const std::optional<ExpressionRef>& ref = co.text.parts()[i].ref;
            if (ref && ref->builtin == Builtin::Pages) {
                pages.countParts.append(int(i));
                pages.countFormats.append(ref->format.isEmpty() ? o.displayFormat : ref->format);
            }
        }
        pages.style = &o.style;
        pages.width = o.rect.width() - 2 * TextPadding;
        pieceBox.lines = objectLines(o, pages.parts.join(QString()), lineBudget(co));
        pieceBox.pagesText = int(m_pagesTexts.size());
        m_pagesTexts.append(std::move(pages));
        return pieceBox;
    }

    Piece build(const CompiledBand& cb)
    {
        m_current = cb.band->kind;
        const Band& band = *cb.band;
        Piece piece;
        double bottom = 0;
        m_buildingBytes = 0;
        for (const CompiledObject& co : cb.objects) {
            if (overTime())
                break;
            const ReportObject& o = *co.object;
            PieceBox pieceBox;
            if (o.type == ObjectType::Text) {
                pieceBox = buildText(co, band.kind);
                PlacedBox& box = pieceBox.box;
                const double needed = double(pieceBox.lines.size()) * box.look->lineHeight + 2 * TextPadding;
                if (o.canGrow && needed > box.rect.height())
                    box.rect.setHeight(needed);
            } else {
                pieceBox.box = placedBox(o, co.look, band.kind, QPointF(m_area.left(), 0));
                if (co.imageRef) {
                    if (const auto v = resolve(*co.imageRef); v && !v->toByteArray().isEmpty()) {
                        pieceBox.box.ownLook().imageData = v->toByteArray();
                        pieceBox.ownImage = true;
                    }
                }
            }
            bottom = std::max(bottom, extent(pieceBox.box).bottom());
            piece.boxes.append(std::move(pieceBox));
        }
        piece.height = band.height;
        if (band.canGrow && bottom > band.height + Eps) {
            piece.height = bottom;
            piece.grown = true;
            // Objects that reach the band's bottom edge stretch with it, so the
            // framed cells of a table row stay one height.
            for (qsizetype i = 0; i < piece.boxes.size(); ++i) {
                PlacedBox& box = piece.boxes[i].box;
                const QRectF designed = cb.objects[i].object->rect.normalized();
                const bool stretches = box.type == ObjectType::Text || box.type == ObjectType::Rect
                    || (box.type == ObjectType::Line && designed.width() < Eps);
                if (stretches && designed.bottom() >= band.height - Eps && box.rect.bottom() < bottom)
                    box.rect.setBottom(bottom);
            }
        }
        for (qsizetype i = 0; i < piece.boxes.size(); ++i)
            if (!cb.objects[i].object->canGrow)
                cutToBox(piece.boxes[i].box, piece.boxes[i].lines);
        if (!band.canGrow)
            clipPiece(piece, band.height);
        return piece;
    }

    Piece buildPageFooter(const CompiledBand& footer)
    {
        m_fillingPageFooter = true;
        Piece piece = build(footer);
        m_fillingPageFooter = false;
        return piece;
    }

    // Takes the piece apart: its boxes move onto the page.
    void place(Piece&& piece, BandKind kind)
    {
        if (m_failed)
            return;
        const int level = bandDataLevel(kind);
        if (isDataBand(kind) && m_rowPending[level])
            rowPlaced(level);
        const int pageIndex = int(m_out->pages.size()) - 1;
        PreparedPage& page = m_out->pages.last();
        for (PieceBox& pieceBox : piece.boxes) {
            m_bytes += estimatedBytes(pieceBox);
            if (pieceBox.pagesText >= 0)
                m_countBoxes.append({pageIndex, int(page.boxes.size()), pieceBox.pagesText});
            pieceBox.box.rect.translate(0, m_y);
            pieceBox.box.setLines(pieceBox.lines);
            page.boxes.append(std::move(pieceBox.box));
        }
        m_y += piece.height;
        if (kind != BandKind::PageHeader && kind != BandKind::PageFooter && !m_placingRepeats) {
            m_hasContent = true;
            if (kind != BandKind::ReportTitle)
                m_hasBody = true;
        }
        if (m_bytes > m_options.maxBytes)
            fail(rsreptoolarge.text().arg(m_options.maxBytes / (1024 * 1024)));
    }

    bool startPage()
    {
        if (m_out->pages.size() >= m_options.maxPages)
            return fail(rsreptoomanypages.text().arg(m_options.maxPages));
        m_out->pages.append(PreparedPage{});
        m_out->pages.last().boxes.reserve(m_boxesOnLastPage);  // pages of a list are much alike
        m_y = m_area.top();
        m_hasContent = false;
        m_hasBody = false;
        m_pageHeaderPrinted = false;
        m_footerHeight = 0;
        resetTotals(Total::Scope::Page);
        if (const CompiledBand* footer = compiled(BandKind::PageFooter))
            m_footerHeight = std::min(buildPageFooter(*footer).height, m_area.height());
        m_limit = m_area.bottom() - m_footerHeight;
        return true;
    }

    void finishPage()
    {
        if (m_out->pages.isEmpty())
            return;
        if (const CompiledBand* footer = compiled(BandKind::PageFooter)) {
            Piece piece = buildPageFooter(*footer);
            clipPiece(piece, m_footerHeight);
            m_y = m_limit;
            place(std::move(piece), BandKind::PageFooter);
        }
        QList<PlacedBox>& boxes = m_out->pages.last().boxes;
        boxes.squeeze();  // a finished page holds no spare room
        m_boxesOnLastPage = boxes.size();
    }

    // Bands of the page's top that are not split: clipped to the room when too tall.
    void placeFixed(BandKind kind)
    {
        const CompiledBand* cb = compiled(kind);
        if (!cb)
            return;
        Piece piece = build(*cb);
        if (piece.height > m_limit - m_y)
            clipPiece(piece, m_limit - m_y);
        place(std::move(piece), kind);
    }

    void printPageHeaders()
    {
        m_pageHeaderPrinted = true;
        placeFixed(BandKind::PageHeader);
        m_placingRepeats = true;
        for (BandKind kind : m_repeating)
            placeFixed(kind);
        m_placingRepeats = false;
    }

    void newPage()
    {
        finishPage();
        if (startPage())
            printPageHeaders();
    }

    // Places one band; `keepWithNext` is room that must stay free below it (a
    // header keeps its first row with it).
    void printBand(BandKind kind, double keepWithNext = 0)
    {
        const CompiledBand* cb = compiled(kind);
        if (!cb || m_failed || overTime())
            return;
        if (cb->band->startNewPage && m_hasBody)
            newPage();
        Piece piece = build(*cb);
        while (!m_failed) {
            const double room = m_limit - m_y;
            if (!m_hasContent && room <= Eps) {
                fail(rsrepnoroom.text());
                return;
            }
            const double needed = piece.height + (m_hasContent ? keepWithNext : 0);
            if (needed <= room + Eps) {
                place(std::move(piece), kind);
                return;
            }
            const bool mayMove = m_hasContent;
            if (mayMove && (!piece.grown || cb->band->keepTogether || keepWithNext > 0)) {
                newPage();
                piece = build(*cb);
                continue;
            }
            if (!splitMakesProgress(piece, room)) {
                if (mayMove) {
                    newPage();
                    piece = build(*cb);
                    continue;
                }
                // Not even one line fits on an empty page: show what fits.
                clipPiece(piece, room);
                place(std::move(piece), kind);
                return;
            }
            Split split = splitPiece(std::move(piece), room);
            place(std::move(split.head), kind);
            newPage();
            piece = std::move(split.rest);
            if (piece.boxes.isEmpty())
                return;
            if (overTime())
                return;
        }
    }

    // One row of the data set at `level`, counted when its band is placed (or at once
    // when the template has no data band for it).
    void printRow(int level, BandKind data)
    {
        ++m_line[level];
        m_rowPending[level] = true;
        printBand(data);
        if (m_rowPending[level] && !m_failed)
            rowPlaced(level);
    }

    void runDetail(int level)
    {
        ReportDataSource* source = m_bindings.details[level - 1];
        if (!source || m_failed)
            return;
        const int base = static_cast<int>(BandKind::Detail1Header) + 3 * (level - 1);
        const auto header = static_cast<BandKind>(base);
        const auto data = static_cast<BandKind>(base + 1);
        const auto footer = static_cast<BandKind>(base + 2);
        source->first();
        if (source->eof())
            return;
        m_line[level] = 0;
        resetTotals(Total::Scope::Detail, level);
        printBand(header, designHeight(data));
        const bool repeat = compiled(header) && compiled(header)->band->printOnEveryPage;
        if (repeat)
            m_repeating.append(header);
        while (!source->eof() && !m_failed) {
            printRow(level, data);
            source->next();
        }
        if (repeat)
            m_repeating.removeAll(header);
        printBand(footer);
    }

    // The master stands on its first row already.
    void runMaster()
    {
        m_line[0] = 0;
        printBand(BandKind::MasterHeader, designHeight(BandKind::MasterData));
        const CompiledBand* header = compiled(BandKind::MasterHeader);
        const bool repeat = header && header->band->printOnEveryPage;
        if (repeat)
            m_repeating.append(BandKind::MasterHeader);
        auto printMasterRow = [this] {
            printRow(0, BandKind::MasterData);
            for (int level = 1; level <= 3; ++level)
                runDetail(level);
        };
        if (ReportDataSource* master = m_bindings.master) {
            while (!master->eof() && !m_failed) {
                printMasterRow();
                master->next();
            }
        } else {
            printMasterRow();
        }
        if (repeat)
            m_repeating.removeAll(BandKind::MasterHeader);
        printBand(BandKind::MasterFooter);
    }

    // The page count into the texts that show it, laid out again in their boxes.
    void putInPageCount()
    {
        for (const auto& [pageIndex, boxIndex, textIndex] : m_countBoxes) {
            PagesText& text = m_pagesTexts[textIndex];
            for (qsizetype i = 0; i < text.countParts.size(); ++i)
                text.parts[text.countParts[i]] =
                    formatValue(QVariant(m_out->pageCount()), text.countFormats[i], m_options.locale);
            PlacedBox& box = m_out->pages[pageIndex].boxes[boxIndex];
            LineBudget budget;
            if (const double lineHeight = box.look->lineHeight; lineHeight > 0)
                budget.maxLines = qsizetype((extent(box).height() - 2 * TextPadding + Eps) / lineHeight) + 2;
            QStringList lines = layoutLines(text.parts.join(QString()), *text.style, text.width, budget);
            cutToBox(box, lines);
            box.setLines(lines);
        }
    }

    struct CountBox {
        int page;
        int box;
        int text;
    };

    const ReportTemplate& m_report;
    const ReportBindings& m_bindings;
    const ReportVariables& m_variables;
    const PrepareOptions& m_options;
    std::array<CompiledBand, BandKindCount> m_bands{};
    QHash<QString, int> m_qualifiers;

    QList<Total> m_totals;
    QList<int> m_totalScopeLevel;  // the detail level whose run a detail total spans
    QHash<const ExpressionRef*, int> m_totalOf;
    mutable QHash<const ExpressionRef*, std::optional<QVariant>> m_variableOf;
    std::array<QStringList, 4> m_kept;  // fields kept from the last row placed, per level
    std::array<QList<std::optional<QVariant>>, 4> m_keptValues;
    std::array<bool, 4> m_keptValid{};
    std::array<bool, 4> m_rowPending{};
    bool m_fillingPageFooter = false;

    QList<PagesText> m_pagesTexts;
    QList<CountBox> m_countBoxes;

    PreparedReport* m_out = nullptr;
    QRectF m_area;
    double m_y = 0;
    double m_limit = 0;
    double m_footerHeight = 0;
    bool m_hasContent = false;   // a band besides the page header is on the page
    bool m_hasBody = false;      // ... and besides the report title
    bool m_pageHeaderPrinted = false;
    bool m_placingRepeats = false;
    bool m_failed = false;
    QString m_error;
    qint64 m_bytes = 0;
    qint64 m_buildingBytes = 0;
    qsizetype m_boxesOnLastPage = 0;  // lines of the band being filled, not yet placed
    QElapsedTimer m_timer;
    unsigned m_timeAsked = 0;
    QList<BandKind> m_repeating;
    BandKind m_current = BandKind::ReportTitle;
    QString m_currentFormat;  // the display format of the text being filled
    std::array<int, 4> m_line{};
};

}  // namespace

bool prepareReport(const ReportTemplate& report, const ReportBindings& bindings, const ReportVariables& variables,
                   const PrepareOptions& options, PreparedReport& out, QString* error)
{
    PreparedReport result;
    QString reason;
    bool ok = false;
    // The master's cursor is back where it stood, whatever happens on the way.
    if (bindings.master)
        bindings.master->savePosition();
    try {
        Layouter layouter(report, bindings, variables, options);
        ok = layouter.run(result);
        reason = layouter.error();
    } catch (const std::bad_alloc&) {
        result = PreparedReport{};
        reason = rsrepoutofmemory.text();
        ok = false;
    }
    if (bindings.master)
        bindings.master->restorePosition();
    if (error)
        *error = ok ? QString() : reason;
    if (!ok) {
        out = PreparedReport{};
        return false;
    }
    out = std::move(result);
    return true;
}

}  // namespace platform::report
