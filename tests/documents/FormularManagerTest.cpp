/*
 * Drives the form-template manager dialog through scripted interaction and checks its tree, its
 * list of unused files, its buttons and the rows it writes to the templates table. Each test
 * writes .lrf files into the template folder and binds rows with bindTemplate. showManager then
 * sets the right, opens the dialog through documents::ShowFormularManager, runs the test's lambda
 * while the dialog is open and accepts it. Each test queues the file dialog, input, message or
 * dialog it expects before the click that raises it. After the dialog closes, rows() reads the
 * table back as short strings for comparison.
 */
#include "DocumentsFixture.h"
#include "TestPaths.h"

#include "documents/FormularManager.h"
#include "documents/FormularManager_resstrings.h"

#include "platform/files/Zip.h"
#include "platform/text/Translation.h"

#include "support/NoRightTexts.h"
#include "support/TestFiles.h"

#include <QListWidget>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>

using testsupport::ScriptedInteraction;

// Fixture holding a TFormularManagerForm that SetUp creates and TearDown releases before the base
// fixture's TearDown; the first test inspects it after the dialog has closed.
class FormularManagerTest : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // Built only after the base SetUp has run.
        manager = std::make_unique<TFormularManagerForm>();
    }
    void TearDown() override
    {
        // Released first, the reverse of SetUp's order.
        manager.reset();
        DocumentsFixture::TearDown();
    }

    // Writes name.lrf into the template folder. The default content is a minimal karvex-report
    // element, so a test that only needs a present file passes no content.
    void file(const QString& name, const QByteArray& content = "<karvex-report version=\"1\"/>")
    {
        testsupport::writeFile(templateDir() + name + ".lrf", content);
    }

    // The manager shown as the menu shows it; `inside` runs while it is open.
    void showManager(ScriptedInteraction& ui, const std::function<void(TFormularManagerForm&)>& inside)
    {
        // Grants rfrmdsgn, without which ShowFormularManager shows only a message and no dialog
        // (see OnlyTheDesignerRightOpensTheManager).
        CurrentUser.rfrmdsgn = 1;
        // The dialog expectation must be queued before ShowFormularManager runs the dialog. The
        // handler casts the dialog to the form, runs the test body and accepts, which returns
        // control to this helper.
        ui.expectDialog(
            [&](QDialog& d) {
                inside(static_cast<TFormularManagerForm&>(d));
                d.accept();
            },
            "FormularManagerForm");
        documents::ShowFormularManager();
    }

    // Returns the first-column texts of a node's direct children in tree order, the shape the
    // tests compare with expected lists.
    static QStringList children(const QTreeWidgetItem* node)
    {
        QStringList out;
        for (int i = 0; i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }

    // Reads the templates table ordered by id and formats each row as
    // site/ugroup/template/p<public>/s<std>, where site is "hier" for this fixture's site and
    // "andere" for any other locid. For example, a row of this site with ugroup 1420, template
    // Neu, public 0 and std 1 reads hier/1420/Neu/p0/s1.
    QStringList rows(const QString& where = "1 = 1")
    {
        QStringList out;
        // The filter is pasted into the SQL text as it stands; the default 1 = 1 selects every
        // row.
        platform::Query q(&db->connection(), "select locid, ugroup, template, public, std from templates where " + where + " order by id");
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1/%2/%3/p%4/s%5")
                       .arg(q.fieldByName("locid").asInteger() == site ? "hier" : "andere")
                       .arg(q.fieldByName("ugroup").asInteger())
                       .arg(q.fieldByName("template").asString())
                       .arg(q.fieldByName("public").asInteger())
                       .arg(q.fieldByName("std").asInteger());
        return out;
    }

    static void select(TFormularManagerForm& f, QTreeWidgetItem* node)
    {
        // An ASSERT in a void helper only returns from the helper, so a null node records a
        // failure and leaves the current item unchanged.
        ASSERT_TRUE(node);
        f.TreeView1->setCurrentItem(node);
    }

    // Unbinds the selected template, answering its question with Yes.
    static void unbind(ScriptedInteraction& ui, TFormularManagerForm& f)
    {
        // The confirmation is matched only by its opening, which quotes the selected node's text.
        // Answering Yes lets the click go on to unbind.
        ui.expectMessageContaining("Einbindung von „" + f.TreeView1->currentItem()->text(0) + "“ in ", platform::Answer::Yes);
        f.ToolButton_DelTemplate->click();
    }

    // The fixture's form, alive from SetUp to TearDown.
    std::unique_ptr<TFormularManagerForm> manager;
};

