#pragma once

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QWidget>

#include <cmath>
#include <functional>

namespace testsupport {

// The room a label's text has, and the width of the text as the label draws it: a key's letter
// is drawn underlined, apart from its neighbours, without the kerning a plain measure counts.
inline QRect labelTextRoom(const QLabel& label)
{
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const int indent = label.indent() < 0 && label.frameWidth() > 0 ? label.fontMetrics().horizontalAdvance(u'x') / 2 : std::max(0, label.indent());
    if (label.alignment() & Qt::AlignLeft)
        room.setLeft(room.left() + indent);
    else if (label.alignment() & Qt::AlignRight)
        room.setRight(room.right() - indent);
    return room;
}

inline qreal labelTextWidth(const QLabel& label)
{
    const QFontMetricsF metrics(label.font());
    qreal widest = 0;
    for (const QString& line : label.text().split(u'\n')) {
        // With a buddy "&x" marks the key x, drawn as a piece of its own, and "&&" is a literal '&'.
        QStringList pieces{QString()};
        for (int i = 0; i < line.size(); ++i) {
            if (label.buddy() && line[i] == u'&' && i + 1 < line.size()) {
                ++i;
                if (line[i] != u'&') {
                    pieces << QString(line[i]) << QString();
                    continue;
                }
            }
            pieces.last() += line[i];
        }
        qreal width = 0;
        for (const QString& piece : pieces)
            width += metrics.horizontalAdvance(piece);
        widest = std::max(widest, width);
    }
    return widest;
}

// Whether the label's text lies wholly in the part of the label that shows: as wide as its room at
// most, not covered by another control over it, nor cut off by a parent it reaches beyond.
inline bool textInSight(const QLabel& label)
{
    if (label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
        return true;
    const QRect room = labelTextRoom(label);
    // A pixel of rounding between the pieces' widths and the label's own measure.
    const int textWidth = int(std::ceil(labelTextWidth(label)));
    if (textWidth > room.width() + 1)
        return false;
    const QRect text = QStyle::alignedRect(label.layoutDirection(), QStyle::visualAlignment(label.layoutDirection(), label.alignment()),
                                           QSize(std::min(textWidth, room.width()), std::min(label.fontMetrics().height(), room.height())), room);
    // What paints over a text: a control, or a container that fills its background.
    const auto covers = [](const QWidget& w) {
        const QMetaObject* kind = w.metaObject();
        return w.autoFillBackground() || !(kind == &QWidget::staticMetaObject || kind == &QFrame::staticMetaObject || qobject_cast<const QLabel*>(&w));
    };
    const QWidget* parent = label.parentWidget();
    if (!parent || label.isWindow())
        return true;
    const QRect inParent(label.mapTo(parent, text.topLeft()), text.size());
    for (const QObject* other : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(other);
        if (sibling && sibling != &label && sibling->isVisible() && !sibling->isWindow() && covers(*sibling)
            && sibling->geometry().intersects(inParent))
            return false;
    }
    // Cut off by a parent it reaches beyond.
    for (const QWidget* up = parent; up && !up->isWindow(); up = up->parentWidget())
        if (const QWidget* above = up->parentWidget();
            above && !QRect(up->mapTo(above, QPoint()), up->size()).contains(QRect(label.mapTo(above, text.topLeft()), text.size())))
            return false;
    return parent->rect().contains(inParent);
}

// Whether the header draws the section's title shortened, as it does when the title does not fit
// the room the style leaves for it beside the sort arrow and the icon.
inline bool headerTitleElided(const QHeaderView& header, int section, const QString& title)
{
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.rect = QRect(0, 0, header.sectionSize(section), header.height());
    option.section = section;
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.text = title;
    const QVariant font = header.model()->headerData(section, Qt::Horizontal, Qt::FontRole);
    option.fontMetrics = QFontMetrics(font.canConvert<QFont>() ? font.value<QFont>() : header.font());
    const QVariant icon = header.model()->headerData(section, Qt::Horizontal, Qt::DecorationRole);
    option.icon = icon.value<QIcon>();
    if (header.isSortIndicatorShown() && header.sortIndicatorSection() == section)
        option.sortIndicator = header.sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
    QRect room = header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header);
    if (!option.icon.isNull())
        room.setLeft(room.left() + header.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &header)
                     + header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header));
    return option.fontMetrics.horizontalAdvance(title) > room.width();
}

