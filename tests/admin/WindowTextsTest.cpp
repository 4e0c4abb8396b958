#include "TestPaths.h"
#include "WholeProgramFixture.h"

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
#include "core/Hooks.h"
#include "core/Login.h"
#include "core/SEH_RTFReader.h"
#include "core/about.h"
#include "core/karvex_mainsys_config.h"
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
#include "repairs/ReparaturClosed.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"
#include "repairs/inbox_resstrings.h"

#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"

#include "support/ClippedTexts.h"
#include "support/GermanTexts.h"
#include "support/KeysAndIcons.h"
#include "support/TestFiles.h"

#include "platform/ui/Mnemonics.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

using testsupport::ScriptedInteraction;

namespace {

// A language and the size of the screen the program runs on, on a light or a dark palette.
struct Desktop {
    const char* language;
    QSize screen;
    bool dark = false;
};

std::string desktopName(const ::testing::TestParamInfo<Desktop>& info)
{
    return QStringLiteral("%1_%2x%3")
        .arg(QLatin1String(info.param.language))
        .arg(info.param.screen.width())
        .arg(info.param.screen.height())
        .append(info.param.dark ? QStringLiteral("_dark") : QString())
        .toStdString();
}

// Every window, dialog and page of the program on a screen of 1366 × 768 and of 1024 × 768, in German
// and in English, and on a dark palette: each opens within the screen's free area, no tool bar folds
// a command behind its extension arrow, no text is cut off, every menu, menu item and button has a
// key of its own and every icon stands out from the window. Pictures of the screen with each go to
// the folder named by KARVEX_SCREENSHOT_DIR when it is set.
class WindowTexts : public WholeProgramFixture, public ::testing::WithParamInterface<Desktop> {
protected:
    // The names the database holds (the site, an installation, a part group, a department), which
    // windows show as values: names as long as users give them, for the choices filled from them.
    static inline const QStringList storedTexts{QStringLiteral("Werk Nord"), QStringLiteral("Hochregallager Halle 1 Regalzeile Nord"),
                                                QStringLiteral("Stützen und Rahmen mit Fußplatte"),
                                                QStringLiteral("Instandhaltung Hochregallager")};

    // The window made for a mode its dialog reads from a global when it shows; the mode before
    // comes back when the window goes.
    static QWidget* inMode(int& mode, int value, QWidget* window)
    {
        QObject::connect(window, &QObject::destroyed, [&mode, before = std::exchange(mode, value)] { mode = before; });
        return window;
    }

    // The offscreen screen is set when the application starts: a test for another size than this
    // process has runs again in a process of its own with a virtual screen of that size.
    static bool onScreenOf(QSize size)
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->size() == size;
    }

