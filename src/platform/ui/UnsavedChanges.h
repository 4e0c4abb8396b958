#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <vector>

namespace platform {

// The edits a window holds that are not saved yet. It remembers the values of the window's input
// controls (line and text edits, check and radio boxes, choice boxes, spin and date boxes) when
// told the record is loaded or saved, and compares them later: an edit typed back to its old value
// is no change. Controls that only steer the window (search, sort, filter) are left out with ignore().
class UnsavedChanges {
public:
    UnsavedChanges() = default;
    UnsavedChanges(const UnsavedChanges&) = delete;
    UnsavedChanges& operator=(const UnsavedChanges&) = delete;

    // Every input control below root (at the time of the call) in root's window, root's own included.
    void watch(QWidget* root);
    // A piece of the window's own state that no control shows as a value (a picture, an id chosen
    // in a picker): a new choice is a change like a typed one.
    void watch(std::function<QString()> value);
    void ignore(QWidget* control);
    // Shows in the window what a command has written at once (a supplier removed from the stored
    // record): what `show` alters is saved; the other edits stay unsaved.
    void writtenAtOnce(const std::function<void()>& show);

    // The controls as they are now are the saved state.
    void remember();
    // watch(root) and remember(): for a window as its show handler filled it.
    void rememberShown(QWidget* root)
    {
        watch(root);
        remember();
    }
    // Nothing is held any more (a window reset or closed); changed() is false until the next remember().
    void forget();
    bool changed() const;

    // True when nothing unsaved is held or the person lets it go ("Änderungen verwerfen?", Yes/No);
    // a Yes forgets the changes.
    bool mayDiscard() { return mayDiscard({this}); }
    // The same for a window that keeps its records' edits apart: one question for all of them.
    static bool mayDiscard(std::initializer_list<UnsavedChanges*> parts);

private:
    struct Control {
        QPointer<QWidget> widget;
        std::function<QString()> value;  // instead of a widget
        QString saved;
        QString now() const;
    };
    std::vector<Control> m_controls;
    bool m_remembered = false;
};

// The value a watched control shows, as text; empty for a control that is none of the kinds above.
QString inputValueOf(const QWidget* control);

}  // namespace platform