// The texts of the window's visible controls that do not fit their control: labels and buttons
// narrower than their text needs, list boxes narrower than one of their entries, group boxes
// narrower than their title, list columns narrower than their title. Each as "objectName: text".
// The window must be shown; clippedTextsOnEveryPage chooses each tab page in turn.
inline QStringList clippedTexts(QWidget& window)
{
    QStringList clipped;
    const auto name = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0)
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || label->text().isEmpty() || label->hasScaledContents())
                continue;
            if (label->width() < label->minimumSizeHint().width() || !textInSight(*label))
                clipped << name(label) + QStringLiteral(": ") + label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty() && button->width() < button->minimumSizeHint().width())
                clipped << name(button) + QStringLiteral(": ") + button->text();
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = box->isEditable();
            option.rect = box->rect();
            const int room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
            for (int i = 0; i < box->count(); ++i) {
                const int icon = box->itemIcon(i).isNull() ? 0 : box->iconSize().width() + 4;
                if (box->fontMetrics().horizontalAdvance(box->itemText(i)) + icon > room)
                    clipped << name(box) + QStringLiteral(": ") + box->itemText(i);
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (!group->title().isEmpty() && group->width() < group->fontMetrics().horizontalAdvance(group->title()) + 16)
                clipped << name(group) + QStringLiteral(": ") + group->title();
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            const QString owner = header->parentWidget() ? name(header->parentWidget()) : name(header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
                    continue;
                const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
                if (headerTitleElided(*header, i, title))
                    clipped << owner + QStringLiteral(": ") + title;
            }
        }
    }
    return clipped;
}

// What does not fit the screen: the window reaching beyond its screen's free area, and each tool
// bar that shows some of its commands only behind its extension arrow. The window must be shown.
inline QStringList offScreen(QWidget& window)
{
    QStringList faults;
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const QRect available = window.screen()->availableGeometry();
    if (!available.contains(window.frameGeometry()))
        faults << QStringLiteral("window at %1 beyond the screen's %2").arg(text(window.frameGeometry()), text(available));
    for (const QToolBar* bar : window.findChildren<QToolBar*>()) {
        const auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
        if (bar->isVisible() && more && more->isVisible())
            faults << bar->objectName() + QStringLiteral(": commands behind the extension arrow");
    }
    return faults;
}

// What `check` finds in the window with each page of each of its tab controls chosen in turn,
// nested ones within each page of theirs; each finding once. The pages chosen before stay chosen.
inline QStringList onEveryPage(QWidget& window, const std::function<QStringList(QWidget&)>& check)
{
    const auto settle = [] {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    };
    QStringList found;
    const auto add = [&] {
        for (const QString& text : check(window))
            if (!found.contains(text))
                found << text;
    };
    // The tab controls directly inside `area` (not inside another tab control within it).
    const auto tabsIn = [](QWidget* area) {
        QList<QTabWidget*> tabs;
        for (QTabWidget* t : area->findChildren<QTabWidget*>()) {
            QWidget* up = t->parentWidget();
            while (up && up != area && !qobject_cast<QTabWidget*>(up))
                up = up->parentWidget();
            if (up == area)
                tabs << t;
        }
        return tabs;
    };
    std::function<void(QWidget*)> visit = [&](QWidget* area) {
        for (QTabWidget* tabs : tabsIn(area)) {
            const int chosen = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                settle();
                add();
                visit(tabs->widget(i));
            }
            tabs->setCurrentIndex(chosen);
            settle();
        }
    };
    settle();
    add();
    visit(&window);
    return found;
}

// The clipped texts of the window on every page, as onEveryPage chooses them.
inline QStringList clippedTextsOnEveryPage(QWidget& window)
{
    return onEveryPage(window, [](QWidget& shown) { return clippedTexts(shown); });
}

}  // namespace testsupport