    static void runOnScreenOf(QSize size)
    {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("KARVEX_WINDOWTEXTS_SCREEN")) << "the screen of the test's own process was not set";
        QTemporaryDir folder;
        const QString config = folder.filePath(QStringLiteral("screen.json"));
        testsupport::writeFile(config, QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1, )"
                                                      R"("height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                                           .arg(size.width())
                                           .arg(size.height())
                                           .toUtf8());
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QStringLiteral("KARVEX_WINDOWTEXTS_SCREEN"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
        ASSERT_TRUE(child.waitForFinished(280000));
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }

    // The program as the entry starts it, in `language`, with a user holding every right logged in.
    void startIn(ScriptedInteraction& ui, const QString& language)
    {
        const QString lang = programDir_ + QStringLiteral("lang/");
        QDir().mkpath(lang);
        // Every translation file, as the build puts them beside the program.
        for (const QFileInfo& po : QDir(QStringLiteral(KARVEX_SOURCE_DIR "/lang")).entryInfoList({QStringLiteral("*.po")}, QDir::Files))
            QFile::copy(po.filePath(), lang + po.fileName());
        // The shipped quick-start documents, so the reader shows the one of its language.
        const QDir help(QStringLiteral(KARVEX_SOURCE_DIR "/help"));
        QDirIterator documents(help.path(), {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
        while (documents.hasNext()) {
            const QString target = programDir_ + QStringLiteral("help/") + help.relativeFilePath(documents.next());
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(documents.filePath(), target);
        }
        startWholeProgram(ui, language);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(platform::Translation::languageCode(), language);
    }

    void picture(QWidget& window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.screen()->grabWindow(0).save(folder + u'/' + name + QStringLiteral(".png"), "PNG");
    }

    // What does not fit, one a line, readable in a failure: on each page, the texts cut off, the
    // window beyond the screen's free area, the tool bars with commands behind their arrow, controls
    // without their own key, labels of an input without it as buddy, keys inside a value, icons
    // that do not stand out, and in English the German texts of the translations left in it.
    static std::string unfit(QWidget& window)
    {
        const bool english = platform::Translation::languageCode() == QLatin1String("en");
        const QStringList faults = testsupport::onEveryPage(window, [english](QWidget& shown) {
            return testsupport::clippedTexts(shown) + testsupport::offScreen(shown) + testsupport::mnemonicFaults(shown, storedTexts)
                   + testsupport::labelsWithoutTheirField(shown, storedTexts) + testsupport::illegibleIcons(shown)
                   + (english ? testsupport::germanTexts(shown) : QStringList());
        });
        return faults.join(u'\n').toStdString();
    }

    // The window shown as the program shows it, with its pages chosen in turn.
    std::string unfitIn(QWidget& window, const QString& name)
    {
        window.show();
        settle();
        const std::string faults = unfit(window);
        picture(window, name);
        window.hide();
        return faults;
    }
};

TEST_P(WindowTexts, EveryWindowFitsTheScreenAndItsTexts)
{
    if (!onScreenOf(GetParam().screen))
        return runOnScreenOf(GetParam().screen);
    const platform::ScreenFitting fitting;  // as the program's entry has it
    const platform::MnemonicKeys keys;
    std::optional<testsupport::DarkPalette> dark;
    if (GetParam().dark)
        dark.emplace();
    addChefWithEveryRight();
    db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, '%2')").arg(site).arg(storedTexts[1]));
    db->exec(QStringLiteral("insert into teilegroups (locid, bezeichnung) values (%1, '%2')").arg(site).arg(storedTexts[2]));
    db->exec(QStringLiteral("insert into areas (locid, name) values (%1, '%2')").arg(site).arg(storedTexts[3]));
    // An order on a part of the group, for the order window.
    db->exec(QStringLiteral("insert into teile (locid, bezeichnung, partgroup, public, expert, bestand) "
                            "select %1, 'Stütze', id, 1, 0, 7 from teilegroups").arg(site));
    db->exec(QStringLiteral("insert into mandate (locid, vlist, status, emptying, risiko, repdone, group_id, bauteil_id, position, ticket) "
                            "select %1, 0, 0, 0, 2, 0, partgroup, id, 'A1', 'T1' from teile").arg(site));
    const int order = db->scalar("select id from mandate").toInt();
    // An open report list holding the order, for the report lists' grids.
    db->exec(QStringLiteral("insert into statuslisten (locid, typ, status) values (%1, 0, 0)").arg(site));
    db->exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) select max(id), %1 from statuslisten").arg(order));
    // A stored damage report of the part, for the report window opened on it.
    db->exec(QStringLiteral("insert into inbox (locid, group_id, bauteil_id, position, level, bincount, erstellt_user, status) "
                            "select %1, partgroup, id, 'A1', 'A', 1, (select id from users where login = 'chef'), 0 from teile").arg(site));
    const int report = db->scalar("select id from inbox").toInt();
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
        {"damagereportedit", [report](QWidget* p) { return inMode(InboxEditID, report, new TInBoxForm(p)); }},
        {"supplier", [](QWidget* p) { return new TLieferantEditForm(p); }},
        {"suppliers", [](QWidget* p) { return new TLieferantenListForm(p); }},
        {"partgroups", [](QWidget* p) { return new TPartGroupListForm(p); }},
        {"stockcorrection", [](QWidget* p) { return inMode(BestandMode, 1, new TTeileBestandForm(p)); }},
        {"bookout", [](QWidget* p) { return inMode(BestandMode, 2, new TTeileBestandForm(p)); }},
        {"order", [order](QWidget* p) { return inMode(ReparaturMandateID, order, new TReparaturClosedForm(p)); }},
        {"part", [](QWidget* p) { return new TTeileEditForm(p); }},
        {"parts", [](QWidget* p) { return new TTeileListForm(p); }},
    };
    const QString language = QString::fromLatin1(GetParam().language);
    const QString desktop = QString::fromStdString(desktopName(::testing::TestParamInfo<Desktop>(GetParam(), 0)));
    ScriptedInteraction ui;
    startIn(ui, language);
    ASSERT_TRUE(LoginForm);
    EXPECT_EQ(unfitIn(*LoginForm, desktop + QStringLiteral("_login")), std::string());
    for (int i = 0; i < form->MainPageControl->count(); ++i) {
        QWidget* page = form->MainPageControl->widget(i);
        form->ShowPage(page);
        settle();
        picture(*form, desktop + u'_' + page->objectName());
    }
    EXPECT_EQ(unfit(*form), std::string()) << "main window";
    // A note of a stored command beside the status bar's panels, as it shows for a while.
    ShowStatusNote(rsreportmadeorder.text().arg(4711).arg(4712));
    settle();
    EXPECT_EQ(testsupport::clippedTexts(*form->StatusBar).join(u'\n').toStdString(), std::string()) << "status bar with a note";
    picture(*form, desktop + QStringLiteral("_statusnote"));
    ShowStatusNote(QString());
    for (const auto& [name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window(make(form.get()));
        EXPECT_EQ(unfitIn(*window, desktop + u'_' + QLatin1String(name)), std::string());
    }
    platform::report::ReportEngine engine;
    platform::report::ReportDesigner designer(engine);
    EXPECT_EQ(unfitIn(designer, desktop + QStringLiteral("_designer")), std::string());
}

