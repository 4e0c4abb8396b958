/*
 * Keeps text and icons readable on the current palette. luma, a weighted RGB average, decides
 * darkness and whether a pixel stands apart, and readableOn also requires a minimum contrastRatio.
 * setTextColor attaches a TextColorKeeper child that applies the readable colour again on each
 * palette change. legibleIcon wraps an icon in an engine that turns over the lightness of pictures
 * that would vanish on the window colour and caches the results.
 */
#include "platform/ui/Legibility.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace platform {

namespace {

// Lightnesses this far apart read as different; a picture of which a quarter stands apart reads.
constexpr int distinctLuma = 64;
// A pixel stands apart when its luma is at least 64 of 255 from the background's; a quarter of the
// visible pixels standing apart leaves a picture as it is.
constexpr double legibleShare = 0.25;

int lumaOf(QRgb rgb)
{
    // The weights sum to 1000, so white gives 255 and black 0; pure red gives 299*255/1000 = 76
    // after integer division.
    return (299 * qRed(rgb) + 587 * qGreen(rgb) + 114 * qBlue(rgb)) / 1000;
}

QImage turnedOver(const QImage& picture);

// A picture that stands apart too little turns over where that makes it stand apart more.
bool turnsOver(const QImage& picture, const QColor& background)
{
    const double share = distinctShare(picture, background);
    // Both must hold: too little stands apart, and the turned picture does better. A picture that
    // is poor both ways stays as it is; a share of 0.1 that becomes 0.6 turns.
    return share < legibleShare && distinctShare(turnedOver(picture), background) > share;
}

QImage turnedOver(const QImage& picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Fully transparent pixels stay untouched; the others have their HSL lightness
            // mirrored (0.2 becomes 0.8).
            if (qAlpha(line[x]) == 0)
                continue;
            const QColor c = QColor::fromRgba(line[x]);
            float h = 0, s = 0, l = 0, a = 0;
            c.getHslF(&h, &s, &l, &a);
            line[x] = QColor::fromHslF(h, s, 1.0f - l, a).rgba();
        }
    }
    return out;
}

class LegibleIconEngine : public QIconEngine {
public:
    explicit LegibleIconEngine(QIcon icon) : m_icon(std::move(icon)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The device's pixel ratio lets a high-DPI screen get a sharp pixmap; with no device 1 is
        // used.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QPixmap shown = legible(rect.size(), ratio, mode, state);
        // The pixmap can be smaller than rect when the icon has no picture that large, so it is
        // centred at its device-independent size.
        QRect target(QPoint(), shown.deviceIndependentSize().toSize());
        target.moveCenter(rect.center());
        painter->drawPixmap(target, shown);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return legible(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (scale <= 1.0)
            return pixmap(size, mode, state);
        return legible(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.availableSizes(mode, state);
    }
    QString iconName() override { return m_icon.name(); }
    bool isNull() override { return m_icon.isNull(); }
    QString key() const override { return QStringLiteral("LegibleIconEngine"); }
    QIconEngine* clone() const override { return new LegibleIconEngine(m_icon); }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        m_icon.addPixmap(pixmap, mode, state);
        // New source pictures can change what m_icon.pixmap returns, so every cached result is
        // dropped.
        m_made.clear();
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        m_icon.addFile(fileName, size, mode, state);
        m_made.clear();
    }

private:
    // The picture of that mode, turned over where the normal one of its size would be.
    QPixmap legible(const QSize& size, qreal scale, QIcon::Mode mode, QIcon::State state)
    {
        const QPixmap picture = m_icon.pixmap(size, scale, mode, state);
        if (picture.isNull())
            return picture;
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        // The key joins the source pixmap's cacheKey with the window colour, so a new picture or a
        // palette change makes a new entry.
        const QString key = QStringLiteral("%1/%2").arg(picture.cacheKey()).arg(window.rgba());
        auto it = m_made.constFind(key);
        if (it != m_made.cend())
            return *it;
        // Past 64 entries the whole cache is emptied, which bounds its size.
        if (m_made.size() > 64)
            m_made.clear();
        // The decision rests on the Normal picture of the same size and scale, so the disabled or
        // selected picture turns over exactly when the normal one does.
        const QImage normal = (mode == QIcon::Normal ? picture : m_icon.pixmap(size, scale, QIcon::Normal, state)).toImage();
        QPixmap made = picture;
        if (turnsOver(normal, window)) {
            made = QPixmap::fromImage(turnedOver(picture.toImage()));
            // fromImage gives a pixel ratio of 1; copying the source's ratio keeps the same
            // logical size.
            made.setDevicePixelRatio(picture.devicePixelRatio());
        }
        return m_made.insert(key, made).value();
    }

    QIcon m_icon;
    QHash<QString, QPixmap> m_made;  // by source picture and window colour
};

}  // namespace

