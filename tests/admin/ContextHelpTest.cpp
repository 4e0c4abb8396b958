/*
 * Checks that F1 opens the help page that matches the focused page or window. The fixture logs in
 * a user holding every listed right after registering the four modules, then switches help to
 * offline and calls SetupHelp, so the scripted interaction records each opened help page. helpAt
 * focuses a control, presses F1 and cuts the newly opened path down to its file name. One test
 * walks the main window's pages and checks a list, the side bar and the tab bar on each; the other
 * opens each child window and presses F1 on its first focusable control.
 */
#include "core/SessionFixture.h"

#include "admin/AccountSetting.h"
#include "admin/AppOptionen.h"
#include "admin/LocationEdit.h"
#include "admin/Locations.h"
#include "admin/Module.h"
#include "admin/SQLViewer.h"
#include "admin/Schulung.h"
#include "admin/ShowQuery.h"
#include "admin/UserManager.h"
#include "core/AccountApply.h"
#include "core/SEH_RTFReader.h"
#include "core/about.h"
#include "core/karvex_mainsys_language.h"
#include "documents/Module.h"
#include "inspections/Anlagen.h"
#include "inspections/AnlagenList.h"
#include "inspections/ExpertsList.h"
#include "inspections/Kontrolle.h"
#include "inspections/Module.h"
#include "repairs/Module.h"

#include "platform/ui/SideBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include <functional>
#include <memory>

using testsupport::ScriptedInteraction;

namespace {

// F1 in the whole program opens the help page of the page or window that has the focus.
class ContextHelp : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        addUser("chef", "pw",
                "radmin = 1, ruserm = 1, rstamm = 1, rfrmdsgn = 1, rconstrv = 1, rconstre = 1, rauditv = 1, raudite = 1, "
                "rinbox = 1, rrepv = 1, rrepe = 1, remptyd = 1, rpartsv = 1, rpartse = 1, rmailtempl = 1");
        ASSERT_TRUE(start(ui));
        // The modules are registered on the started main form before it is shown and before the
        // login.
        documents::registerModule(*form);
        inspections::registerModule(*form);
        repairs::registerModule(*form);
        admin::registerModule(*form);
        form->show();
        login(ui, QStringLiteral("chef"), QStringLiteral("pw"));
        ASSERT_TRUE(CurrentUser.LoggedIn);
        // HelpMode is set before SetupHelp is called.
        AppConfig.HelpMode = QStringLiteral("offline");
        SetupHelp();
    }

    // F1 typed with the focus on `control`: the page that opened, "" when none.
    QString helpAt(QWidget* control)
    {
        // The control's window is made active first so that setFocus takes effect; the EXPECT
        // names the control when the focus ended up in another window.
        QApplication::setActiveWindow(control->window());
        control->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->window() == control->window())
            << control->objectName().toStdString();
        const qsizetype opened = ui.openedDocuments().size();
        QTest::keyClick(control, Qt::Key_F1);
        // Only exactly one new opened document counts as a result. Its path is cut to the part
        // after the last '/', so a path ending in /Anlagen.html gives "Anlagen.html". No new
        // document, or more than one, gives "".
        return ui.openedDocuments().size() == opened + 1 ? ui.openedDocuments().last().section(u'/', -1) : QString();
    }

    ScriptedInteraction ui;
};

