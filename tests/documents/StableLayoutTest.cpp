/*
 * Checks that choosing values in the print dialog moves none of its fields; fieldsMovedByChoices
 * returns an empty string when no field moved. Sub-kind 1020 holds one long and one short template
 * name, so the template list changes width with the choice.
 */
#include "DocumentsFixture.h"

#include "support/ScriptedInteraction.h"
#include "support/StableLayout.h"

#include <QComboBox>

using testsupport::ScriptedInteraction;
using testsupport::fieldsMovedByChoices;

namespace {

class StableLayout : public DocumentsFixture {};

// The print dialog: a kind's two entries with templates of short and long names.
TEST_F(StableLayout, ChoosingAValueMovesNoFieldOfThePrintDialog)
{
    seedRows();
    openLists();
    CurrentUser.rfrmdsgn = 1;
    bindTemplate(1000, 1010, "Kurz", 1, 1);
    // Bound unpublished; the user has rfrmdsgn, so it still counts among the list's entries below.
    bindTemplate(1000, 1020, "Eingangsliste mit allen offenen Meldungen und ihren Bildern", 1, 0);
    bindTemplate(1000, 1020, "Liste", 1, 1);
    ScriptedInteraction ui;
    showDialog(ui, 1000, 0, {}, [](TDruckenDialogForm& f) {
        EXPECT_EQ(fieldsMovedByChoices(f).toStdString(), "");
        EXPECT_EQ(f.ComboBox_TemplateFiles->count(), 2) << "the list's templates were walked last";
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
