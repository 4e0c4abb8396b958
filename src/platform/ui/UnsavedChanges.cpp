/*
 * Tracks unsaved edits by keeping, for each watched control or value function, a saved text and
 * comparing it with the text the control shows now. watch() gathers the input controls of one
 * window, or value functions, and each takes its saved text at once. remember() refreshes every
 * saved text and turns changed() on; forget() turns it off again. writtenAtOnce() moves only the
 * saved texts that a shown command altered. changed() stays false until remember() has been
 * called, and the static mayDiscard() asks once for several trackers and forgets them all on a
 * Yes.
 */
#include "platform/ui/UnsavedChanges.h"

#include "platform/ui/Interaction.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>

namespace platform {

namespace {

// Decides which widgets watch(root) collects: text, check, radio, choice, spin and list widgets.
// Push buttons and containers are left out, although inputValueOf would read any button.
bool isInputControl(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w)) {
        // The line inside a choice or spin box belongs to that box.
        const QWidget* owner = w->parentWidget();
        return !qobject_cast<const QComboBox*>(owner) && !qobject_cast<const QAbstractSpinBox*>(owner);
    }
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QCheckBox*>(w)
           || qobject_cast<const QRadioButton*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QListWidget*>(w);
}

// A box the person cannot type into shows what the program put there (a stock booked at once).
bool isReadOnly(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return line->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(w))
        return rich->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->isReadOnly();
    return false;
}

}  // namespace

// Each kind maps to a text that changes whenever the shown value does, so comparing two texts
// tells whether the value changed.
QString inputValueOf(const QWidget* control)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    // Rich text is compared as HTML, so a change of formatting alone also counts.
    if (const auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->toHtml();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    // A check box gives its check state as a number (0, 1 or 2 for a tristate box); any other
    // button gives 0 or 1.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return QString::number(qobject_cast<const QCheckBox*>(control) ? int(static_cast<const QCheckBox*>(control)->checkState())
                                                                       : int(button->isChecked()));
    // Index and text together, e.g. "2|Blue": picking another entry and typing into an editable
    // box both count.
    if (const auto* choice = qobject_cast<const QComboBox*>(control))
        return QString::number(choice->currentIndex()) + u'|' + choice->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    // Item texts one per line: adding, removing or reordering items counts, but a change of
    // selection does not.
    if (const auto* list = qobject_cast<const QListWidget*>(control)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items.join(u'\n');
    }
    return {};
}

// A value function, when set, wins over the widget. Once a watched widget is destroyed the
// QPointer reads null, and the widget branch then yields an empty text.
QString UnsavedChanges::Control::now() const
{
    return value ? value() : inputValueOf(widget);
}

void UnsavedChanges::watch(QWidget* root)
{
    if (!root)
        return;
    // findChildren searches recursively, so nested group boxes and tabs are covered. Only widgets
    // that exist at this moment are seen.
    QList<QWidget*> candidates = root->findChildren<QWidget*>();
    candidates.prepend(root);
    for (QWidget* w : candidates) {
        // Repeated calls, such as rememberShown() after each refill, must not add a widget twice.
        // Entries with a value function never match a widget here.
        const bool known =
            std::any_of(m_controls.begin(), m_controls.end(), [w](const Control& c) { return !c.value && c.widget == w; });
        // A dialog opened from this one is a window of its own, with edits of its own.
        if (!known && isInputControl(w) && w->window() == root->window())
            m_controls.push_back({w, {}, inputValueOf(w)});
    }
}

void UnsavedChanges::watch(std::function<QString()> value)
{
    // The function is called once here to take its saved value, so it must already be callable and
    // able to answer.
    m_controls.push_back({nullptr, std::move(value), {}});
    m_controls.back().saved = m_controls.back().value();
}

void UnsavedChanges::ignore(QWidget* control)
{
    // Only widget entries are removed, and a widget that is not watched is a no-op. A later
    // watch(root) would collect the widget again, so call this after it.
    std::erase_if(m_controls, [control](const Control& c) { return !c.value && c.widget == control; });
}

void UnsavedChanges::writtenAtOnce(const std::function<void()>& show)
{
    // Every current value is taken before `show` runs. Example: the person typed "y" over a saved
    // "x" in one box, and `show` turns another box from "1" to "2"; that box's saved text becomes
    // "2", the first box still differs, and changed() stays true.
    std::vector<QString> before;
    before.reserve(m_controls.size());
    for (const Control& c : m_controls)
        before.push_back(c.value || c.widget ? c.now() : QString());
    show();
    // Entries appended during `show` lie beyond the snapshot and are skipped; they already took
    // their saved text in watch().
    for (size_t i = 0; i < m_controls.size() && i < before.size(); ++i) {
        Control& c = m_controls[i];
        // An entry whose widget is gone and that has no function keeps its old saved text.
        if (!c.value && !c.widget)
            continue;
        if (QString after = c.now(); after != before[i])
            c.saved = std::move(after);
    }
}

void UnsavedChanges::remember()
{
    for (Control& c : m_controls)
        if (c.value || c.widget)
            c.saved = c.now();
    m_remembered = true;
}

void UnsavedChanges::forget()
{
    // The saved texts and the watched controls stay as they are; only changed() is silenced until
    // remember() takes a new snapshot.
    m_remembered = false;
}

bool UnsavedChanges::changed() const
{
    // Read-only text boxes never count, and neither do entries whose widget is gone. Value
    // functions always count.
    return m_remembered && std::any_of(m_controls.begin(), m_controls.end(), [](const Control& c) {
               return (c.value || (c.widget && !isReadOnly(c.widget))) && c.now() != c.saved;
           });
}

bool UnsavedChanges::mayDiscard(std::initializer_list<UnsavedChanges*> parts)
{
    // One question covers every part; each part decides for itself through its own changed().
    const bool changed = std::any_of(parts.begin(), parts.end(), [](const UnsavedChanges* p) { return p->changed(); });
    // Once the program ends no question waits for a person.
    if (!changed || interaction().endRequested())
        return true;
    // On No, every tracker keeps its state and false is returned.
    if (!interaction().confirmDiscardChanges())
        return false;
    // Each part is forgotten, so its changed() stays false without asking again until remember()
    // is called on it.
    for (UnsavedChanges* p : parts)
        p->forget();
    return true;
}

}  // namespace platform
