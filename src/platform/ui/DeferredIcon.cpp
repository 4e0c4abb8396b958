#include "platform/ui/DeferredIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <optional>

namespace platform {

namespace {

// What every copy of one deferred icon shares: the maker, and the icon once made.
struct DeferredPictures {
    std::function<QIcon()> make;
    std::optional<QIcon> made;

    const QIcon& icon()
    {
        if (!made) {
            made = make ? make() : QIcon();
            make = nullptr;
        }
        return *made;
    }
};

class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::shared_ptr<DeferredPictures> pictures) : m_pictures(std::move(pictures)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // QIcon::paint has aligned the rectangle to the actual size already: centring again keeps it.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // QIcon::actualSize passes device pixels; the made icon scales again by the same ratio.
        const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
        if (ratio <= 1.0)
            return icon().actualSize(size, mode, state);
        return icon().actualSize(size / ratio, mode, state) * ratio;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (scale <= 1.0)
            return pixmap(size, mode, state);
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Asked by every tool button's size hint, also on hidden pages: answered without making.
    bool isNull() override { return m_pictures->made && m_pictures->made->isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override
    {
        // A clone is about to be changed (QIcon::addPixmap on a shared icon): it starts from the
        // made pictures and no longer shares them.
        auto own = std::make_shared<DeferredPictures>();
        own->made = m_pictures->icon();
        return new DeferredIconEngine(std::move(own));
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        mutableIcon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        mutableIcon().addFile(fileName, size, mode, state);
    }

private:
    const QIcon& icon() { return m_pictures->icon(); }
    QIcon& mutableIcon()
    {
        m_pictures->icon();
        return *m_pictures->made;
    }

    std::shared_ptr<DeferredPictures> m_pictures;
};

}  // namespace

QIcon deferredIcon(std::function<QIcon()> make)
{
    auto pictures = std::make_shared<DeferredPictures>();
    pictures->make = std::move(make);
    return QIcon(new DeferredIconEngine(std::move(pictures)));
}

} // namespace platform