// Binds one template of this site as default and not public, and two public ones under sub-kind
// 1420, one of which has no file. A fourth is bound under another site. The test then checks the
// tree, the unused list, the buttons and the drawing.
TEST_F(FormularManagerTest, TreeShowsKindsSubKindsAndTheSiteTemplatesAndTheListTheFilesNoSiteUses)
{
    for (const char* name : {"Prüfbericht", "Auftragsliste", "Fremd", "Frei", "Frei 2"})
        file(QString::fromUtf8(name));
    const int tid = bindTemplate(1100, 1110, "Prüfbericht", 0, 1);
    bindTemplate(1400, 1420, "Auftragsliste", 1, 0);
    // No file Verschwunden is written, so this binding's node is drawn red.
    bindTemplate(1400, 1420, "Verschwunden", 1, 0);
    // site + 1 binds Fremd for another site. It is absent from this tree but still keeps Fremd out
    // of the unused list.
    bindTemplate(1000, 1010, "Fremd", 1, 1, site + 1);
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        EXPECT_EQ(f.windowTitle(), "Formular Manager");
        ASSERT_EQ(f.TreeView1->topLevelItemCount(), 1);
        QTreeWidgetItem* root = f.TreeView1->topLevelItem(0);
        EXPECT_EQ(root->text(0), "Alle Formulare");
        // The root carries no node data, so NodeData returns an empty optional.
        EXPECT_FALSE(TFormularManagerForm::NodeData(root));
        EXPECT_EQ(children(root), (QStringList{"Beräumung", "Eingang", "Kontrollen", "Meldungen", "Reparaturen"}));
        // Every kind node has exactly the two sub-kinds Reports and Listen, in that order.
        for (int i = 0; i < root->childCount(); ++i)
            EXPECT_EQ(children(root->child(i)), (QStringList{"Reports", "Listen"}));
        EXPECT_EQ(children(f.SubKindNode(1420)), (QStringList{"Auftragsliste", "Verschwunden"}));
        EXPECT_TRUE(children(f.SubKindNode(1010)).isEmpty()) << "another site's binding is not in this tree";
        const std::optional<rNodeData> d = TFormularManagerForm::NodeData(f.TemplateNode(tid));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->HGroup, 1100);
        EXPECT_EQ(d->UGroup, 1110);
        EXPECT_EQ(d->Template, "Prüfbericht");
        EXPECT_EQ(d->Public, 0);
        EXPECT_EQ(d->Std, 1);
        // A kind node carries data with UGroup and Tid both -1, which sets it apart from sub-kind
        // and template nodes.
        const std::optional<rNodeData> kind = TFormularManagerForm::NodeData(f.SubKindNode(1110)->parent());
        EXPECT_EQ(kind->UGroup, -1);
        EXPECT_EQ(kind->Tid, -1);
        // Prüfbericht and Auftragsliste are bound here and Fremd at the other site, which leaves
        // only the two free files.
        EXPECT_EQ(f.UnusedNames(), (QStringList{"Frei", "Frei 2"})) << "bound by some site counts as used";
        // With nothing selected, only the archive button is on, since unused files exist.
        EXPECT_TRUE(f.ToolButton_Zip->isEnabled());
        for (QToolButton* b : {f.ToolButton_AddTemplate, f.ToolButton_EditTemplate, f.ToolButton_DelTemplate,
                               f.ToolButton_SetStar, f.ToolButton_SetPublic})
            EXPECT_FALSE(b->isEnabled());

        // Drawing: the default bold, not public grey, a missing file red; sub-kind nodes plain.
        QTreeWidgetItem* bericht = f.TemplateNode(tid);
        EXPECT_TRUE(bericht->font(0).bold());
        // A template that is not public is drawn in the palette's Dark colour.
        EXPECT_EQ(bericht->foreground(0).color(), f.TreeView1->palette().color(QPalette::Dark));
        // child(1) is Verschwunden, the second entry of the sub-kind's children.
        QTreeWidgetItem* missing = f.SubKindNode(1420)->child(1);
        EXPECT_EQ(missing->foreground(0).color(), QColor(Qt::red));
        EXPECT_FALSE(missing->font(0).bold());
        EXPECT_EQ(f.SubKindNode(1420)->child(0)->foreground(0).style(), Qt::NoBrush) << "public, present";
        EXPECT_EQ(f.SubKindNode(1010)->foreground(0).style(), Qt::NoBrush) << "an empty sub-kind node is never grey";
    });
    // The fixture's form has no top-level items once the dialog has closed.
    EXPECT_EQ(manager->TreeView1->topLevelItemCount(), 0) << "closing empties the tree";
}

