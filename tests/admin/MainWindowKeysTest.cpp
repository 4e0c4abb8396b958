#include "TestPaths.h"
#include "WholeProgramFixture.h"

#include "core/Karvex_MainPrg.h"

#include "support/KeysAndIcons.h"
#include "support/ScriptedInteraction.h"

#include "platform/text/Translation.h"
#include "platform/ui/ListKeys.h"
#include "platform/ui/Mnemonics.h"

#include <QAction>
#include <QDir>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QScreen>

#include <algorithm>
#include <map>

using testsupport::ScriptedInteraction;

namespace {

// Answers every prompt as closed or cancelled and counts them: the commands a key starts run to
// their first question and stop there.
class AnswersNothing : public platform::Interaction {
public:
    int prompts = 0;
    platform::Answer message(const platform::MessageRequest&) override { return ++prompts, platform::Answer::Closed; }
    platform::InputResult input(const platform::InputRequest&) override { return ++prompts, platform::InputResult{}; }
    platform::FileDialogResult fileDialog(const platform::FileDialogRequest&) override { return ++prompts, platform::FileDialogResult{}; }
    platform::PrintChoice printDialog(const platform::PrintRequest&) override { return ++prompts, platform::PrintChoice{}; }
    QStringList printerNames() override { return {}; }
    QString currentPrinterName() override { return {}; }
    void setCurrentPrinterName(const QString&) override {}
    int execDialog(QDialog&) override { return ++prompts, 0; }
    platform::ProcessResult startProcess(const platform::ProcessRequest&) override { return ++prompts, platform::ProcessResult{}; }
    bool openDocument(const QString&) override { return ++prompts, false; }
    bool restartProgram() override { return false; }
    void requestEnd(int) override {}
    bool endRequested() const override { return false; }
    int endCode() const override { return 0; }
};

// The main window in German and in English, "chef" with every right logged in, with an
// installation, a part of a group and an order on it in the lists.
class MainWindowKeys : public WholeProgramFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void startProgram()
    {
        addChefWithEveryRight();
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Halle 1')").arg(site));
        db->exec(QStringLiteral("insert into teilegroups (locid, bezeichnung) values (%1, 'Rahmen')").arg(site));
        db->exec(QStringLiteral("insert into teile (locid, bezeichnung, partgroup, public, expert, bestand) "
                                "select %1, 'Stütze', id, 1, 0, 7 from teilegroups").arg(site));
        db->exec(QStringLiteral("insert into mandate (locid, vlist, status, emptying, risiko, repdone, group_id, bauteil_id, position, ticket) "
                                "select %1, 0, 0, 0, 2, 0, partgroup, id, 'A1', 'T1' from teile").arg(site));
        const QString lang = programDir_ + QStringLiteral("lang/");
        QDir().mkpath(lang);
        for (const QFileInfo& po : QDir(QStringLiteral(KARVEX_SOURCE_DIR "/lang")).entryInfoList({QStringLiteral("*.po")}, QDir::Files))
            QFile::copy(po.filePath(), lang + po.fileName());
        startWholeProgram(ui, QString::fromLatin1(GetParam()));
        if (HasFatalFailure())
            return;
        ASSERT_EQ(platform::Translation::languageCode(), QString::fromLatin1(GetParam()));
        form->show();
        QApplication::setActiveWindow(form.get());
        settle();
    }

    // The pages the side bar and the menus open; the info board is open from the start.
    QList<QWidget*> pages() const
    {
        return {form->TabSheet_Kontrollen, form->TabSheet_Anlagen, form->TabSheet_Teile, form->TabSheet_Reparaturen,
                form->TabSheet_MailLog};
    }

    // The page shown, with its keys given as when Alt is pressed.
    void show(QWidget* page)
    {
        form->ShowPage(page);
        settle();
        platform::assignMnemonics(*form);
    }