// The walk's key checks on a window with one fault of each kind beside the same done right.
TEST(WindowTextsChecks, FindLabelsWithoutTheirFieldCommandsWithoutAKeyAndKeysInValues)
{
    QWidget window;
    window.setObjectName(QStringLiteral("Fixture"));
    auto* grid = new QGridLayout(&window);
    const auto add = [grid](QWidget* w, int row, int column) {
        w->setObjectName(QStringLiteral("w%1%2").arg(row).arg(column));
        grid->addWidget(w, row, column);
        return w;
    };
    auto* withBuddy = static_cast<QLabel*>(add(new QLabel(QStringLiteral("&Name")), 0, 0));
    withBuddy->setBuddy(add(new QLineEdit, 0, 1));
    add(new QLabel(QStringLiteral("Ort")), 1, 0);  // beside a field, no buddy
    add(new QLineEdit, 1, 1);
    add(new QLabel(QStringLiteral("Typ")), 2, 0);  // above a field, no buddy
    add(new QComboBox, 3, 0);
    add(new QLabel(QStringLiteral("Nur Text")), 4, 0);  // beside a button: no field
    add(new QPushButton(QStringLiteral("&Wählen")), 4, 1);
    add(new QPushButton(QStringLiteral("Nw")), 5, 0);  // a command without a key, its letters others' keys
    add(new QPushButton(QStringLiteral("#&FFFFFF")), 5, 1);
    add(new QPushButton(QStringLiteral("&Werk Nord")), 6, 0);
    add(new QPushButton(QStringLiteral("12")), 6, 1);  // a value without a key is right
    window.show();
    QApplication::processEvents();
    const QStringList faults = testsupport::labelsWithoutTheirField(window) + testsupport::mnemonicFaults(window, {QStringLiteral("Werk Nord")});
    EXPECT_EQ(faults, (QStringList{
                          QStringLiteral("Fixture: label w10 \"Ort\" without its field w11 as buddy"),
                          QStringLiteral("Fixture: label w20 \"Typ\" without its field w30 as buddy"),
                          QStringLiteral("Fixture: no key on w50 \"Nw\""),
                          QStringLiteral("Fixture: key in the value w51 \"#&FFFFFF\""),
                          QStringLiteral("Fixture: key in the value w60 \"&Werk Nord\""),
                      }));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowTexts,
                         ::testing::Values(Desktop{"de", {1366, 768}}, Desktop{"en", {1366, 768}},
                                           Desktop{"de", {1024, 768}}, Desktop{"en", {1024, 768}},
                                           Desktop{"de", {1366, 768}, true}),
                         desktopName);

}  // namespace