// Each case selects a node and compares the five buttons and the publish tooltip. On a template
// node the tooltip offers the opposite of its public state; on any other node it shows the neutral
// text.
TEST_F(FormularManagerTest, SelectionEnablesTheCommandsOfTheNode)
{
    file("Liste");
    const int std = bindTemplate(1000, 1020, "Liste", 1, 1);
    const int other = bindTemplate(1000, 1020, "Weg", 0, 0);
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        struct Case {
            QTreeWidgetItem* node;
            bool add, rename, del, star, pub;
            const char* hint;
        };
        // The root and kind nodes enable nothing and a sub-kind enables only add. The public
        // default template enables add, rename, unbind and publish but not set-default. The other
        // template, which has no file, enables all but rename.
        const Case cases[] = {
            {f.TreeView1->topLevelItem(0), false, false, false, false, false, "Veröffentlichung"},
            {f.SubKindNode(1020)->parent(), false, false, false, false, false, "Veröffentlichung"},
            {f.SubKindNode(1020), true, false, false, false, false, "Veröffentlichung"},
            {f.TemplateNode(std), true, true, true, false, true, "nicht veröffentlichen"},
            {f.TemplateNode(other), true, false, true, true, true, "öffentlich freigeben"},
        };
        for (const Case& c : cases) {
            select(f, c.node);
            const std::string at = c.node->text(0).toStdString();
            EXPECT_EQ(f.ToolButton_AddTemplate->isEnabled(), c.add) << at;
            EXPECT_EQ(f.ToolButton_EditTemplate->isEnabled(), c.rename) << at;
            EXPECT_EQ(f.ToolButton_DelTemplate->isEnabled(), c.del) << at;
            EXPECT_EQ(f.ToolButton_SetStar->isEnabled(), c.star) << at;
            EXPECT_EQ(f.ToolButton_SetPublic->isEnabled(), c.pub) << at;
            EXPECT_EQ(f.ToolButton_SetPublic->toolTip(), QString::fromUtf8(c.hint)) << at;
        }
    });
}

// Adds templates through the add button, whose file dialog the script answers with a path. A file
// from outside is copied into the folder; a name that already exists there is bound without
// overwriting the folder's file.
TEST_F(FormularManagerTest, BindingFromTheFileDialog)
{
    QTemporaryDir outside;
    testsupport::writeFile(outside.filePath("Neu.lrf"), "neu");
    testsupport::writeFile(outside.filePath("Da.lrf"), "von draußen");
    testsupport::writeFile(outside.filePath("Zwei.lrf"), "zwei");
    file("Da", "im Ordner");
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        select(f, f.SubKindNode(1420));
        // The file answer is queued before the click that opens the dialog.
        ui.expectOpenFile(outside.filePath("Neu.lrf"));
        f.ToolButton_AddTemplate->click();
        // The last recorded call holds the file dialog request, checked for its filter, extension
        // and start folder.
        const platform::FileDialogRequest& request = ui.calls().back().file;
        EXPECT_EQ(request.filter, "Formular Dateien (*.lrf) |*.lrf");
        EXPECT_EQ(request.defaultExtension, "lrf");
        EXPECT_EQ(request.startFolder, templateDir());
        QTreeWidgetItem* first = f.TreeView1->currentItem();
        ASSERT_TRUE(TFormularManagerForm::IsTemplateNode(first));
        EXPECT_EQ(first->parent(), f.SubKindNode(1420));
        // The first binding of an empty sub-kind becomes its default and is drawn bold.
        EXPECT_TRUE(first->font(0).bold()) << "the first of the sub-kind is its default";
        EXPECT_EQ(readFile(templateDir() + "Neu.lrf"), "neu") << "copied into the folder";

        // A template node selected: the new one goes under its sub-kind; a name in the folder is
        // bound as it is there, not copied over.
        ui.expectOpenFile(outside.filePath("Da.lrf"));
        // A template node is now current, yet the new binding still goes under its sub-kind 1420.
        f.ToolButton_AddTemplate->click();
        QTreeWidgetItem* second = f.TreeView1->currentItem();
        EXPECT_EQ(second->parent(), f.SubKindNode(1420));
        EXPECT_EQ(second->text(0), "Da");
        EXPECT_FALSE(second->font(0).bold());
        // The folder's copy keeps its own content; the outside file's content was not written over
        // it.
        EXPECT_EQ(readFile(templateDir() + "Da.lrf"), "im Ordner");
        EXPECT_FALSE(f.UnusedNames().contains("Da"));

        // Bound twice to one sub-kind: refused.
        ui.expectOpenFile(templateDir() + "Da.lrf");
        ui.expectMessage("Da\n\rFormular wird bereits benutzt");
        f.ToolButton_AddTemplate->click();
        ui.expectFileCancel();
        f.ToolButton_AddTemplate->click();
        // The same file under another kind is fine.
        select(f, f.SubKindNode(1010));
        ui.expectOpenFile(templateDir() + "Da.lrf");
        f.ToolButton_AddTemplate->click();
    });
    // Three rows in id order: the refused add and the cancelled add wrote nothing.
    EXPECT_EQ(rows(), (QStringList{"hier/1420/Neu/p0/s1", "hier/1420/Da/p0/s0", "hier/1010/Da/p0/s1"}));
    // Every queued expectation was consumed.
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(FormularManagerTest, BindingAnUnusedFileByDoubleClick)
{
    file("Frei");
    file("Auch frei");
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        // Rows are chosen by name through UnusedNames, not by a fixed index.
        f.ListBox->setCurrentRow(f.UnusedNames().indexOf("Frei"));
        select(f, f.SubKindNode(1510)->parent());
        // With a kind node current, the double click binds nothing and both files stay in the
        // list.
        f.ListBoxDblClick();
        EXPECT_EQ(f.UnusedNames().size(), 2) << "a kind node takes no template";
        select(f, f.SubKindNode(1510));
        f.ListBox->setCurrentRow(f.UnusedNames().indexOf("Frei"));
        // With the sub-kind current, the chosen file is bound, leaves the unused list and appears
        // as the sub-kind's only child.
        f.ListBoxDblClick();
        EXPECT_EQ(f.UnusedNames(), QStringList{"Auch frei"});
        EXPECT_EQ(children(f.SubKindNode(1510)), QStringList{"Frei"});
    });
    // The only row is this site's default, not public.
    EXPECT_EQ(rows(), QStringList{"hier/1510/Frei/p0/s1"});
}