TEST_F(ContextHelp, EveryPageOpensItsOwnPageFromItsControlsAndFromTheSideBar)
{
    const struct {
        QWidget* page;
        const char* help;
    } pages[] = {
        {form->TabSheet_Info, "Info-Board.html"}, {form->TabSheet_Kontrollen, "Kontrollen.html"},
        {form->TabSheet_Anlagen, "Anlagen.html"}, {form->TabSheet_Teile, "Teile.html"},
        {form->TabSheet_Reparaturen, "Reparaturen.html"},
        {form->TabSheet_MailLog, "Programm.html"},  // a page without a page of its own
    };
    QWidget* sideBarControl = form->SpeedButton_MoveXPMenu;  // where a click on the side bar leaves the focus
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page->objectName().toStdString());
        form->ShowPage(p.page);
        ASSERT_TRUE(form->PageShown(p.page));
        // The first item view among the page's descendants stands for the page's controls; a page
        // without one fails the assertion.
        const auto lists = p.page->findChildren<QAbstractItemView*>();
        ASSERT_FALSE(lists.isEmpty());
        EXPECT_EQ(helpAt(lists.first()), p.help) << "a list of the page";
        EXPECT_EQ(helpAt(sideBarControl), p.help) << "the side bar";
        // The tab bar is searched for only among MainPageControl's direct children.
        EXPECT_EQ(helpAt(form->MainPageControl->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)), p.help)
            << "the pages' tabs";
    }
    // With no page shown the window's own page.
    form->FormKeyDown(Qt::Key_F11, Qt::ControlModifier);
    // Both key combinations are passed straight to FormKeyDown, not typed through the event loop.
    form->FormKeyDown(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(helpAt(sideBarControl), "Programm.html");
    // None of the F1 presses above may have raised a message.
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(ContextHelp, EveryWindowOpensItsOwnPage)
{
    using Make = std::function<QWidget*(QWidget*)>;
    // Each factory builds its window with the main form as parent. Both site windows expect the
    // same page.
    const std::pair<Make, const char*> windows[] = {
        {[](QWidget* p) { return new TAboutForm(p); }, "Information.html"},
        {[](QWidget* p) { return new TSEH_RTFReaderForm(p); }, "Schnelleinstieg.html"},
        {[](QWidget* p) { return new TAccountApplyForm(p); }, "Kontobeantragen.html"},
        {[](QWidget* p) { return new TAccountSettingForm(p); }, "Kontoeinstellungen.html"},
        {[](QWidget* p) { return new TAppOptionenForm(p); }, "Programmeinstellungen.html"},
        {[](QWidget* p) { return new TLocationEditForm(p); }, "Standorte.html"},
        {[](QWidget* p) { return new TLocationsForm(p); }, "Standorte.html"},
        {[](QWidget* p) { return new TSQLViewerForm(p); }, "SQLViewer.html"},
        {[](QWidget* p) { return new TSchulungForm(p); }, "Schulung.html"},
        {[](QWidget* p) { return new TShowQueryForm(p); }, "ShowQuery.html"},
        {[](QWidget* p) { return new TUserManagerForm(p); }, "Benutzerverwaltung.html"},
        {[](QWidget* p) { return new TAnlagenForm(p); }, "Anlagenbearbeiten.html"},
        {[](QWidget* p) { return new TAnlagenListForm(p); }, "Anlagensuchen.html"},
        {[](QWidget* p) { return new TExpertsListForm(p); }, "Mitarbeiterauswahlen.html"},
        {[](QWidget* p) { return new TKontrolleForm(p); }, "Kontrollenbearbeiten.html"},
    };
    // The login window already exists, so it is shown, checked and hidden again rather than
    // created.
    ASSERT_TRUE(LoginForm);
    LoginForm->show();
    EXPECT_EQ(helpAt(LoginForm->Edit1), "Login.html");
    LoginForm->hide();
    form->ShowPage(form->TabSheet_Reparaturen);  // a window never takes the page's help
    for (const auto& [make, help] : windows) {
        // The unique_ptr deletes each window at the end of its iteration, even though the main
        // form is its parent.
        std::unique_ptr<QWidget> window(make(form.get()));
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        // The focus chain is walked to the first control that is visible, enabled and accepts
        // focus. If there is none, the walk stops back at the window itself and F1 is pressed
        // there.
        QWidget* control = window->nextInFocusChain();
        while (control != window.get() && !(control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus))
            control = control->nextInFocusChain();
        EXPECT_EQ(helpAt(control), help) << control->objectName().toStdString();
        window->hide();
    }
    EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