    // Typed on the list with the focus on it.
    void type(QWidget* list, const QKeySequence& key)
    {
        QApplication::setActiveWindow(form.get());
        list->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list, key[0].key(), key[0].keyboardModifiers());
        settle();
    }

    // With KARVEX_SCREENSHOT_DIR set, a picture of the window and its keys as a list go there.
    void picture(const QString& name)
    {
        const QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        const QString stem = folder + u'/' + QLatin1String(GetParam()) + u'_' + name;
        form->screen()->grabWindow(0).save(stem + QStringLiteral(".png"), "PNG");
        QFile list(stem + QStringLiteral(".txt"));
        if (!list.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        QStringList lines;
        for (const testsupport::keys::Keyed& k : testsupport::keyedControls(*form)) {
            const QChar key = testsupport::keys::markedKey(k.text);
            lines << (key.isNull() ? QStringLiteral("  ") : QStringLiteral("%1 ").arg(key)) + k.text.section(u'\t', 0, 0) + QStringLiteral("   ") + k.path;
        }
        for (QToolButton* button : form->findChildren<QToolButton*>())
            if (button->isVisible() && button->toolButtonStyle() == Qt::ToolButtonIconOnly && !button->toolTip().isEmpty())
                lines << QStringLiteral("tip ") + button->toolTip() + QStringLiteral("   ") + testsupport::keys::pathOf(button);
        list.write(lines.join(u'\n').toUtf8() + '\n');
    }

    // The values the lists show: the installation, the part group, the part, the order's place and ticket.
    static inline const QStringList storedTexts{QStringLiteral("Halle 1"), QStringLiteral("Rahmen"), QStringLiteral("Stütze"),
                                                QStringLiteral("A1"), QStringLiteral("T1")};
    const platform::MnemonicKeys keys;  // as the program's entry has them
    ScriptedInteraction ui;
};

// Every order of opening the five pages, and in each the inner pages of the repairs shown in turn:
// each control keeps the key it had the first time it showed.
TEST_P(MainWindowKeys, EveryKeyStaysWhateverPagesAreOpenAndInWhatOrderTheyOpened)
{
    startProgram();
    if (HasFatalFailure())
        return;
    std::map<QString, std::pair<QString, QString>> first;  // path: the text with its key, and when
    QStringList faults;
    const auto record = [&](const QString& when) {
        for (const testsupport::keys::Keyed& k : testsupport::keyedControls(*form)) {
            const QChar key = testsupport::keys::markedKey(k.text);
            const auto [at, added] = first.try_emplace(k.path, k.text, when);
            if (!added && testsupport::keys::markedKey(at->second.first) != key)
                faults << k.path + QStringLiteral(": \"") + at->second.first + QStringLiteral("\" (") + at->second.second
                              + QStringLiteral("), \"") + k.text + QStringLiteral("\" (") + when + u')';
        }
    };
    const QList<QWidget*> all = pages();
    QList<int> order{0, 1, 2, 3, 4};
    do {
        form->HideAllPages();
        QString when;
        for (const int i : order) {
            show(all[i]);
            when += all[i]->objectName() + u' ';
            record(when);
            if (all[i] == form->TabSheet_Reparaturen) {
                form->PageControl_Reparaturen->setCurrentIndex(1);
                settle();
                platform::assignMnemonics(*form);
                record(when + QStringLiteral("(report lists)"));
                form->PageControl_Reparaturen->setCurrentIndex(0);
                settle();
            }
        }
        if (order == QList<int>{0, 1, 2, 3, 4})
            picture(QStringLiteral("keys_all_pages_open"));
        if (order == QList<int>{4, 3, 2, 1, 0}) {
            form->HideAllPages();
            show(all[3]);
            picture(QStringLiteral("keys_repairs_alone"));
        }
    } while (std::next_permutation(order.begin(), order.end()) && faults.size() < 20);
    EXPECT_EQ(faults.join(u'\n').toStdString(), std::string());
    // With every page open, each page's labels and commands have their keys and none twice.
    for (QWidget* page : all) {
        show(page);
        EXPECT_EQ(testsupport::mnemonicFaults(*form, storedTexts).join(u'\n').toStdString(), std::string()) << page->objectName().toStdString();
        EXPECT_EQ(testsupport::labelsWithoutTheirField(*form, storedTexts).join(u'\n').toStdString(), std::string())
            << page->objectName().toStdString();
    }
}