TEST_F(FormularManagerTest, RenamingMovesTheFileAndTheRowAndRefusesBadNames)
{
    file("Alt", "alt");
    file("Belegt", "belegt");
    // Three rows name Alt: the selected one, one under another sub-kind of this site, and one of
    // another site.
    const int tid = bindTemplate(1600, 1620, "Alt", 1, 1);
    bindTemplate(1600, 1610, "Alt", 1, 1);
    bindTemplate(1600, 1620, "Alt", 1, 0, site + 1);
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        select(f, f.TemplateNode(tid));
        struct Case {
            const char* input;
            const char* message;
        };
        // An existing name, whether another file or the template's own, gives the exists message.
        // Empty names, names with path parts, .. or just the extension give rsinvalidtemplatename.
        const Case refused[] = {
            {"Belegt", "Datei exitiert bereits"},
            {"Alt", "Datei exitiert bereits"},
            {"", nullptr},
            {"../x", nullptr},
            {"a\\b", nullptr},
            {"..", nullptr},
            {".lrf", nullptr},
        };
        // Each refused name queues its input answer and its message before the click; afterwards
        // nothing has changed.
        for (const Case& c : refused) {
            ui.expectInput("Bitte geben Sie den neuen Dateinamen ein.", QString::fromUtf8(c.input));
            ui.expectMessage(c.message ? QString::fromUtf8(c.message) : rsinvalidtemplatename.text());
            f.ToolButton_EditTemplate->click();
        }
        // Cancelling the input box changes nothing.
        ui.expectInputCancel("Bitte geben Sie den neuen Dateinamen ein.");
        f.ToolButton_EditTemplate->click();
        EXPECT_EQ(f.TemplateNode(tid)->text(0), "Alt");
        EXPECT_EQ(readFile(templateDir() + "Belegt.lrf"), "belegt");
        EXPECT_EQ(readFile(templateDir() + "Alt.lrf"), "alt");

        // From the input Räumliste.lrf.alt, the node, its data and the file all end as Räumliste.
        ui.expectInput("Bitte geben Sie den neuen Dateinamen ein.", "Räumliste.lrf.alt");
        f.ToolButton_EditTemplate->click();
        // The input box was offered the current name as its default and Ihre Eingabe as its
        // prompt.
        EXPECT_EQ(ui.inputs().back().defaultText, "Alt");
        EXPECT_EQ(ui.inputs().back().prompt, "Ihre Eingabe");
        EXPECT_EQ(f.TemplateNode(tid)->text(0), "Räumliste");
        EXPECT_EQ(TFormularManagerForm::NodeData(f.TemplateNode(tid))->Template, "Räumliste");
        // The file was moved, so this site's other row, which still names Alt, has lost its file
        // and is drawn red.
        EXPECT_EQ(f.SubKindNode(1610)->child(0)->foreground(0).color(), QColor(Qt::red)) << "the other row misses its file";
    });
    EXPECT_EQ(readFile(templateDir() + "Räumliste.lrf"), "alt");
    EXPECT_FALSE(QFileInfo::exists(templateDir() + "Alt.lrf"));
    // Only the selected row was renamed; the other sub-kind's row and the other site's row still
    // name Alt.
    EXPECT_EQ(rows(), (QStringList{"hier/1620/Räumliste/p1/s1", "hier/1610/Alt/p1/s1", "andere/1620/Alt/p1/s0"}));
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(FormularManagerTest, UnbindingKeepsTheFileAndListsItOnlyWhenNoSiteUsesIt)
{
    file("Einmal");
    file("Zweimal");
    file("Anderswo");
    // Einmal is bound once, Zweimal twice at this site, and Anderswo here and at site + 1.
    const int once = bindTemplate(1000, 1010, "Einmal", 1, 1);
    const int twiceA = bindTemplate(1000, 1010, "Zweimal", 1, 0);
    const int twiceB = bindTemplate(1400, 1420, "Zweimal", 1, 0);
    const int elsewhere = bindTemplate(1500, 1510, "Anderswo", 1, 0);
    bindTemplate(1500, 1510, "Anderswo", 1, 0, site + 1);
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        // Every file is bound, so the unused list is empty and archiving is off.
        EXPECT_TRUE(f.UnusedNames().isEmpty());
        EXPECT_FALSE(f.ToolButton_Zip->isEnabled());
        // After each unbind the template node is gone and its sub-kind node becomes current.
        for (int tid : {once, twiceA, elsewhere}) {
            QTreeWidgetItem* parent = f.TemplateNode(tid)->parent();
            select(f, f.TemplateNode(tid));
            unbind(ui, f);
            EXPECT_EQ(f.TemplateNode(tid), nullptr);
            EXPECT_EQ(f.TreeView1->currentItem(), parent);
        }
        // Only Einmal became unused: Zweimal is still bound at 1420 and Anderswo at the other
        // site.
        EXPECT_EQ(f.UnusedNames(), QStringList{"Einmal"}) << "still bound elsewhere: not unused";
        EXPECT_TRUE(f.ToolButton_Zip->isEnabled());
        select(f, f.TemplateNode(twiceB));
        // Unbinding the last Zweimal row makes that file unused too.
        unbind(ui, f);
        EXPECT_EQ(f.UnusedNames(), (QStringList{"Einmal", "Zweimal"}));
    });
    EXPECT_EQ(rows(), QStringList{"andere/1510/Anderswo/p1/s0"}) << "the default gone, the sub-kind has none";
    // Unbinding removes rows only; every file is still in the folder.
    for (const char* name : {"Einmal", "Zweimal", "Anderswo"})
        EXPECT_TRUE(QFileInfo::exists(templateDir() + name + ".lrf"));
}