int luma(const QColor& colour)
{
    return lumaOf(colour.rgb());
}

bool isDarkPalette(const QPalette& palette)
{
    return luma(palette.color(QPalette::Window)) < 128;
}

QColor textOn(const QColor& background)
{
    // Luma 128 and above gets black, below it white, matching isDarkPalette's threshold.
    return luma(background) >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        // Channels are linearised from sRGB and weighted into relative luminance; the 0.05 terms
        // keep black finite, so black on white gives 1.05/0.05 = 21.
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& text, const QColor& background, double minimumContrast)
{
    const int back = luma(background);
    // Lumas at least 90 apart and the contrast at least minimumContrast; with the default 1.0 only
    // the luma test decides, since every ratio is at least 1.
    const auto reads = [&](const QColor& c) { return std::abs(luma(c) - back) >= 90 && contrastRatio(c, background) >= minimumContrast; };
    if (reads(text))
        return text;
    // Mixing goes in tenths toward white on a dark background, toward black on a light one,
    // keeping alpha; red (luma 76) on black is 76 apart, so the first mix, a tenth toward white,
    // is tried. When no mix reads, the pure target colour is returned.
    const QColor toward = back < 128 ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; step <= 10; ++step) {
        const double t = step / 10.0;
        const QColor mixed = QColor::fromRgbF(text.redF() + (toward.redF() - text.redF()) * t,
                                              text.greenF() + (toward.greenF() - text.greenF()) * t,
                                              text.blueF() + (toward.blueF() - text.blueF()) * t, text.alphaF());
        if (reads(mixed))
            return mixed;
    }
    return toward;
}

QBrush readableOn(const QBrush& text, const QColor& background)
{
    // NoBrush stays so the palette's own text brush applies; any other brush becomes a solid one
    // of its colour made readable.
    return text.style() == Qt::NoBrush ? text : QBrush(readableOn(text.color(), background));
}

namespace {

// Keeps a widget's text colour readable on its background as the palette changes.
class TextColorKeeper : public QObject {
public:
    // As a child of the widget the keeper is deleted with it, and its filter sees the widget's
    // events.
    TextColorKeeper(QWidget* widget, const QColor& colour) : QObject(widget), m_colour(colour) { widget->installEventFilter(this); }
    void setColour(const QColor& colour) { m_colour = colour; }
    void apply(QWidget* widget) const
    {
        const QPalette::ColorRole role = widget->foregroundRole();
        const QColor wanted = readableOn(m_colour, widget->palette().color(widget->backgroundRole()), 3.0);
        // setPalette sends a PaletteChange that comes back through eventFilter; finding the colour
        // already set in Active ends that round.
        if (widget->palette().color(role) == wanted && widget->palette().isBrushSet(QPalette::Active, role))
            return;
        QPalette palette = widget->palette();
        // Only the Active and Inactive groups are set; the Disabled group keeps the palette's
        // colour.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, role, wanted);
        widget->setPalette(palette);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange && watched == parent())
            apply(static_cast<QWidget*>(watched));
        return false;
    }

private:
    QColor m_colour;
};

}  // namespace

void setTextColor(QWidget* widget, const QColor& colour)
{
    TextColorKeeper* keeper = nullptr;
    // An existing keeper is reused, so repeated calls change its colour instead of stacking
    // keepers.
    for (QObject* child : widget->children())
        if (auto* k = dynamic_cast<TextColorKeeper*>(child))
            keeper = k;
    if (!colour.isValid()) {
        delete keeper;
        // An invalid colour deletes the keeper, so palette changes no longer recolour, and sets a
        // default-constructed palette.
        widget->setPalette(QPalette());
        return;
    }
    if (keeper)
        keeper->setColour(colour);
    else
        keeper = new TextColorKeeper(widget, colour);
    keeper->apply(widget);
}

void showAsWarning(QWidget* widget)
{
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
    // Red goes through setTextColor, so it is made readable and kept across palette changes.
    setTextColor(widget, QColor(Qt::red));
}

double distinctShare(const QImage& picture, const QColor& background)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int back = luma(background);
    int visible = 0;
    int distinct = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Pixels less than half opaque count neither as visible nor as distinct.
            if (qAlpha(line[x]) < 128)
                continue;
            ++visible;
            if (std::abs(lumaOf(line[x]) - back) >= distinctLuma)
                ++distinct;
        }
    }
    // No visible pixels gives 1.0, so an empty or transparent picture never turns over.
    return visible == 0 ? 1.0 : double(distinct) / visible;
}

QImage legibleOn(const QImage& picture, const QColor& background)
{
    return turnsOver(picture, background) ? turnedOver(picture) : picture;
}

QIcon legibleIcon(const QIcon& icon)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new LegibleIconEngine(icon));
}

} // namespace platform
