/*
 * Converts a ReportTemplate to and from versioned XML and reads or writes it as a file. Writing
 * emits the root with its version, then the page setup, then each band with its objects nested
 * inside. Flags are written only when true, so an absent attribute reads back as its default.
 * Reading hands TemplateReader to xml::parseDocument; the reader checks the root and version, then
 * dispatches page and band elements and limits every value through xml::Attributes ranges. The
 * first error raised on the QXmlStreamReader stops every loop.
 */
#include "ReportTemplateFile.h"

#include "ReportStrings.h"
#include "ReportXml.h"


namespace platform::report {

namespace {

const QString RootElement = QStringLiteral("karvex-report");

void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    // The element name comes from objectTypeKey; readBand maps it back with objectTypeFromKey, so
    // the two must stay inverse.
    w.writeStartElement(objectTypeKey(o.type));
    if (!o.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), o.name);
    xml::writeRect(w, o.rect);
    switch (o.type) {
    case ObjectType::Text:
        xml::writeTextStyle(w, o.style);
        if (o.canGrow)
            w.writeAttribute(QStringLiteral("can-grow"), QStringLiteral("1"));
        if (!o.displayFormat.isEmpty())
            w.writeAttribute(QStringLiteral("format"), o.displayFormat);
        xml::writeFrame(w, o.frameSides, o.frameWidth, o.frameColor, o.fillColor);
        // The text is the element's character content, and readObject refuses it above
        // MaxTextLength.
        w.writeCharacters(o.text);
        break;
    case ObjectType::Line:
        // A line has no frame, so its stroke is kept in frameWidth and frameColor, and readObject
        // reads it back into the same fields.
        w.writeAttribute(QStringLiteral("width"), xml::number(o.frameWidth));
        w.writeAttribute(QStringLiteral("color"), xml::colorText(o.frameColor));
        break;
    case ObjectType::Rect:
        xml::writeFrame(w, o.frameSides, o.frameWidth, o.frameColor, o.fillColor);
        break;
    case ObjectType::Picture:
        if (!o.imageField.isEmpty())
            w.writeAttribute(QStringLiteral("field"), o.imageField);
        // keep-aspect is always written, because the reader defaults it to true and could not
        // otherwise tell that it was turned off.
        w.writeAttribute(QStringLiteral("keep-aspect"), o.keepAspect ? QStringLiteral("1") : QStringLiteral("0"));
        xml::writeFrame(w, o.frameSides, o.frameWidth, o.frameColor, o.fillColor);
        w.writeCharacters(QString::fromLatin1(o.imageData.toBase64()));
        break;
    }
    w.writeEndElement();
}

void writeBand(QXmlStreamWriter& w, const Band& b)
{
    w.writeStartElement(QStringLiteral("band"));
    w.writeAttribute(QStringLiteral("kind"), bandKindKey(b.kind));
    // name is written even when empty; when the attribute is missing, the reader keeps the name
    // that addBand gave the band.
    w.writeAttribute(QStringLiteral("name"), b.name);
    w.writeAttribute(QStringLiteral("height"), xml::number(b.height));
    auto flag = [&](const char* name, bool on) {
        if (on)
            w.writeAttribute(QLatin1String(name), QStringLiteral("1"));
    };
    flag("can-grow", b.canGrow);
    flag("keep-together", b.keepTogether);
    flag("new-page", b.startNewPage);
    flag("every-page", b.printOnEveryPage);
    for (const ReportObject& o : b.objects)
        writeObject(w, o);
    w.writeEndElement();
}

class TemplateReader {
public:
    explicit TemplateReader(QXmlStreamReader& reader) : r(reader) {}

    bool read(ReportTemplate& out)
    {
        // readRoot refuses a wrong root element or an unsupported version before any content is
        // read.
        if (!xml::readRoot(r, RootElement, rsrepnotatemplate, ReportTemplateVersion))
            return false;
        while (!r.hasError() && r.readNextStartElement()) {
            if (r.name() == u"page")
                readPage(out.page);
            else if (r.name() == u"band")
                readBand(out);
            else
                unknown();
        }
        return !r.hasError();
    }

private:
    QXmlStreamReader& r;

