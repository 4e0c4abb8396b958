#include "ReportLayout.h"

#include "ReportExpression.h"
#include "ReportText.h"

#include <algorithm>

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

struct CompiledObject {
    const ReportObject* object = nullptr;
    TextExpression text;
    std::optional<ExpressionRef> imageRef;
};

struct CompiledBand {
    const Band* band = nullptr;
    QList<CompiledObject> objects;
};

// A band filled with one row's values; box rects are relative to the band's top.
struct Piece {
    double height = 0;
    bool grown = false;  // taller than designed, so it may be split over pages
    QList<PlacedBox> boxes;
};

struct Split {
    Piece head;
    Piece rest;
    bool progress = false;  // something of substance stays on the current page
};

QRectF extent(const PlacedBox& box)
{
    return box.rect.normalized();
}

Split splitPiece(const Piece& piece, double cut)
{
    Split s;
    s.rest.grown = true;
    double restBottom = std::max(0.0, piece.height - cut);
    for (const PlacedBox& box : piece.boxes) {
        const QRectF r = extent(box);
        if (r.bottom() <= cut + Eps) {
            s.head.boxes.append(box);
            s.progress = true;
            continue;
        }
        PlacedBox moved = box;
        if (r.top() >= cut - Eps) {
            moved.rect.translate(0, -cut);
        } else if (box.type == ObjectType::Text) {
            const qsizetype n = box.lines.size();
            const qsizetype fit = box.lineHeight > 0
                ? std::min<qsizetype>(n, qsizetype((cut - r.top() - TextPadding + Eps) / box.lineHeight))
                : n;
            if (fit >= 1) {
                PlacedBox head = box;
                head.rect.setBottom(cut);
                head.lines = box.lines.mid(0, fit);
                head.style.vAlign = VAlign::Top;
                s.head.boxes.append(head);
                s.progress = true;
                if (fit == n)
                    continue;
                moved.lines = box.lines.mid(fit);
                moved.style.vAlign = VAlign::Top;
                const double needed = double(n - fit) * box.lineHeight + 2 * TextPadding;
                moved.rect = QRectF(r.left(), 0, r.width(), std::max(needed, r.bottom() - cut));
            } else {
                moved.rect.moveTop(0);
            }
        } else if (box.type == ObjectType::Rect || (box.type == ObjectType::Line && r.width() < Eps)) {
            // Frames and vertical rules continue on the next page.
            PlacedBox head = box;
            head.rect = QRectF(r.left(), r.top(), r.width(), cut - r.top());
            s.head.boxes.append(head);
            moved.rect = QRectF(r.left(), 0, r.width(), r.bottom() - cut);
        } else {
            moved.rect.translate(0, -r.top());
        }
        s.rest.boxes.append(moved);
        restBottom = std::max(restBottom, extent(moved).bottom());
    }
    s.head.height = cut;
    s.rest.height = restBottom;
    return s;
}

void clipPiece(Piece& piece, double height)
{
    height = std::max(0.0, height);
    piece.boxes.removeIf([height](const PlacedBox& b) { return extent(b).top() >= height - Eps; });
    for (PlacedBox& b : piece.boxes) {
        if (extent(b).bottom() <= height)
            continue;
        if (b.type == ObjectType::Line)
            b.rect.setBottom(std::clamp(b.rect.bottom(), 0.0, height));
        else
            b.rect.setBottom(height);
    }
    piece.height = std::min(piece.height, height);
}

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
                if (object.type == ObjectType::Text) {
                    co.text = TextExpression::parse(object.text);
                    for (const ExpressionPart& part : co.text.parts())
                        if (part.ref && part.ref->builtin == Builtin::Pages)
                            m_usesTotalPages = true;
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
    }

    bool usesTotalPages() const { return m_usesTotalPages; }

    bool run(PreparedReport& out, int totalPages)
    {
        m_out = &out;
        m_totalPages = totalPages;
        m_failed = false;
        m_repeating.clear();
        m_line.fill(0);
        out = PreparedReport{};
        out.title = m_options.title;
        out.pageSize = m_report.pageSizeMm(m_options.printerPaper);
        const QMarginsF& m = m_report.page.margins;
        m_area = QRectF(QPointF(0, 0), out.pageSize).marginsRemoved(m);
        if (m_area.width() <= 1.0 || m_area.height() <= 1.0 || m_report.bands().isEmpty())
            return false;

        if (!startPage())
            return false;
        printBand(BandKind::ReportTitle);
        if (!m_pageHeaderPrinted)
            printPageHeaders();
        runMaster();
        printBand(BandKind::ReportSummary);
        finishPage();
        return !m_failed;
    }

    std::optional<QVariant> resolve(const ExpressionRef& ref) const override
    {
        const int ownLevel = std::max(0, bandDataLevel(m_current));
        switch (ref.builtin) {
        case Builtin::Page:
            return QVariant(int(m_out->pages.size()));
        case Builtin::Pages:
            return QVariant(m_totalPages);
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
            if (it == m_qualifiers.constEnd())
                return std::nullopt;
            const ReportDataSource* source = sourceOf(*it);
            return source ? source->value(ref.name) : std::nullopt;
        }
        if (auto v = m_variables.value(ref.name))
            return v;
        if (const ReportDataSource* own = sourceOf(ownLevel))
            if (auto v = own->value(ref.name))
                return v;
        if (ownLevel > 0 && m_bindings.master)
            return m_bindings.master->value(ref.name);
        return std::nullopt;
    }