// Each icon-only command of the pages' tool bars and of the side bar names its key in its tool tip;
// on a page the key works from each of the command's lists, and no two commands of a list, nor a
// command and the window's menus, F1 (help) or F2 (a picker), share one.
TEST_P(MainWindowKeys, EveryIconOnlyCommandHasAKeyInItsToolTipThatWorksFromItsList)
{
    startProgram();
    if (HasFatalFailure())
        return;
    QSet<QKeySequence> windowKeys{QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_F2)};
    for (const QAction* action : form->findChildren<QAction*>())
        if (!action->shortcut().isEmpty())
            windowKeys.insert(action->shortcut());
    AnswersNothing none;
    const platform::ScopedInteraction answering(none);
    QStringList faults;
    int worked = 0;
    for (QWidget* page : QList<QWidget*>{form->TabSheet_Info} + pages()) {
        show(page);
        std::map<std::pair<QString, QString>, QString> onList;  // list and key: the command
        for (QToolButton* button : page->findChildren<QToolButton*>()) {
            // A tab bar's scroll arrows are the tab bar's.
            if (!button->isVisible() || button->toolButtonStyle() != Qt::ToolButtonIconOnly || qobject_cast<QTabBar*>(button->parentWidget()))
                continue;
            const QString name = page->objectName() + u'/' + button->objectName();
            const QKeySequence key = platform::ListKeys::keyOf(*button);
            if (key.isEmpty()) {
                faults << name + QStringLiteral(": no key");
                continue;
            }
            if (!button->toolTip().endsWith(QStringLiteral(" (") + platform::keyText(key) + u')'))
                faults << name + QStringLiteral(": the tool tip \"") + button->toolTip() + QStringLiteral("\" does not name its key");
            if (windowKeys.contains(key))
                faults << name + QStringLiteral(": a key of the window's, ") + key.toString();
            for (const QString& listName : platform::ListKeys::listsOf(*button)) {
                const auto [at, added] = onList.try_emplace({listName, key.toString()}, button->objectName());
                if (!added)
                    faults << name + QStringLiteral(": the key of ") + at->second + QStringLiteral(" on ") + listName;
                QWidget* list = page->findChild<QWidget*>(listName);
                if (!list)
                    faults << name + QStringLiteral(": no list ") + listName;
                if (!list || !list->isVisible() || !button->isVisible() || !button->isEnabled())
                    continue;
                QSignalSpy clicks(button, &QToolButton::clicked);
                type(list, key);
                if (clicks.size() != 1)
                    faults << name + QStringLiteral(": ") + key.toString() + QStringLiteral(" on ") + listName + QStringLiteral(" clicked it ")
                                  + QString::number(clicks.size()) + QStringLiteral(" times");
                worked += int(clicks.size());
            }
        }
    }
    EXPECT_EQ(faults.join(u'\n').toStdString(), std::string());
    EXPECT_GE(worked, 20);  // most commands are enabled for "chef" with a record in each list
    for (QToolButton* button : {form->ToolButton_Add_Inbox, form->SpeedButton_MoveXPMenu})
        EXPECT_TRUE(button->toolTip().endsWith(u')')) << button->toolTip().toStdString();
}

// The parts page from the keyboard: Insert opens a new part, Return the part of the row as a double
// click does, the part groups and the suppliers their lists, and no Tab is needed for any.
TEST_P(MainWindowKeys, ThePartsListOpensItsDialogsByTheirKeys)
{
    startProgram();
    if (HasFatalFailure())
        return;
    show(form->TabSheet_Teile);
    QWidget* list = form->DBGrid_Teile;
    const struct {
        QKeySequence key;
        const char* dialog;
    } cases[] = {
        {QKeySequence(Qt::Key_Insert), "TeileEditForm"},
        {QKeySequence(Qt::Key_Return), "TeileEditForm"},
        {QKeySequence(Qt::CTRL | Qt::Key_G), "PartGroupListForm"},
        {QKeySequence(Qt::CTRL | Qt::Key_U), "LieferantenListForm"},
    };
    for (const auto& c : cases) {
        ui.expectDialog(0, QLatin1String(c.dialog));
        type(list, c.key);
        EXPECT_EQ(ui.pendingExpectations(), 0u) << c.dialog << " by " << c.key.toString().toStdString();
    }
    if (!qEnvironmentVariableIsEmpty("KARVEX_SCREENSHOT_DIR")) {
        const QToolButton* groups = form->PageControl<QToolButton>("ToolButton_PartGroupList");
        QToolTip::showText(groups->mapToGlobal(QPoint(4, groups->height())), groups->toolTip(), form.get());
        settle();
        picture(QStringLiteral("parts_tooltip"));
        QToolTip::hideText();
    }
    // A double click and Return open the same.
    ui.expectDialog(0, QStringLiteral("TeileEditForm"));
    Q_EMIT form->DBGrid_Teile->dblClick();
    settle();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowKeys, ::testing::Values("de", "en"));

}  // namespace