// The question names the row, its file, where else the file is bound and the default role, as
// the tree shows them; only Yes unbinds.
TEST_F(FormularManagerTest, UnbindingAsksFirstNamingWhatGoesAndWhatStays)
{
    file("Bericht");
    // Adds a second site row so that a binding there is named by that site's name. north + 7 has
    // no standorte row and is named Standort with its number.
    db->exec("insert into standorte (systemid, standort) values ('SysD00000002', 'Werk Nord')");
    const int north = db->scalar("select max(id) from standorte").toInt();
    const int shared = bindTemplate(1100, 1110, "Bericht", 1, 1);
    bindTemplate(1500, 1520, "Bericht", 0, 0);
    bindTemplate(1000, 1010, "Bericht", 1, 1, north);
    bindTemplate(1400, 1410, "Bericht", 0, 0, north + 7);  // a site without its row
    const int alone = bindTemplate(1000, 1020, "Fehlt", 0, 0);
    const int plain = bindTemplate(1500, 1520, "Bericht 2", 0, 0);
    file("Bericht 2");
    struct Case {
        int tid;
        QString question;
    };
    // Each question names the place, the default and public roles when set, and whether the file
    // stays or is missing. It then lists the other bindings with their count, this site's first
    // and without a site name, or says there are none.
    const Case cases[] = {
        {shared, "Einbindung von „Bericht“ in Kontrollen – Reports lösen?\n"
                 "Es ist dort der Standard; danach gibt es dort keinen.\n"
                 "Es ist öffentlich freigegeben.\n"
                 "Die Datei „Bericht.lrf“ bleibt im Formular Ordner.\n"
                 "Ihre weiteren Einbindungen bleiben (3): Meldungen – Listen; Werk Nord: Eingang – Reports; Standort "
                     + QString::number(north + 7) + ": Reparaturen – Reports"},
        {alone, "Einbindung von „Fehlt“ in Eingang – Listen lösen?\n"
                "Die Datei „Fehlt.lrf“ fehlt im Formular Ordner.\n"
                "Sie ist sonst nirgends eingebunden und steht danach bei den nicht verwendeten Formularen."},
        {plain, "Einbindung von „Bericht 2“ in Meldungen – Listen lösen?\n"
                "Die Datei „Bericht 2.lrf“ bleibt im Formular Ordner.\n"
                "Sie ist sonst nirgends eingebunden und steht danach bei den nicht verwendeten Formularen."},
    };
    const QStringList before = rows();
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.tid);
            // Answering No or closing the box both keep the binding and its selection.
            for (platform::Answer answer : {platform::Answer::No, platform::Answer::Closed}) {
                select(f, f.TemplateNode(c.tid));
                ui.expectMessage(c.question, answer);
                f.ToolButton_DelTemplate->click();
                EXPECT_EQ(f.TreeView1->currentItem(), f.TemplateNode(c.tid)) << "the node stays, selected";
            }
        }
        EXPECT_TRUE(f.UnusedNames().isEmpty());
        // The box is of the Confirmation kind.
        EXPECT_EQ(ui.messages().back().kind, platform::MessageKind::Confirmation);
        select(f, f.TemplateNode(plain));
        ui.expectMessageContaining("Einbindung von „Bericht 2“ in ", platform::Answer::Yes);
        f.ToolButton_DelTemplate->click();
        EXPECT_EQ(f.TemplateNode(plain), nullptr);
        EXPECT_EQ(f.UnusedNames(), QStringList{"Bericht 2"});
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Of all the rows, only the last, plain, was removed.
    EXPECT_EQ(rows(), before.mid(0, before.size() - 1)) << "No and Escape wrote nothing";
    for (const char* name : {"Bericht", "Bericht 2"})
        EXPECT_TRUE(QFileInfo::exists(templateDir() + name + ".lrf"));
}

