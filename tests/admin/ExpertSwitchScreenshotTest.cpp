#include "UserManagerFixture.h"

#include "support/Screenshots.h"

#include <QTabWidget>

using testsupport::ScriptedInteraction;

// A picture of the experts tab with an expert whose switch is disabled for want of a training
// with a file or a confirmed one.
class ExpertSwitchScreenshot : public UserManagerFixture {};

TEST_F(ExpertSwitchScreenshot, DisabledSwitch)
{
    const int user = addUser("pruefer", "account = 1, vorname = 'Anna', nachname = 'Kruse'");
    const int expert = addExpert(user, 0);
    addTraining(user, "Regalprüfung", -1, "sdatum = '2025-04-02'");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        f.resize(1024, 700);
        f.PageControl->setCurrentWidget(f.TabSheet_Experts);
        ASSERT_TRUE(f.ZQuery_Experts.locate("exid", expert));
        EXPECT_FALSE(f.ToolButton_ExpertDisable->isEnabled());
        testsupport::saveScreenshot(f, "experts_switch_disabled");
    });
}
