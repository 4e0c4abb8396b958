/*
 * Reads the configured grid colours from the settings, paints list entries alternately in them
 * with an optional note column, and gives the risk groups' colours and round pictures. The list
 * delegate asks for the configured colours at every paint, so changed settings show at the next
 * repaint.
 */
#include "core/GridLook.h"

#include "core/karvex_mainsys.h"

#include "platform/ui/ColorText.h"
#include "platform/ui/Legibility.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// A colour text that cannot be read gives an invalid QColor.
QColor configured(const QString& text)
{
    return platform::parseColorText(text).value_or(QColor());
}

class RowColorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const platform::GridColors colors = platform::DBGrid::shownColors(ConfiguredGridColors(), o.palette);
        const bool selected = o.state & QStyle::State_Selected;
        // Colours each entry by parity: entry 0 takes row1, entry 1 takes row2 and entry 2 takes
        // row1 again. The text colour follows from the background.
        const QColor back = selected ? colors.selection : (index.row() % 2 == 0 ? colors.row1 : colors.row2);
        const QColor text = platform::textOn(back);
        painter->fillRect(o.rect, back);
        painter->setPen(text);
        const QRect textRect = o.rect.adjusted(Margin, 0, -Margin, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, o.text);
        const QString note = index.data(ListRowNoteRole).toString();
        if (note.isEmpty())
            return;
        QColor faint = text;
        faint.setAlphaF(0.7);
        painter->setPen(faint);
        // The note column starts after the widest entry text plus two margins, e.g. a widest text
        // of 80 px gives 86 px. Each paint measures every entry of the model, and the elided width
        // never goes below 0.
        const int column = widestText(index.model(), o.fontMetrics) + 2 * Margin;
        painter->drawText(textRect.adjusted(column, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          o.fontMetrics.elidedText(note, Qt::ElideRight, std::max(0, textRect.width() - column)));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString note = index.data(ListRowNoteRole).toString();
        if (!note.isEmpty())
            size.setWidth(widestText(index.model(), option.fontMetrics) + 4 * Margin + option.fontMetrics.horizontalAdvance(note));
        return size;
    }

private:
    static constexpr int Margin = 3;
    static int widestText(const QAbstractItemModel* model, const QFontMetrics& metrics)
    {
        int widest = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(model->index(row, 0).data().toString()));
        return widest;
    }
};

}  // namespace

void ColorListRows(QListWidget* list)
{
    // The delegate is parented to the list, which frees it.
    list->setItemDelegate(new RowColorDelegate(list));
}

platform::GridColors ConfiguredGridColors()
{
    return {configured(AppConfig.RowColor1), configured(AppConfig.RowColor2), configured(AppConfig.SelectionColor)};
}

RiskColors RiskGroupColors(int risiko)
{
    // Groups 1 to 3 have fixed background and text colours; any other value gives two invalid
    // colours.
    switch (risiko) {
    case 1: return {QColor(0x00, 0x80, 0x00), Qt::white};
    case 2: return {QColor(0xFC, 0xB3, 0x07), Qt::black};
    case 3: return {QColor(0xFF, 0x00, 0x00), Qt::white};
    default: return {QColor(), QColor()};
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
    // The ellipse is inset by one pixel so the one-pixel outline fits inside the picture.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return picture;
}
