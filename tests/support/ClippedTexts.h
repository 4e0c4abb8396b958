#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

namespace testsupport {

// The texts of the window's visible controls that do not fit their control: labels and buttons
// narrower than their text needs, list boxes narrower than one of their entries, group boxes
// narrower than their title. Each as "objectName: text". The window must be shown; choose each
// tab page in turn to check its controls.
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
        }
    }
    return clipped;
}

}  // namespace testsupport
