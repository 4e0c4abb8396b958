#pragma once

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <functional>

namespace testsupport {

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
            if (label->width() < label->minimumSizeHint().width())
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
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QString owner = header->parentWidget() ? name(header->parentWidget()) : name(header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
                    continue;
                const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
                if (header->sectionSize(i) < header->fontMetrics().horizontalAdvance(title) + margin)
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
