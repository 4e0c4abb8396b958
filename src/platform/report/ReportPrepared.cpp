/*
 * Builds prepared pages from template objects and saves and loads them as versioned XML. A BoxLook
 * holds an object's fonts, colours, frame and image, shared by its many placed boxes through
 * shared_ptr. A box's own look is copied only when ownLook is called. PlacedBox keeps its laid-out
 * lines as one newline-joined string. Reading runs root, page and box elements through
 * QXmlStreamReader with caps on pages, boxes per page and lines per box. Any reader error makes
 * the whole load fail.
 */
#include "ReportPrepared.h"

#include "ReportStrings.h"
#include "ReportText.h"
#include "ReportXml.h"


namespace platform::report {

std::shared_ptr<const BoxLook> boxLookOf(const ReportObject& o)
{
    auto look = std::make_shared<BoxLook>();
    look->objectName = o.name;
    look->style = o.style;
    // lineHeight is computed only for text objects; all other looks keep 0.
    if (o.type == ObjectType::Text)
        look->lineHeight = lineHeightMm(o.style);
    look->frameSides = o.frameSides;
    look->frameWidth = o.frameWidth;
    look->frameColor = o.frameColor;
    look->fillColor = o.fillColor;
    look->imageData = o.imageData;
    look->keepAspect = o.keepAspect;
    return look;
}

const std::shared_ptr<const BoxLook>& defaultBoxLook()
{
    // One shared instance is used as the look of every PlacedBox made without one.
    static const std::shared_ptr<const BoxLook> look = std::make_shared<const BoxLook>();
    return look;
}

BoxLook& PlacedBox::ownLook()
{
    // Copy on write: the look is copied whenever anything else also holds it. The default look is
    // always held by its static too, so a box on the default look always gets a copy.
    if (look.use_count() != 1)
        look = std::make_shared<BoxLook>(*look);
    return const_cast<BoxLook&>(*look);  // made here or held by this box alone
}

QStringList PlacedBox::lines() const
{
    // Zero lines give an empty list, while one line returns m_text without splitting it.
    if (m_lineCount == 0)
        return {};
    if (m_lineCount == 1)
        return {m_text};
    return m_text.split(u'\n');
}

void PlacedBox::setLines(const QStringList& lines)
{
    m_lineCount = int(lines.size());
    // An empty list gives zero lines, which is different from a list holding one empty string.
    // That gives one line with empty text.
    m_text = m_lineCount == 1 ? lines.front() : lines.join(u'\n');
}

PlacedBox placedBox(const ReportObject& o, std::shared_ptr<const BoxLook> look, BandKind band, QPointF origin)
{
    PlacedBox box;
    box.type = o.type;
    box.band = band;
    box.rect = o.rect.translated(origin);
    box.look = std::move(look);
    return box;
}

QStringList objectLines(const ReportObject& o, const QString& text, const LineBudget& budget)
{
    // Lines are laid out to the object's width less TextPadding on both sides.
    return layoutLines(text, o.style, o.rect.width() - 2 * TextPadding, budget);
}

QStringList PreparedPage::texts(BandKind band) const
{
    QStringList out;
    for (const PlacedBox& box : boxes)
        if (box.type == ObjectType::Text && box.band == band)
            out.append(box.text());
    return out;
}

QStringList PreparedPage::texts() const
{
    QStringList out;
    for (const PlacedBox& box : boxes)
        if (box.type == ObjectType::Text)
            out.append(box.text());
    return out;
}

namespace {

const QString RootElement = QStringLiteral("karvex-prepared-report");
constexpr int PreparedVersion = 1;
// The caps on pages, boxes and lines apply to reading only.
constexpr int MaxPreparedPages = 100000;
constexpr int MaxBoxesPerPage = 100000;
constexpr int MaxLinesPerBox = 100000;

void writeBox(QXmlStreamWriter& w, const PlacedBox& box)
{
    const BoxLook& b = *box.look;
    w.writeStartElement(QStringLiteral("box"));
    w.writeAttribute(QStringLiteral("type"), objectTypeKey(box.type));
    w.writeAttribute(QStringLiteral("band"), bandKindKey(box.band));
    if (!b.objectName.isEmpty())
        w.writeAttribute(QStringLiteral("name"), b.objectName);
    xml::writeRect(w, box.rect);
    xml::writeFrame(w, b.frameSides, b.frameWidth, b.frameColor, b.fillColor);
    if (box.type == ObjectType::Text) {
        xml::writeTextStyle(w, b.style);
        w.writeAttribute(QStringLiteral("line-height"), xml::number(b.lineHeight));
        // Each line is written as its own l element, so the line breaks joining them never appear
        // in the XML.
        box.forEachLine([&w](const QString& line) { w.writeTextElement(QStringLiteral("l"), line); });
    } else if (box.type == ObjectType::Picture) {
        w.writeAttribute(QStringLiteral("keep-aspect"), b.keepAspect ? QStringLiteral("1") : QStringLiteral("0"));
        // Picture bytes are stored base64-encoded as the box element's text.
        w.writeCharacters(QString::fromLatin1(b.imageData.toBase64()));
    }
    w.writeEndElement();
}

bool readBox(QXmlStreamReader& r, PlacedBox& box)
{
    // The look is made the box's own before any field is read, since the new box starts on the
    // shared default look.
    BoxLook& b = box.ownLook();
    xml::Attributes a(r);
    const auto type = objectTypeFromKey(a.text("type"));
    const auto band = bandKindFromKey(a.text("band"));
    if (!type || !band) {
        // The attribute named is type when type is unreadable, and band otherwise.
        a.badValue(type ? "band" : "type");
        return false;
    }
    box.type = *type;
    box.band = *band;
    b.objectName = a.text("name").left(100);
    box.rect = a.rect(MaxPageLength);
    xml::readFrame(a, b);
    if (box.type == ObjectType::Text) {
        b.style = a.textStyle();
        // Default 0, limited to the range 0 to MaxPageLength.
        b.lineHeight = a.number("line-height", 0, 0, MaxPageLength);
        QStringList lines;
        while (!r.hasError() && r.readNextStartElement()) {
            // Any child element other than l, or one more l after MaxLinesPerBox, raises an error.
            if (r.name() != u"l" || lines.size() >= MaxLinesPerBox) {
                r.raiseError(rsrepunknownelement.text().arg(r.name().toString().left(40)));
                return false;
            }
            // A line holds no line break: one in a file starts a line of its own.
            lines.append(r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).split(u'\n'));
        }
        box.setLines(lines);
        return !r.hasError();
    }
    b.keepAspect = a.flag("keep-aspect", true);
    // Non-text boxes read the element's text as well. Only pictures use it; for rects and lines it
    // is read and dropped.
    const QString content = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (r.hasError())
        return false;
    if (box.type == ObjectType::Picture) {
        // Whitespace around the base64 text is trimmed. Any decoding error rejects the box instead
        // of keeping partial image data.
        auto decoded = QByteArray::fromBase64Encoding(content.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            r.raiseError(rsrepbadimage.text());
            return false;
        }
        b.imageData = *decoded;
    }
    return true;
}

bool readReport(QXmlStreamReader& r, PreparedReport& report)
{
    if (!xml::readRoot(r, RootElement, rsrepnotprepared, PreparedVersion))
        return false;
    xml::Attributes a(r);
    // A missing width or height falls back to A4 (210x297 mm), and both are limited to the range 1
    // to MaxPageLength.
    const double width = a.number("width", 210, 1, MaxPageLength);
    const double height = a.number("height", 297, 1, MaxPageLength);
    report.pageSize = QSizeF(width, height);
    report.title = a.text("title").left(1000);
    while (!r.hasError() && r.readNextStartElement()) {
        if (r.name() != u"page" || report.pages.size() >= MaxPreparedPages) {
            r.raiseError(rsrepunknownelement.text().arg(r.name().toString().left(40)));
            break;
        }
        // A page is added as soon as its element opens, so an empty page element still yields an
        // empty page.
        PreparedPage& page = report.pages.emplace_back();
        while (!r.hasError() && r.readNextStartElement()) {
            if (r.name() != u"box" || page.boxes.size() >= MaxBoxesPerPage) {
                r.raiseError(rsrepunknownelement.text().arg(r.name().toString().left(40)));
                break;
            }
            PlacedBox box;
            // A box that fails to read is not appended; the loop ends once the reader holds an
            // error.
            if (readBox(r, box))
                page.boxes.append(std::move(box));
        }
    }
    return !r.hasError();
}

}  // namespace

