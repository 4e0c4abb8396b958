#include "DocumentsFixture.h"

#include "documents/FormularManager.h"
#include "documents/Module.h"

#include "core/Karvex_MainPrg.h"

#include <QAction>

using testsupport::ScriptedInteraction;

class ModuleTest : public DocumentsFixture {
protected:
    // The settings file of the suite's database, so the main window connects without a question.
    void writeConfig()
    {
        const QByteArray text = "[Anwendung]\nAdmin=" + EncryptText(AdminPassword).toLatin1()
                                + "\nSystem=SysD00000001\nStandort=Werk Süd\nSprache=de\n[Server]\nProtokoll=MySQL\nServer="
                                + TestDatabase::host().toUtf8() + "\nPort=" + QByteArray::number(TestDatabase::port())
                                + "\nDatenbank=" + db->name().toUtf8() + "\nUser=" + EncryptText(TestDatabase::user()).toLatin1()
                                + "\nPasswort=" + EncryptText(TestDatabase::password()).toLatin1() + "\n";
        writeFile(configPath(), text);
    }
};

TEST_F(ModuleTest, FormDesignerMenuOpensTheManagerOnlyWithTheDesignerRight)
{
    dialog.reset();
    data.reset();
    writeConfig();
    ScriptedInteraction startup;  // a question at start-up fails the test instead of waiting
    TDataModul dataModul;
    TKarvex_MainForm form;
    documents::registerModule(form);
    ASSERT_TRUE(FormularManagerForm);
    ASSERT_TRUE(DruckenDialogForm);

    CurrentUser.rfrmdsgn = 0;
    ScriptedInteraction refused;
    refused.expectMessage("Sie haben keine Berechtigung für diese Funktion");
    form.Mnu_FormDesigner->trigger();
    EXPECT_EQ(refused.calls().size(), 1u);

    CurrentUser.rfrmdsgn = 1;
    ScriptedInteraction allowed;
    allowed.expectDialog(QDialog::Accepted, "FormularManagerForm");
    form.Mnu_FormDesigner->trigger();
    EXPECT_EQ(allowed.pendingExpectations(), 0u);
}