// In either language the question names the place once, with a kind and a sub-kind that read
// apart, and asks to unbind: the file stays.
TEST_F(FormularManagerTest, TheUnbindQuestionNamesItsPlaceOnceAndSaysUnbind)
{
    file("Status");
    const int tid = bindTemplate(1500, 1510, "Status", 1, 1);
    // The guard clears the loaded translation when the test ends, so later tests see German again.
    const auto german = qScopeGuard([] { platform::Translation::clear(); });
    const struct {
        const char* language;
        QString hint;
        QString place;
        QString question;
    } cases[] = {
        {"de", "Formular löschen", "Meldungen – Reports",
         "Einbindung von „Status“ in Meldungen – Reports lösen?\n"
         "Es ist dort der Standard; danach gibt es dort keinen.\n"
         "Es ist öffentlich freigegeben.\n"
         "Die Datei „Status.lrf“ bleibt im Formular Ordner.\n"
         "Sie ist sonst nirgends eingebunden und steht danach bei den nicht verwendeten Formularen."},
        {"en", "Unbind form", "Report Lists – Reports",
         "Unbind form “Status” from Report Lists – Reports?\n"
         "It is the default there; there will then be none.\n"
         "It is published.\n"
         "The file “Status.lrf” stays in the form folder.\n"
         "It is bound nowhere else and will then be listed among the unused forms."},
    };
    // The first pass uses the German texts; English is loaded before the second pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        if (QLatin1String(c.language) == QLatin1String("en")) {
            ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
        }
        ScriptedInteraction ui;
        showManager(ui, [&](TFormularManagerForm& f) {
            select(f, f.TemplateNode(tid));
            EXPECT_EQ(f.ToolButton_DelTemplate->toolTip(), c.hint);
            ui.expectMessage(c.question, platform::Answer::No);
            f.ToolButton_DelTemplate->click();
        });
        // Each run shows exactly one message, and the place text occurs in it exactly once.
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text.count(c.place), 1);
    }
    // Answering No in both languages leaves the row as it was bound.
    EXPECT_EQ(rows(), QStringList{"hier/1510/Status/p1/s1"});
}

// What the manager wrote itself is what it compares next: a chain of its own commands on one
// file and one sub-kind is never refused.
TEST_F(FormularManagerTest, CommandsAfterTheManagersOwnWritesAreNotRefused)
{
    file("Bericht");
    file("Zweit");
    const int zweit = bindTemplate(1000, 1010, "Zweit", 0, 1);
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        // Reads the Tid of the current node, which after an add is the new binding's.
        const auto current = [&f] { return TFormularManagerForm::NodeData(f.TreeView1->currentItem())->Tid; };
        select(f, f.SubKindNode(1010));
        f.ListBox->setCurrentRow(f.UnusedNames().indexOf("Bericht"));
        // Bericht is bound from the unused list under 1010, then through the file dialog under
        // 1020, giving two separate rows.
        f.ListBoxDblClick();
        const int reports = current();
        select(f, f.SubKindNode(1020));
        ui.expectOpenFile(templateDir() + "Bericht.lrf");
        f.ToolButton_AddTemplate->click();
        const int lists = current();
        ASSERT_NE(lists, reports);
        // Makes the new Bericht binding the default, then Zweit again, each right after the
        // manager's own write to the same sub-kind.
        for (int tid : {reports, zweit}) {
            select(f, f.TemplateNode(tid));
            f.ToolButton_SetStar->click();
        }
        select(f, f.TemplateNode(reports));
        // The question no longer calls Bericht the default at 1010 and names its single other
        // binding.
        ui.expectMessage("Einbindung von „Bericht“ in Eingang – Reports lösen?\n"
                         "Die Datei „Bericht.lrf“ bleibt im Formular Ordner.\n"
                         "Ihre weiteren Einbindungen bleiben (1): Eingang – Listen",
                         platform::Answer::Yes);
        f.ToolButton_DelTemplate->click();
        select(f, f.TemplateNode(lists));
        // Rename, then publish, each acting on the row the previous command wrote.
        ui.expectInput("Bitte geben Sie den neuen Dateinamen ein.", "Neu");
        f.ToolButton_EditTemplate->click();
        f.ToolButton_SetPublic->click();
        ui.expectMessage("Einbindung von „Neu“ in Eingang – Listen lösen?\n"
                         "Es ist dort der Standard; danach gibt es dort keinen.\n"
                         "Es ist öffentlich freigegeben.\n"
                         "Die Datei „Neu.lrf“ bleibt im Formular Ordner.\n"
                         "Sie ist sonst nirgends eingebunden und steht danach bei den nicht verwendeten Formularen.",
                         platform::Answer::No);
        // Answering No keeps the renamed, published row.
        f.ToolButton_DelTemplate->click();
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(rows(), (QStringList{"hier/1010/Zweit/p0/s1", "hier/1020/Neu/p1/s1"}));
}

