#pragma once

#include <QLayout>
#include <QList>

namespace platform {

// Lays its items out left to right at their preferred sizes and starts a new line where the next
// one does not fit, so nothing is squeezed: a tool bar in it keeps every button in view instead of
// folding the last ones behind its extension arrow. Items of a line are centred on its height.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // Puts the widget at `index` of the items (at the end when out of range).
    void insertWidget(int index, QWidget* widget);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;  // the widest item
    QSize sizeHint() const override;     // every item on one line
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); the height they take.
    int arrange(const QRect& rect, bool apply) const;
    int gap(Qt::Orientation orientation) const;

    QList<QLayoutItem*> m_items;
};

} // namespace platform