QByteArray preparedReportToXml(const PreparedReport& report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(RootElement);
    // The version is written so that readRoot can compare it with PreparedVersion when the file is
    // loaded.
    w.writeAttribute(QStringLiteral("version"), QString::number(PreparedVersion));
    w.writeAttribute(QStringLiteral("width"), xml::number(report.pageSize.width()));
    w.writeAttribute(QStringLiteral("height"), xml::number(report.pageSize.height()));
    w.writeAttribute(QStringLiteral("title"), report.title);
    for (const PreparedPage& page : report.pages) {
        w.writeStartElement(QStringLiteral("page"));
        for (const PlacedBox& box : page.boxes)
            writeBox(w, box);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool preparedReportFromXml(PreparedReport& report, const QByteArray& xml, const QString& source, QString* error)
{
    // readReport parses the document, and broken input is reported with rsreppreparedbroken and
    // the source name.
    return xml::parseDocument(report, xml, source, rsreppreparedbroken, error, readReport);
}

bool savePreparedReport(const PreparedReport& report, const QString& path, QString* error)
{
    return xml::writeFile(path, preparedReportToXml(report), error);
}

bool loadPreparedReport(PreparedReport& report, const QString& path, QString* error)
{
    const std::optional<QByteArray> bytes =
        xml::readFile(path, MaxPreparedFileBytes, rsreppreparedbroken, error);
    // A file that cannot be read, or is over MaxPreparedFileBytes, is never parsed.
    return bytes && preparedReportFromXml(report, *bytes, path, error);
}

}  // namespace platform::report
