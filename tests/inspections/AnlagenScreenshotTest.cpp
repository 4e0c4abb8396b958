/*
 * Fills every field of a new installation except the bay increase, presses OK, and saves two
 * pictures: the dialog with the refused field focused, and the warning it raised. The test
 * database is shared by the suite, while each test gets a fresh data module and dialog.
 */
#include "core/CoreFixture.h"

#include "core/Karvex_MainData.h"
#include "inspections/Anlagen.h"

#include "support/ScriptedInteraction.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <QPushButton>

using testsupport::ScriptedInteraction;

// Pictures of the installation dialog refusing an empty "Erhöhen", and of what it says.
class AnlagenScreenshot : public CoreFixture {
protected:
    // Created once for the whole suite and dropped after its last test.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("AnlagenShots")); }
    static void TearDownTestSuite() { db.reset(); }
    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        AppConfig.LocationId = 1;
        CurrentUser.rconstre = 1;
        dialog = std::make_unique<TAnlagenForm>();
    }
    void TearDown() override
    {
        dialog.reset();
        data.reset();
        CoreFixture::TearDown();
    }
    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TAnlagenForm> dialog;
};

TEST_F(AnlagenScreenshot, EmptyIncrease)
{
    ScriptedInteraction ui;
    AnlageEditMode = 0;
    AnlageEditID = -1;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenForm&>(d);
        const std::pair<QLineEdit*, const char*> fields[] = {
            {f.Edit_Anlagen_Bezeichnung, "Regal Nord"}, {f.Edit_Anlagen_FirstRow, "1"}, {f.Edit_Anlagen_LastRow, "5"},
            {f.Edit_Anlagen_GapRow, "1"},  {f.Edit_Anlagen_FirstBay, "10"}, {f.Edit_Anlagen_LastBay, "19"},
            {f.Edit_Anlagen_GapBay, "1"},  {f.Edit_Anlagen_Bins, "3"},      {f.Edit_Anlagen_HLevel, "4"}};
        for (const auto& [edit, text] : fields)
            edit->setText(QString::fromUtf8(text));
        // Only a message naming the increase field is accepted.
        ui.expectMessageContaining("Erhöhen");
        f.BitBtn1->click();
        testsupport::saveScreenshot(f, "installation_empty_increase_focus");
        // Ends the modal run once the picture is taken, so execDialog below returns.
        d.done(2);
    }, "AnlagenForm");
    platform::interaction().execDialog(*dialog);
    // Each message the script recorded is rendered to a picture of its own.
    for (const platform::MessageRequest& message : ui.messages())
        testsupport::saveMessageScreenshot(message, "installation_empty_increase_message");
}
