/*
 * Checks what documents::registerModule wires into the main window. The form designer menu opens
 * the template manager only for a user with rfrmdsgn, and the start-up hook shows the mail system
 * state from the configuration file. Each phase has its own ScriptedInteraction, so the calls and
 * expectations counted belong to that phase alone.
 */
#include "DocumentsFixture.h"

#include "support/NoRightTexts.h"

#include "documents/FormularManager.h"
#include "documents/Module.h"

#include "core/Karvex_MainPrg.h"

#include <QAction>

using testsupport::ScriptedInteraction;

class ModuleTest : public DocumentsFixture {};

TEST_F(ModuleTest, FormDesignerMenuOpensTheManagerOnlyWithTheDesignerRight)
{
    dialog.reset();
    delete FormularManagerForm;  // one an earlier test opened without a main window
    ScriptedInteraction startup;  // a question while the window is made fails the test instead of waiting
    TKarvex_MainForm form;
    documents::registerModule(form);
    EXPECT_FALSE(FormularManagerForm);  // made when first opened

    CurrentUser.rfrmdsgn = 0;
    ScriptedInteraction refused;
    refused.expectMessage(testsupport::noRightMessage({&TUser::rfrmdsgn}));
    form.Mnu_FormDesigner->trigger();
    // Exactly one call, the refusal message, so no manager dialog was opened.
    EXPECT_EQ(refused.calls().size(), 1u);

    CurrentUser.rfrmdsgn = 1;
    ScriptedInteraction allowed;
    allowed.expectDialog(QDialog::Accepted, "FormularManagerForm");
    form.Mnu_FormDesigner->trigger();
    // With no expectation left, the manager dialog really came up and was accepted.
    EXPECT_EQ(allowed.pendingExpectations(), 0u);
}

TEST_F(ModuleTest, StartUpShowsTheMailSystemStateInTheStatusBar)
{
    dialog.reset();
    ScriptedInteraction startup;
    TKarvex_MainForm form;
    documents::registerModule(form);
    for (const auto& [file, shown] : {std::pair<const char*, const char*>{"[E-Mail]\nMailSystem=1\n", "Mail-System aktiv"},
                                      {"[E-Mail]\nMailSystem=2\n", "Mail-System deaktiviert"}}) {
        writeFile(configPath(), file);
        // The hook runs after each write, so the second round shows that the panel follows the
        // file and does not keep the first text.
        hooks().started.run();
        EXPECT_EQ(form.StatusPanelText(TKarvex_MainForm::StatusPanel::MailSystem), shown);
    }
}