TEST_F(FormularManagerTest, DefaultAndPublicFollowTheButtons)
{
    file("Eins");
    file("Zwei");
    const int one = bindTemplate(1100, 1120, "Eins", 0, 1);
    const int two = bindTemplate(1100, 1120, "Zwei", 0, 0);
    // The other site's Eins row is also a default; it is not touched by this site's commands.
    bindTemplate(1100, 1120, "Eins", 0, 1, site + 1);
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        select(f, f.TemplateNode(two));
        // Making two the default clears one's default in both the tree and its node data, and
        // disables the button for the new default.
        f.ToolButton_SetStar->click();
        EXPECT_TRUE(f.TemplateNode(two)->font(0).bold());
        EXPECT_FALSE(f.TemplateNode(one)->font(0).bold());
        EXPECT_FALSE(f.ToolButton_SetStar->isEnabled());
        EXPECT_EQ(TFormularManagerForm::NodeData(f.TemplateNode(one))->Std, 0);

        // Three clicks toggle public to 1, then 0, then 1.
        f.ToolButton_SetPublic->click();
        EXPECT_EQ(f.ToolButton_SetPublic->toolTip(), "nicht veröffentlichen");
        EXPECT_EQ(f.TemplateNode(two)->foreground(0).style(), Qt::NoBrush) << "public: no longer grey";
        f.ToolButton_SetPublic->click();
        f.ToolButton_SetPublic->click();
    });
    // The other site's row keeps std 1.
    EXPECT_EQ(rows(), (QStringList{"hier/1120/Eins/p0/s0", "hier/1120/Zwei/p1/s1", "andere/1120/Eins/p0/s1"}));
}

TEST_F(FormularManagerTest, ArchivingZipsTheUnusedFilesThatArePresentAndRemovesThem)
{
    file("Alt 1", "eins");
    file("Alt 2", "zwei");
    file("Anderswo", "andere");
    bindTemplate(1000, 1010, "Anderswo", 1, 1, site + 1);
    // Ohne Datei has no file. Once unbound it is listed as unused, but nothing of it goes into the
    // archive.
    const int gone = bindTemplate(1000, 1020, "Ohne Datei", 1, 1);
    // A file in a subfolder is neither listed as unused nor archived.
    QDir(templateDir()).mkdir("Unterordner");
    testsupport::writeFile(templateDir() + "Unterordner/Tief.lrf", "tief");
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        select(f, f.TemplateNode(gone));
        unbind(ui, f);
        EXPECT_EQ(f.UnusedNames(), (QStringList{"Alt 1", "Alt 2", "Ohne Datei"}));
        // Archiving empties the list and turns its button off.
        f.ToolButton_Zip->click();
        EXPECT_TRUE(f.UnusedNames().isEmpty());
        EXPECT_FALSE(f.ToolButton_Zip->isEnabled());
    });
    // The archive is placed in the .backup folder under incDir, named NotUsed_Templates_ followed
    // by the digit groups of the pattern checked below.
    const QStringList archives = QDir(incDir() + ".backup").entryList({"NotUsed_Templates_*.zip"});
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(QRegularExpression(R"(^NotUsed_Templates_\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d\.zip$)").match(archives[0]).hasMatch());
    QList<platform::zip::Entry> entries;
    ASSERT_TRUE(platform::zip::list(incDir() + ".backup/" + archives[0], &entries));
    QStringList names;
    for (const auto& e : entries)
        names << e.name;
    names.sort();
    // Only the two present unused files are in it; the other site's Anderswo and the fileless Ohne
    // Datei are not.
    EXPECT_EQ(names, (QStringList{"Alt 1.lrf", "Alt 2.lrf"}));
    QByteArray content;
    ASSERT_TRUE(platform::zip::readEntry(incDir() + ".backup/" + archives[0], "Alt 2.lrf", &content));
    EXPECT_EQ(content, "zwei");
    // Archived files are removed from the folder; the other site's file and the subfolder stay.
    EXPECT_FALSE(QFileInfo::exists(templateDir() + "Alt 1.lrf"));
    EXPECT_TRUE(QFileInfo::exists(templateDir() + "Anderswo.lrf")) << "another site's template stays";
    EXPECT_TRUE(QFileInfo::exists(templateDir() + "Unterordner/Tief.lrf"));
}