    // The element name is cut to 40 characters so that a huge name cannot bloat the message.
    void unknown() { r.raiseError(rsrepunknownelement.text().arg(r.name().toString().left(40))); }

    void readPage(PageSetup& p)
    {
        xml::Attributes a(r);
        // A missing paper attribute means A4. An unknown key goes to badValue and leaves p.paper
        // as it was.
        const QString paper = a.text("paper", QStringLiteral("A4"));
        if (const auto size = paperSizeFromKey(paper))
            p.paper = *size;
        else
            a.badValue("paper");
        p.paperFromPrinter = a.flag("from-printer", false);
        // Custom sizes are read for any paper and kept within 20 to MaxPageLength mm, although the
        // writer emits them only for PaperSize::Custom.
        p.customWidth = a.number("width", p.customWidth, 20.0, MaxPageLength);
        p.customHeight = a.number("height", p.customHeight, 20.0, MaxPageLength);
        p.landscape = a.flag("landscape", false);
        const double left = a.number("left", 10, 0, 200);
        const double top = a.number("top", 10, 0, 200);
        const double right = a.number("right", 10, 0, 200);
        const double bottom = a.number("bottom", 10, 0, 200);
        p.margins = QMarginsF(left, top, right, bottom);
        // Whatever the page element contains is skipped unread, but only when no error is pending.
        if (!r.hasError())
            r.skipCurrentElement();
    }

    void readBand(ReportTemplate& out)
    {
        xml::Attributes a(r);
        const auto kind = bandKindFromKey(a.text("kind"));
        if (!kind) {
            a.badValue("kind");
            return;
        }
        // A second band of a kind already in the template is refused.
        if (out.band(*kind)) {
            a.fail(rsrepduplicateband.text().arg(bandKindKey(*kind)));
            return;
        }
        // The band joins the template before its attributes and objects are read, so an error
        // later in this band leaves it partly filled there.
        Band& b = out.addBand(*kind);
        b.name = a.text("name", b.name).left(100);
        b.height = a.number("height", b.height, 0, MaxPageLength);
        b.canGrow = a.flag("can-grow", false);
        b.keepTogether = a.flag("keep-together", false);
        b.startNewPage = a.flag("new-page", false);
        b.printOnEveryPage = a.flag("every-page", false);
        while (!r.hasError() && r.readNextStartElement()) {
            const auto type = objectTypeFromKey(r.name().toString());
            if (!type) {
                unknown();
                return;
            }
            // The check runs before each object, so a band keeps at most MaxObjectsPerBand
            // objects.
            if (b.objects.size() >= MaxObjectsPerBand) {
                r.raiseError(rsreptoomany.text());
                return;
            }
            readObject(b, *type);
        }
    }

