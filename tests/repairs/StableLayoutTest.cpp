#include "RepairsFixture.h"

#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"

#include "support/ScriptedInteraction.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

using testsupport::ScriptedInteraction;

namespace {

// Whether a widget is a field of its own, not a part of a combo box, list or tab bar.
bool isField(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QTabBar*>(up))
            return false;
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget)
           || qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QTabWidget*>(widget);
}

QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QHash<const QWidget*, QRect> fieldPlaces(const QWidget& window)
{
    QHash<const QWidget*, QRect> places;
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (widget->isVisible() && isField(widget, &window))
            places.insert(widget, QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
    return places;
}

// The window as it stands once every layout request of a change is done.
void settle(QWidget& window)
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        for (QLayout* layout : window.findChildren<QLayout*>())
            layout->activate();
    }
}

// Every value of every combo box of the shown window chosen in turn, from the first box to the
// last: each field that then stands elsewhere or has another size than before the first choice,
// as "box = value: field before -> now", a line each.
QString fieldsMovedByChoices(QWidget& window)
{
    settle(window);
    const QHash<const QWidget*, QRect> before = fieldPlaces(window);
    QStringList moved;
    QSet<std::pair<const QWidget*, const QWidget*>> seen;
    int boxes = 0;
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        if (!box->isVisible() || !box->isEnabled() || !isField(box, &window))
            continue;
        ++boxes;
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            settle(window);
            const QHash<const QWidget*, QRect> now = fieldPlaces(window);
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                if (before.contains(it.key()) && before.value(it.key()) != it.value() && !seen.contains({box, it.key()})) {
                    seen.insert({box, it.key()});  // the first value that moves a field is enough
                    moved << QStringLiteral("%1 = '%2': %3 %4 -> %5")
                                 .arg(nameOf(box), box->itemText(i), nameOf(it.key()), rectText(before.value(it.key())), rectText(it.value()));
                }
        }
    }
    if (boxes == 0)
        moved << QStringLiteral("no combo box to choose in");
    return moved.join(u'\n');
}

class StableLayout : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        // A short name and a long one, rows of one- and three-digit bays, and levels up to Z.
        hall = insert("anlagen", "locid, bezeichnung, gapbay, incbay, bins, highlevel", "1, 'Halle 1', 2, 10, 3, 4");
        row = insert("anlagenrows", "anlagen_id, rowname, rowfirstbay, rowlastbay", QStringLiteral("%1, 1, 0, 30").arg(hall));
        const int tall = insert("anlagen", "locid, bezeichnung, gapbay, incbay, bins, highlevel",
                                "1, 'Hochregallager Nord-West Halle 12', 1, 1, 12, 26");
        insert("anlagenrows", "anlagen_id, rowname, rowfirstbay, rowlastbay", QStringLiteral("%1, 117, 100, 240").arg(tall));
        insert("anlagenrows", "anlagen_id, rowname, rowfirstbay, rowlastbay", QStringLiteral("%1, 7, 1, 2").arg(tall));
        group = insert("teilegroups", "locid, bezeichnung", "1, 'Rahmen'");
        insert("teilegroups", "locid, bezeichnung", "1, 'Anfahrschutz und Sicherungen für Hochregale'");
        part = insert("teile", "locid, bezeichnung, kurztext, bestand, partgroup, public, expert",
                      QStringLiteral("1, 'Stütze', 'S 100', 3, %1, 1, 0").arg(group));
    }

    int hall = 0;
    int row = 0;
    int group = 0;
    int part = 0;
};

TEST_F(StableLayout, ChoosingAValueMovesNoFieldOfTheDamageReport)
{
    const int stored = insert("inbox",
                              "locid, anlage_id, row_id, bay_index, level, position, bincount, group_id, bauteil_id, "
                              "partbezeichnung, risiko, emptying, erstellt_date, erstellt_user",
                              QStringLiteral("1, %1, %2, 0, 'B', 'B10 B12', 2, %3, %4, 'Stütze', 2, 2, '2024-03-01 08:30', %5")
                                  .arg(hall)
                                  .arg(row)
                                  .arg(group)
                                  .arg(part)
                                  .arg(CurrentUser.Id));
    const struct {
        const char* name;
        int editId;
        int rinbox;  // 1: the reviewer, who sees the verification
    } cases[] = {
        {"a new report", -1, 0},
        {"a stored report verified", stored, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser.rinbox = c.rinbox;
        CurrentUser.LoggedIn = true;
        TInBoxForm dialog;
        new TTeileListForm(&dialog);
        InboxEditID = c.editId;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            EXPECT_EQ(d.findChild<QGroupBox*>("GroupBox_Verify")->isVisible(), c.rinbox == 1);
            EXPECT_EQ(fieldsMovedByChoices(d).toStdString(), "");
            d.done(QDialog::Rejected);
        }, "InBoxForm");
        platform::interaction().execDialog(dialog);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
}

TEST_F(StableLayout, ChoosingAValueMovesNoFieldOfThePartWindows)
{
    CurrentUser.rpartse = 1;
    TeileEditID = part;
    BestandPartID = part;
    BestandMode = 1;  // the correction, whose kind is chosen
    TTeileEditForm edit;
    TTeileBestandForm stock;
    TTeileListForm list;
    ScriptedInteraction ui;
    for (QDialog* window : std::initializer_list<QDialog*>{&edit, &stock, &list}) {
        ui.expectDialog([](QDialog& d) {
            EXPECT_EQ(fieldsMovedByChoices(d).toStdString(), "") << d.objectName().toStdString();
            d.done(QDialog::Rejected);  // closed by the test: no question about the choices
        }, window->objectName());
        platform::interaction().execDialog(*window);
    }
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