private:
    ReportDataSource* sourceOf(int level) const
    {
        if (level == 0)
            return m_bindings.master;
        if (level >= 1 && level <= 3)
            return m_bindings.details[level - 1];
        return nullptr;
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

    Piece build(const CompiledBand& cb)
    {
        m_current = cb.band->kind;
        const Band& band = *cb.band;
        Piece piece;
        double bottom = 0;
        for (const CompiledObject& co : cb.objects) {
            const ReportObject& o = *co.object;
            const QString text =
                o.type == ObjectType::Text ? co.text.evaluate(*this, o.displayFormat, m_options.locale) : QString();
            PlacedBox box = placedBox(o, band.kind, QPointF(m_area.left(), 0), text);
            if (o.type == ObjectType::Text) {
                const double needed = double(box.lines.size()) * box.lineHeight + 2 * TextPadding;
                if (o.canGrow && needed > box.rect.height())
                    box.rect.setHeight(needed);
            } else if (o.type == ObjectType::Picture && co.imageRef) {
                if (const auto v = resolve(*co.imageRef); v && !v->toByteArray().isEmpty())
                    box.imageData = v->toByteArray();
            }
            bottom = std::max(bottom, extent(box).bottom());
            piece.boxes.append(std::move(box));
        }
        piece.height = band.height;
        if (band.canGrow && bottom > band.height + Eps) {
            piece.height = bottom;
            piece.grown = true;
            // Objects that reach the band's bottom edge stretch with it, so the
            // framed cells of a table row stay one height.
            for (qsizetype i = 0; i < piece.boxes.size(); ++i) {
                PlacedBox& box = piece.boxes[i];
                const QRectF designed = cb.objects[i].object->rect.normalized();
                const bool stretches = box.type == ObjectType::Text || box.type == ObjectType::Rect
                    || (box.type == ObjectType::Line && designed.width() < Eps);
                if (stretches && designed.bottom() >= band.height - Eps && box.rect.bottom() < bottom)
                    box.rect.setBottom(bottom);
            }
        } else if (!band.canGrow) {
            clipPiece(piece, band.height);
        }
        return piece;
    }

    void place(const Piece& piece, BandKind kind)
    {
        PreparedPage& page = m_out->pages.last();
        for (PlacedBox box : piece.boxes) {
            box.rect.translate(0, m_y);
            page.boxes.append(std::move(box));
        }
        m_y += piece.height;
        if (kind != BandKind::PageHeader && kind != BandKind::PageFooter && !m_placingRepeats) {
            m_hasContent = true;
            if (kind != BandKind::ReportTitle)
                m_hasBody = true;
        }
    }

    bool startPage()
    {
        if (m_out->pages.size() >= m_options.maxPages) {
            m_failed = true;
            return false;
        }
        m_out->pages.append(PreparedPage{});
        m_y = m_area.top();
        m_hasContent = false;
        m_hasBody = false;
        m_pageHeaderPrinted = false;
        m_footerHeight = 0;
        if (const CompiledBand* footer = compiled(BandKind::PageFooter))
            m_footerHeight = std::min(build(*footer).height, m_area.height());
        m_limit = m_area.bottom() - m_footerHeight;
        return true;
    }

    void finishPage()
    {
        if (m_out->pages.isEmpty())
            return;
        if (const CompiledBand* footer = compiled(BandKind::PageFooter)) {
            Piece piece = build(*footer);
            clipPiece(piece, m_footerHeight);
            m_y = m_limit;
            place(piece, BandKind::PageFooter);
        }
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
        place(piece, kind);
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
        if (!cb || m_failed)
            return;
        if (cb->band->startNewPage && m_hasBody)
            newPage();
        Piece piece = build(*cb);
        while (!m_failed) {
            const double room = m_limit - m_y;
            if (!m_hasContent && room <= Eps) {
                // The page's own bands leave nothing for the data.
                m_failed = true;
                return;
            }
            const double needed = piece.height + (m_hasContent ? keepWithNext : 0);
            if (needed <= room + Eps) {
                place(piece, kind);
                return;
            }
            const bool mayMove = m_hasContent;
            if (mayMove && (!piece.grown || cb->band->keepTogether || keepWithNext > 0)) {
                newPage();
                piece = build(*cb);
                continue;
            }
            Split split = splitPiece(piece, room);
            if (!split.progress) {
                if (mayMove) {
                    newPage();
                    piece = build(*cb);
                    continue;
                }
                // Not even one line fits on an empty page: show what fits.
                clipPiece(piece, room);
                place(piece, kind);
                return;
            }
            place(split.head, kind);
            newPage();
            piece = std::move(split.rest);
            if (piece.boxes.isEmpty())
                return;
        }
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
        printBand(header, designHeight(data));
        const bool repeat = compiled(header) && compiled(header)->band->printOnEveryPage;
        if (repeat)
            m_repeating.append(header);
        while (!source->eof() && !m_failed) {
            ++m_line[level];
            printBand(data);
            source->next();
        }
        if (repeat)
            m_repeating.removeAll(header);
        printBand(footer);
    }

    void runMaster()
    {
        m_line[0] = 0;
        printBand(BandKind::MasterHeader, designHeight(BandKind::MasterData));
        const CompiledBand* header = compiled(BandKind::MasterHeader);
        const bool repeat = header && header->band->printOnEveryPage;
        if (repeat)
            m_repeating.append(BandKind::MasterHeader);
        auto printRow = [this] {
            ++m_line[0];
            printBand(BandKind::MasterData);
            for (int level = 1; level <= 3; ++level)
                runDetail(level);
        };
        if (ReportDataSource* master = m_bindings.master) {
            master->savePosition();
            master->first();
            while (!master->eof() && !m_failed) {
                printRow();
                master->next();
            }
            master->restorePosition();
        } else {
            printRow();
        }
        if (repeat)
            m_repeating.removeAll(BandKind::MasterHeader);
        printBand(BandKind::MasterFooter);
    }

    const ReportTemplate& m_report;
    const ReportBindings& m_bindings;
    const ReportVariables& m_variables;
    const PrepareOptions& m_options;
    std::array<CompiledBand, BandKindCount> m_bands{};
    QHash<QString, int> m_qualifiers;
    bool m_usesTotalPages = false;

    PreparedReport* m_out = nullptr;
    int m_totalPages = 0;
    QRectF m_area;
    double m_y = 0;
    double m_limit = 0;
    double m_footerHeight = 0;
    bool m_hasContent = false;   // a band besides the page header is on the page
    bool m_hasBody = false;      // ... and besides the report title
    bool m_pageHeaderPrinted = false;
    bool m_placingRepeats = false;
    bool m_failed = false;
    QList<BandKind> m_repeating;
    BandKind m_current = BandKind::ReportTitle;
    std::array<int, 4> m_line{};
};

}  // namespace

bool prepareReport(const ReportTemplate& report, const ReportBindings& bindings, const ReportVariables& variables,
                   const PrepareOptions& options, PreparedReport& out)
{
    Layouter layouter(report, bindings, variables, options);
    PreparedReport result;
    bool ok = layouter.run(result, 0);
    // [#Pages] changes the texts, which may change the breaks: place again with
    // the count until it holds (two passes unless a count's width moves a break).
    for (int pass = 0; ok && layouter.usesTotalPages() && pass < 3; ++pass) {
        const int counted = result.pageCount();
        ok = layouter.run(result, counted);
        if (result.pageCount() == counted)
            break;
    }
    if (!ok) {
        out = PreparedReport{};
        return false;
    }
    out = std::move(result);
    return true;
}

}  // namespace platform::report
