/*
 * Checks that choosing a value in the damage report dialog or in the part windows moves none of
 * their other fields; fieldsMovedByChoices returns a text naming any field that moved, and an
 * empty text when none did. SetUp stores a short and a long installation name, rows with one- and
 * three-digit bay numbers, two groups of different length and a part. The choices therefore offer
 * values of clearly different widths. Each test runs the dialog through ScriptedInteraction,
 * checks it from inside and rejects it, so nothing is saved.
 */
#include "RepairsFixture.h"

#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"

#include "support/ScriptedInteraction.h"
#include "support/StableLayout.h"

#include <QGroupBox>

using testsupport::ScriptedInteraction;
using testsupport::fieldsMovedByChoices;

namespace {

class StableLayout : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        // A short name and a long one, rows of one- and three-digit bays, and levels up to Z.
        hall = insert("anlagen", "locid, bezeichnung, gapbay, incbay, bins, highlevel", "1, 'Halle 1', 2, 10, 3, 4");
        // Row 1 of the short hall, with bays 0 to 30.
        row = insert("anlagenrows", "anlagen_id, rowname, rowfirstbay, rowlastbay", QStringLiteral("%1, 1, 0, 30").arg(hall));
        // The long-named installation has highlevel 26, bins 12 and steps of 1, so its choices are
        // longer than the short hall's.
        const int tall = insert("anlagen", "locid, bezeichnung, gapbay, incbay, bins, highlevel",
                                "1, 'Hochregallager Nord-West Halle 12', 1, 1, 12, 26");
        // Two rows of very different width: "117" with bays 100 to 240, and "7" with bays 1 to 2.
        insert("anlagenrows", "anlagen_id, rowname, rowfirstbay, rowlastbay", QStringLiteral("%1, 117, 100, 240").arg(tall));
        insert("anlagenrows", "anlagen_id, rowname, rowfirstbay, rowlastbay", QStringLiteral("%1, 7, 1, 2").arg(tall));
        group = insert("teilegroups", "locid, bezeichnung", "1, 'Rahmen'");
        insert("teilegroups", "locid, bezeichnung", "1, 'Anfahrschutz und Sicherungen für Hochregale'");
        // The part belongs to the short group "Rahmen", so the longer group name appears only
        // among the choices.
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
    // A stored report filled in on every field the dialog chooses (hall, row, group, part, risk,
    // emptying). Opening it shows set values, not blanks, before anything is chosen.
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
    // Both cases open the same dialog. Only the user's rinbox value and the id to edit differ,
    // with -1 for a new report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser.rinbox = c.rinbox;
        CurrentUser.LoggedIn = true;
        TInBoxForm dialog;
        // Parented to the dialog, so Qt deletes this part list form together with the dialog at
        // the end of each loop pass.
        new TTeileListForm(&dialog);
        // Set after the dialog is built and before it runs, so the dialog opens on this id.
        InboxEditID = c.editId;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            // The verification group is shown only to the rinbox 1 user, so the second case also
            // checks the layout with that group visible.
            EXPECT_EQ(d.findChild<QGroupBox*>("GroupBox_Verify")->isVisible(), c.rinbox == 1);
            EXPECT_EQ(fieldsMovedByChoices(d).toStdString(), "");
            // Rejecting closes the dialog without saving and lets execDialog return.
            d.done(QDialog::Rejected);
        }, "InBoxForm");
        platform::interaction().execDialog(dialog);
        // Zero pending expectations proves the InBoxForm script actually ran.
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
    // The three windows run one after another. Each gets its own expectation, matched by the
    // window's object name, so a window that never shows leaves one pending.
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
