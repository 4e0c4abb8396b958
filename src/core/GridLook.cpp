#include "core/GridLook.h"

#include "core/karvex_mainsys.h"

#include "platform/ui/ColorText.h"

#include <QPainter>

namespace {

QColor configured(const QString& text)
{
    return platform::parseColorText(text).value_or(QColor());
}

}  // namespace

platform::GridColors ConfiguredGridColors()
{
    return {configured(AppConfig.RowColor1), configured(AppConfig.RowColor2), configured(AppConfig.SelectionColor)};
}

RiskColors RiskGroupColors(int risiko)
{
    switch (risiko) {
    case 1: return {QColor(0x00, 0x80, 0x00), Qt::white};
    case 2: return {QColor(0xFC, 0xB3, 0x07), Qt::black};
    case 3: return {QColor(0xFF, 0x00, 0x00), Qt::white};
    default: return {QColor(), Qt::black};
    }
}

QPixmap RiskPicture(int risiko, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(RiskGroupColors(risiko).background);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return picture;
}
