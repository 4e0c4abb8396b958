#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The report template: page set-up, bands and the objects on them.
// Every length is in millimetres, font sizes in points. Object positions are
// relative to their band: x from the left margin, y from the band's top.
namespace platform::report {

// One byte each, so the boxes of a prepared report stay small.
enum class BandKind : quint8 {
    ReportTitle,
    PageHeader,
    MasterHeader,
    MasterData,
    MasterFooter,
    Detail1Header,
    Detail1Data,
    Detail1Footer,
    Detail2Header,
    Detail2Data,
    Detail2Footer,
    Detail3Header,
    Detail3Data,
    Detail3Footer,
    PageFooter,
    ReportSummary,
};
inline constexpr int BandKindCount = 16;

// Name used in template files and as the default band name ("masterData").
QString bandKindKey(BandKind kind);
std::optional<BandKind> bandKindFromKey(const QString& key);
// 1..3 for detail bands, 0 for the master bands, -1 for the rest.
int bandDataLevel(BandKind kind);
bool isHeaderBand(BandKind kind);
bool isDataBand(BandKind kind);
bool isFooterBand(BandKind kind);
// The data band a header or footer belongs to.
BandKind dataBandOf(BandKind kind);

enum class ObjectType : quint8 { Text, Line, Rect, Picture };
QString objectTypeKey(ObjectType type);
std::optional<ObjectType> objectTypeFromKey(const QString& key);

enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextStyle {
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;

    bool operator==(const TextStyle&) const = default;
};

// One struct for every object type keeps template IO, layout and the designer's
// property panel simple; each type uses the fields that concern it.
struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;
    QRectF rect;             // a line runs from rect's top-left to its bottom-right
    // text
    QString text;            // literal text with [expressions]
    TextStyle style;
    bool canGrow = false;
    QString displayFormat;   // default format of the expressions without their own
    // frame and fill (text, rect); a line uses frameWidth and frameColor
    int frameSides = 0;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;
    QColor fillColor;        // invalid: no fill
    // picture
    QByteArray imageData;    // PNG or JPEG stored in the template
    QString imageField;      // "Field" or "Band.Field" of a blob; wins over imageData
    bool keepAspect = true;
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;            // used by [Band.Field]
    double height = 10.0;
    bool canGrow = false;
    bool keepTogether = false;
    bool startNewPage = false;
    bool printOnEveryPage = false;  // headers: repeat on each page the data runs on
    QList<ReportObject> objects;
};

enum class PaperSize { A4, A3, A5, Letter, Legal, Custom };
QString paperSizeKey(PaperSize size);
std::optional<PaperSize> paperSizeFromKey(const QString& key);

struct PageSetup {
    PaperSize paper = PaperSize::A4;
    bool paperFromPrinter = false;  // take the printer's paper, A4 when there is none
    double customWidth = 210.0;     // portrait width and height of PaperSize::Custom
    double customHeight = 297.0;
    bool landscape = false;
    QMarginsF margins{10.0, 10.0, 10.0, 10.0};
};

// Limits the template file and the designer enforce, so no value can make
// layout or painting run away.
inline constexpr double MaxPageLength = 2000.0;   // mm
inline constexpr double MaxFontSize = 400.0;      // pt
inline constexpr double MaxFrameWidth = 20.0;     // mm
inline constexpr int MaxObjectsPerBand = 2000;
inline constexpr int MaxTextLength = 100000;
inline constexpr int MaxImageBytes = 32 * 1024 * 1024;

class ReportTemplate {
public:
    PageSetup page;

    const QList<Band>& bands() const { return m_bands; }
    // Bands are kept in print order with at most one band per kind.
    Band* band(BandKind kind);
    const Band* band(BandKind kind) const;
    Band& addBand(BandKind kind);  // returns the existing band when there is one
    bool removeBand(BandKind kind);
    void clear() { m_bands.clear(); page = PageSetup{}; }

    // Portrait paper size in mm for the fixed sizes and Custom.
    static QSizeF paperSizeMm(PaperSize size);
    // Page size in mm with orientation applied; `printerPaper` is used when
    // paperFromPrinter is set and it is valid.
    QSizeF pageSizeMm(QSizeF printerPaper = {}) const;

    // Unique object name of the form "Text3" over all bands.
    QString newObjectName(ObjectType type) const;

    // A copy that shares no list with this template, so references into this one (an editor's)
    // keep writing here only.
    ReportTemplate detachedCopy() const;

private:
    QList<Band> m_bands;
};

}  // namespace platform::report
