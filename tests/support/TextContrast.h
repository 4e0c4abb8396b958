#pragma once

#include "support/KeysAndIcons.h"

#include "platform/ui/Legibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace testsupport {

namespace contrast {

// The colour the widget's text stands on: its own where it fills its background, else that of
// the nearest container that does (the window at last).
inline QColor backgroundOf(const QWidget* w)
{
    while (!w->isWindow() && !w->autoFillBackground() && !w->testAttribute(Qt::WA_StyledBackground))
        w = w->parentWidget();
    return w->palette().color(w->backgroundRole());
}

// The text of a visible text-showing control, its colour and the colour behind it; no text for
// other widgets.
struct Shown {
    QString text;
    QColor colour;
    QColor background;
};

inline Shown shownText(const QWidget* w)
{
    const QPalette& p = w->palette();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return {label->text(), p.color(label->foregroundRole()), backgroundOf(label)};
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return {edit->text(), p.color(QPalette::Text), p.color(QPalette::Base)};
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return {spin->text(), p.color(QPalette::Text), p.color(QPalette::Base)};
    if (const auto* box = qobject_cast<const QComboBox*>(w))
        return box->isEditable() ? Shown{box->currentText(), p.color(QPalette::Text), p.color(QPalette::Base)}
                                 : Shown{box->currentText(), p.color(QPalette::ButtonText), p.color(QPalette::Button)};
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return {plain->toPlainText(), plain->viewport()->palette().color(QPalette::Text), plain->viewport()->palette().color(QPalette::Base)};
    if (const auto* rich = qobject_cast<const QTextEdit*>(w))
        return {rich->toPlainText(), rich->viewport()->palette().color(QPalette::Text), rich->viewport()->palette().color(QPalette::Base)};
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return {static_cast<const QAbstractButton*>(w)->text(), p.color(w->foregroundRole()), backgroundOf(w)};
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return {button->text(), p.color(QPalette::ButtonText), p.color(QPalette::Button)};
    return {};
}

// The colour an item's role holds, as a colour or as a brush.
inline QColor colourOf(const QVariant& value)
{
    return value.typeId() == QMetaType::QColor ? value.value<QColor>() : value.value<QBrush>().color();
}

inline QString fault(const QWidget& window, const QString& name, const QString& text, const QColor& colour, const QColor& background)
{
    return keys::nameOf(&window) + QStringLiteral(": ") + name + QStringLiteral(" \"") + text.left(40) + QStringLiteral("\" ")
           + colour.name() + QStringLiteral(" on ") + background.name() + QStringLiteral(" (%1)").arg(platform::contrastRatio(colour, background), 0, 'f', 1);
}

}  // namespace contrast

// The texts of the shown window that do not stand out from what is behind them (a contrast below
// `minimum`), one a line: of its visible enabled labels, fields, choices and buttons, and the
// items of its lists and trees that have a colour of their own. Disabled controls are grey on
// purpose and left out.
inline QStringList illegibleTexts(QWidget& window, double minimum = 3.0)
{
    QStringList faults;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != &window)
            continue;
        const contrast::Shown shown = contrast::shownText(w);
        if (!shown.text.trimmed().isEmpty() && platform::contrastRatio(shown.colour, shown.background) < minimum)
            faults << contrast::fault(window, keys::nameOf(w), shown.text, shown.colour, shown.background);
        const auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!view || !view->model() || qobject_cast<const QHeaderView*>(view))
            continue;
        std::function<void(const QModelIndex&)> items = [&](const QModelIndex& parent) {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(parent); ++row)
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    items(index);
                    const QVariant foreground = index.data(Qt::ForegroundRole);
                    if (!foreground.isValid())
                        continue;
                    const QVariant back = index.data(Qt::BackgroundRole);
                    const QColor colour = contrast::colourOf(foreground);
                    const QColor background = back.isValid() ? contrast::colourOf(back) : view->viewport()->palette().color(QPalette::Base);
                    if (platform::contrastRatio(colour, background) < minimum)
                        faults << contrast::fault(window, keys::nameOf(view) + QStringLiteral(" item"), index.data().toString(), colour,
                                                  background);
                }
        };
        items(QModelIndex());
    }
    return faults;
}

}  // namespace testsupport