    void readObject(Band& b, ObjectType type)
    {
        // The object is built aside and appended only after every check has passed.
        ReportObject o;
        o.type = type;
        xml::Attributes a(r);
        o.name = a.text("name").left(100);
        o.rect = a.rect(MaxPageLength);
        switch (type) {
        case ObjectType::Text:
            o.style = a.textStyle();
            o.canGrow = a.flag("can-grow", false);
            o.displayFormat = a.text("format").left(100);
            xml::readFrame(a, o);
            break;
        case ObjectType::Line:
            o.frameWidth = a.number("width", o.frameWidth, 0, MaxFrameWidth);
            o.frameColor = a.color("color", o.frameColor);
            break;
        case ObjectType::Rect:
            xml::readFrame(a, o);
            break;
        case ObjectType::Picture:
            o.imageField = a.text("field").left(200);
            o.keepAspect = a.flag("keep-aspect", true);
            xml::readFrame(a, o);
            break;
        }
        if (r.hasError())
            return;
        // A line may have a negative extent, for example when drawn upward. The !(x >= 0) form
        // also refuses a NaN width or height.
        if (!(o.rect.width() >= 0 && o.rect.height() >= 0) && type != ObjectType::Line) {
            a.badValue(o.rect.width() < 0 ? "w" : "h");
            return;
        }
        // A child element inside an object is an error; the call consumes everything up to the
        // object's end tag.
        const QString content = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (r.hasError())
            return;
        if (type == ObjectType::Text) {
            if (content.size() > MaxTextLength) {
                r.raiseError(rsreptoolong.text());
                return;
            }
            o.text = content;
        } else if (type == ObjectType::Picture) {
            // Trimming accepts whitespace around the Base64 body.
            const QByteArray encoded = content.trimmed().toLatin1();
            // Base64 needs 4 characters for every 3 bytes, with one more block for rounding. For a
            // cap of 3000 bytes the limit is 3000/3*4+4 = 4004 characters, checked before anything
            // is decoded.
            if (encoded.size() > MaxImageBytes / 3 * 4 + 4) {
                r.raiseError(rsreptoolong.text());
                return;
            }
            // With AbortOnBase64DecodingErrors, any character outside the alphabet makes the
            // result empty, and the object is refused.
            auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                r.raiseError(rsrepbadimage.text());
                return;
            }
            o.imageData = *decoded;
        } else if (!content.trimmed().isEmpty()) {
            a.fail(rsrepbadvalue.text().arg(content.trimmed().left(40), objectTypeKey(type)));
            return;
        }
        b.objects.append(o);
    }
};

}  // namespace

QByteArray reportTemplateToXml(const ReportTemplate& report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(RootElement);
    // readRoot compares this value with ReportTemplateVersion when the file is loaded.
    w.writeAttribute(QStringLiteral("version"), QString::number(ReportTemplateVersion));
    const PageSetup& p = report.page;
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("paper"), paperSizeKey(p.paper));
    if (p.paperFromPrinter)
        w.writeAttribute(QStringLiteral("from-printer"), QStringLiteral("1"));
    if (p.paper == PaperSize::Custom) {
        w.writeAttribute(QStringLiteral("width"), xml::number(p.customWidth));
        w.writeAttribute(QStringLiteral("height"), xml::number(p.customHeight));
    }
    if (p.landscape)
        w.writeAttribute(QStringLiteral("landscape"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("left"), xml::number(p.margins.left()));
    w.writeAttribute(QStringLiteral("top"), xml::number(p.margins.top()));
    w.writeAttribute(QStringLiteral("right"), xml::number(p.margins.right()));
    w.writeAttribute(QStringLiteral("bottom"), xml::number(p.margins.bottom()));
    w.writeEndElement();
    // Bands are written in the template's order and read back through addBand in file order.
    for (const Band& b : report.bands())
        writeBand(w, b);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool reportTemplateFromXml(ReportTemplate& report, const QByteArray& xml, const QString& source, QString* error)
{
    // parseDocument builds the reader and turns an error into rsreptemplatebroken, naming the
    // source, line, column and message.
    return xml::parseDocument(report, xml, source, rsreptemplatebroken, error,
                              [](QXmlStreamReader& r, ReportTemplate& t) { return TemplateReader(r).read(t); });
}

bool saveReportTemplate(const ReportTemplate& report, const QString& path, QString* error)
{
    return xml::writeFile(path, reportTemplateToXml(report), error);
}

bool loadReportTemplate(ReportTemplate& report, const QString& path, QString* error)
{
    // readFile refuses files larger than MaxTemplateFileBytes and fills error itself. Because of
    // &&, parsing starts only after a successful read.
    const std::optional<QByteArray> bytes = xml::readFile(path, MaxTemplateFileBytes, rsreptemplatebroken, error);
    return bytes && reportTemplateFromXml(report, *bytes, path, error);
}

}  // namespace platform::report
