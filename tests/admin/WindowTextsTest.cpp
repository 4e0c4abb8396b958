#include "TestPaths.h"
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
#include "admin/prg_updates.h"
#include "core/AccountApply.h"
#include "core/DBConnect.h"
#include "core/Login.h"
#include "core/SEH_RTFReader.h"
#include "core/about.h"
#include "documents/DruckenDialog.h"
#include "documents/EditMailAdressen.h"
#include "documents/EditMailTemplate.h"
#include "documents/FormularManager.h"
#include "documents/MailTemplates.h"
#include "documents/Module.h"
#include "inspections/Anlagen.h"
#include "inspections/AnlagenList.h"
#include "inspections/ExpertsList.h"
#include "inspections/KontrollClosed.h"
#include "inspections/Kontrolle.h"
#include "inspections/Module.h"
#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList.h"
#include "repairs/Module.h"
#include "repairs/PartGroupList.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"

#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"

#include "support/ClippedTexts.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>

#include <functional>
#include <memory>

using testsupport::ScriptedInteraction;

namespace {

// Every window, dialog and page of the program at 1366 × 768, in German and in English: no text is cut
// off. Pictures of each go to the folder named by KARVEX_SCREENSHOT_DIR when it is set.
class WindowTexts : public SessionFixture, public ::testing::WithParamInterface<const char*> {
protected:
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

    // The program as the entry starts it, in `language`, with a user holding every right logged in.
    void startIn(ScriptedInteraction& ui, const QString& language)
    {
        const QString lang = programDir_ + QStringLiteral("lang/");
        QDir().mkpath(lang);
        QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/Karvex-Tool.en.po"), lang + QStringLiteral("Karvex-Tool.en.po"));
        StartParameters = QStringList{programDir_ + QStringLiteral("Karvex-Tool"), QStringLiteral("lang=") + language};
        ASSERT_TRUE(start(ui));
        documents::registerModule(*form);
        inspections::registerModule(*form);
        repairs::registerModule(*form);
        admin::registerModule(*form);
        form->showNormal();
        form->resize(1366, 768);
        settle();
        login(ui, QStringLiteral("chef"), QStringLiteral("pw"));
        ASSERT_TRUE(CurrentUser.LoggedIn);
        ASSERT_EQ(platform::Translation::languageCode(), language);
    }

    void picture(QWidget& window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(folder + u'/' + name + QStringLiteral(".png"), "PNG");
    }

    // The clipped texts one a line, readable in a failure.
    static std::string listed(const QStringList& clipped) { return clipped.join(u'\n').toStdString(); }

    // The window shown at its own size, never beyond the screen, with its pages chosen in turn.
    std::string clippedIn(QWidget& window, const QString& name)
    {
        window.show();
        settle();
        window.resize(window.size().boundedTo(QSize(1366, 768)));
        settle();
        const QStringList clipped = testsupport::clippedTextsOnEveryPage(window);
        picture(window, name);
        window.hide();
        return listed(clipped);
    }
};

TEST_P(WindowTexts, EveryWindowFitsItsTexts)
{
    addUser("chef", "pw",
            "radmin = 1, ruserm = 1, rstamm = 1, rfrmdsgn = 1, rconstrv = 1, rconstre = 1, rauditv = 1, raudite = 1, "
            "rinbox = 1, rrepv = 1, rrepe = 1, remptyd = 1, rpartsv = 1, rpartse = 1, rmailtempl = 1");
    using Make = std::function<QWidget*(QWidget*)>;
    const std::pair<const char*, Make> windows[] = {
        {"about", [](QWidget* p) { return new TAboutForm(p); }},
        {"quickstart", [](QWidget* p) { return new TSEH_RTFReaderForm(p); }},
        {"accountapply", [](QWidget* p) { return new TAccountApplyForm(p); }},
        {"dbconnect", [](QWidget* p) { return new TDBConnectForm(p); }},
        {"account", [](QWidget* p) { return new TAccountSettingForm(p); }},
        {"options", [](QWidget* p) { return new TAppOptionenForm(p); }},
        {"locationedit", [](QWidget* p) { return new TLocationEditForm(p); }},
        {"locations", [](QWidget* p) { return new TLocationsForm(p); }},
        {"sqlviewer", [](QWidget* p) { return new TSQLViewerForm(p); }},
        {"training", [](QWidget* p) { return new TSchulungForm(p); }},
        {"showquery", [](QWidget* p) { return new TShowQueryForm(p); }},
        {"usermanager", [](QWidget* p) { return new TUserManagerForm(p); }},
        {"updates", [](QWidget* p) { return new TUpdatesForm(p); }},
        {"print", [](QWidget* p) { return new TDruckenDialogForm(p); }},
        {"mailaddresses", [](QWidget* p) { return new TEditMailAdressenForm(p); }},
        {"mailtemplate", [](QWidget* p) { return new TEditMailTemplateForm(p); }},
        {"templatemanager", [](QWidget* p) { return new TFormularManagerForm(p); }},
        {"mailtemplates", [](QWidget* p) { return new TMailTemplatesForm(p); }},
        {"installation", [](QWidget* p) { return new TAnlagenForm(p); }},
        {"installationpicker", [](QWidget* p) { return new TAnlagenListForm(p); }},
        {"staffpicker", [](QWidget* p) { return new TExpertsListForm(p); }},
        {"inspectionclosing", [](QWidget* p) { return new TKontrollClosedForm(p); }},
        {"inspection", [](QWidget* p) { return new TKontrolleForm(p); }},
        {"damagereport", [](QWidget* p) { return new TInBoxForm(p); }},
        {"supplier", [](QWidget* p) { return new TLieferantEditForm(p); }},
        {"suppliers", [](QWidget* p) { return new TLieferantenListForm(p); }},
        {"partgroups", [](QWidget* p) { return new TPartGroupListForm(p); }},
        {"stock", [](QWidget* p) { return new TTeileBestandForm(p); }},
        {"part", [](QWidget* p) { return new TTeileEditForm(p); }},
        {"parts", [](QWidget* p) { return new TTeileListForm(p); }},
    };
    const QString language = QString::fromLatin1(GetParam());
    ScriptedInteraction ui;
    startIn(ui, language);
    ASSERT_TRUE(LoginForm);
    EXPECT_EQ(clippedIn(*LoginForm, language + QStringLiteral("_login")), std::string());
    for (int i = 0; i < form->MainPageControl->count(); ++i) {
        QWidget* page = form->MainPageControl->widget(i);
        form->ShowPage(page);
        settle();
        picture(*form, language + u'_' + page->objectName());
    }
    EXPECT_EQ(listed(testsupport::clippedTextsOnEveryPage(*form)), std::string()) << "main window";
    for (const auto& [name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window(make(form.get()));
        EXPECT_EQ(clippedIn(*window, language + u'_' + QLatin1String(name)), std::string());
    }
    platform::report::ReportEngine engine;
    platform::report::ReportDesigner designer(engine);
    EXPECT_EQ(clippedIn(designer, language + QStringLiteral("_designer")), std::string());
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowTexts, ::testing::Values("de", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