TEST_F(FormularManagerTest, DoubleClickOpensTheDesignerOnAPresentTemplate)
{
    // writeTemplate creates a real template file for the designer to open.
    writeTemplate("Entwurf", {});
    const int present = bindTemplate(1000, 1010, "Entwurf", 1, 1);
    const int missing = bindTemplate(1000, 1010, "Fehlt", 1, 0);
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        select(f, f.TemplateNode(missing));
        // Double clicks on a template without a file and on a sub-kind node open nothing, so no
        // dialog is queued for them.
        f.TreeView1DblClick();
        select(f, f.SubKindNode(1010));
        f.TreeView1DblClick();
        select(f, f.TemplateNode(present));
        // Only the present template opens the ReportDesigner dialog, which the script rejects.
        ui.expectDialog(QDialog::Rejected, "ReportDesigner");
        f.TreeView1DblClick();
    });
    // The fixture's dialog records the file and the designer folder it was opened with.
    EXPECT_EQ(dialog->frReport.fileName(), templateDir() + "Entwurf.lrf");
    EXPECT_EQ(dialog->frReport.designerFolder(), templateDir());
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// Another workstation (its own connection) changes the site's templates while the manager shows them.
TEST_F(FormularManagerTest, CommandsRefuseATemplateChangedAtAnotherWorkstation)
{
    const QString stale = "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.";
    file("Eins");
    file("Zwei");
    file("Frei");
    file("Weg");
    const int one = bindTemplate(1100, 1120, "Eins", 0, 1);
    const int two = bindTemplate(1100, 1120, "Zwei", 0, 0);
    // Three rows, one for each command, which the other connection deletes.
    const int gone[] = {bindTemplate(1100, 1120, "Frei", 0, 0), bindTemplate(1100, 1120, "Drei", 0, 0),
                        bindTemplate(1100, 1120, "Vier", 0, 0)};
    // The second connection stands for the other workstation; its writes bypass the form.
    const auto other = db->newConnection();
    ScriptedInteraction ui;
    showManager(ui, [&](TFormularManagerForm& f) {
        // Default, publish and unbind of a row deleted meanwhile.
        const QToolButton* const commands[] = {f.ToolButton_SetStar, f.ToolButton_SetPublic, f.ToolButton_DelTemplate};
        // For each command the row is deleted first. Unbind still asks its question before finding
        // the row gone. Every command then shows the stale message, and the tree is read again
        // without the node.
        for (int i = 0; i < 3; ++i) {
            select(f, f.TemplateNode(gone[i]));
            other->exec(QStringLiteral("delete from templates where id = %1").arg(gone[i]));
            if (commands[i] == f.ToolButton_DelTemplate)
                ui.expectMessageContaining("Einbindung von „Vier“ in ", platform::Answer::Yes);
            ui.expectMessage(stale);
            const_cast<QToolButton*>(commands[i])->click();
            EXPECT_EQ(f.TemplateNode(gone[i]), nullptr) << "the tree shows the rows as they are now";
        }
        // With Frei's row deleted, Frei is unused again.
        EXPECT_TRUE(f.UnusedNames().contains("Frei"));
        // two is published from outside while the tree still shows it unpublished, so a publish
        // click would mean the opposite of what it shows.
        other->exec(QStringLiteral("update templates set public = 1 where id = %1").arg(two));
        // Publishing what was published meanwhile would withdraw it.
        select(f, f.TemplateNode(two));
        ui.expectMessage(stale);
        f.ToolButton_SetPublic->click();
        // Binding a file bound to the sub-kind meanwhile.
        select(f, f.SubKindNode(1120));
        // A Frei row for this site's 1120 is inserted from outside, so binding Frei from the list
        // gets the in-use message.
        other->exec(QStringLiteral("insert into templates (locid, hgroup, ugroup, template, public, std) "
                                   "values (%1, 1100, 1120, 'Frei', 0, 0)").arg(site));
        f.ListBox->setCurrentRow(f.UnusedNames().indexOf("Frei"));
        ui.expectMessage("Frei\n\r" + rstemplateinuse.text());
        f.ListBoxDblClick();
        // Binding a file archived meanwhile.
        QFile::remove(templateDir() + "Weg.lrf");
        f.ListBox->setCurrentRow(f.UnusedNames().indexOf("Weg"));
        ui.expectMessage(stale);
        f.ListBoxDblClick();
        EXPECT_FALSE(f.UnusedNames().contains("Weg")) << "the list as the folder is now";
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Eins keeps its default, Zwei has only the outside publish, and the outside Frei row remains.
    EXPECT_EQ(rows(), (QStringList{"hier/1120/Eins/p0/s1", "hier/1120/Zwei/p1/s0", "hier/1120/Frei/p0/s0"}));
    (void)one;
}

TEST_F(FormularManagerTest, OnlyTheDesignerRightOpensTheManager)
{
    CurrentUser.rfrmdsgn = 0;
    ScriptedInteraction ui;
    // Without rfrmdsgn only the no-right message appears.
    ui.expectMessage(testsupport::noRightMessage({&TUser::rfrmdsgn}));  // and no dialog
    documents::ShowFormularManager();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(FormularManagerTest, EveryTextHasItsEnglishEntry)
{
    // Checks every resource string of the manager for an English entry.
    testsupport::expectEnglishTexts(formularmanager_ResourceStrings());
}
