/*
 * Checks that the mail template editor and manager, the site's mail address editor and the report
 * template manager refuse to write when another connection has changed something their write
 * depends on, and write otherwise. Each case opens the window inside a ScriptedInteraction script
 * and runs B's statement on the second connection `other` while the window is open. Then it
 * presses the button: a refusal must show Stale, leave the rows as B left them and make the window
 * show the stored row. Two tests chain two manager commands, and SameNameAtOnce races two
 * connections through the store routines.
 */
#include "DocumentsFixture.h"
#include "support/AtOnce.h"

#include "documents/EditMailAdressen.h"
#include "documents/EditMailTemplate.h"
#include "documents/EditMailTemplate_resstrings.h"
#include "documents/FormularManager.h"
#include "documents/MailTemplates.h"

#include "core/WriteGuard.h"

#include "platform/db/Transaction.h"
#include "platform/text/Cp1252.h"

#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <barrier>
#include <thread>

using testsupport::ScriptedInteraction;

namespace {

// Every refusal must show exactly this text; expectMessage compares it whole.
const QString Stale =
    QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.");

// Workstation A has a window open on a record; workstation B, on its own connection, changes one
// column of it; then A saves.
class StaleSaves : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        db->exec(QStringLiteral("insert into users (locid, login, vorname, nachname) values (%1, 'jm', 'Jürgen', 'Müller')").arg(site));
        // The new user becomes the current one; max(id) read right after the insert is its id,
        // which addMailTemplate later writes as last_user.
        CurrentUser.Id = db->scalar("select max(id) from users").toInt();
        // The rights rmailtempl, rstamm and rfrmdsgn are all granted, so no window here is held
        // back by a missing right.
        CurrentUser.rmailtempl = 1;
        CurrentUser.rstamm = 1;
        CurrentUser.rfrmdsgn = 1;
        // The site gets three addresses so the address cases have values for B to change.
        db->exec(QStringLiteral("update standorte set inbox_mailaddr = 'eingang@werk-sued.de', kontroll_mailaddr = "
                                "'kontrolle@werk-sued.de', email = 'werk@werk-sued.de' where id = %1")
                     .arg(site));
        // Workstation B: a second connection, so its changes do not go through the one the windows
        // use.
        other = db->newConnection();
    }
    void TearDown() override
    {
        // B's connection is dropped before the fixture's own teardown runs.
        other.reset();
        delete MailTemplatesForm;  // made on its first use, on this test's data module
        DocumentsFixture::TearDown();
    }
    int addMailTemplate(const QString& name)
    {
        // Inserts a template in group 1000 that is neither public nor default, written by the
        // current user, and returns the largest id; each round clears the table first, so that id
        // is the new row.
        db->exec(QStringLiteral("insert into mailtemplates (locid, hgroup, bezeichnung, subject, body, public, std, last_update, last_user) "
                                "values (%1, 1000, '%2', 'Betreff', 'Text', 0, 0, '2026-03-04 05:06:00', %3)")
                     .arg(site)
                     .arg(name)
                     .arg(CurrentUser.Id));
        return db->scalar("select max(id) from mailtemplates").toInt();
    }
    QString stored(const QString& table, const QString& column, int id)
    {
        // Reads one column of one row as text; a missing row gives an empty string, which the
        // delete checks take as the row being gone.
        return db->scalar(QStringLiteral("select %1 from %2 where id = %3").arg(column, table).arg(id)).toString();
    }
    static QTreeWidgetItem* mailNode(TMailTemplatesForm& f, int id)
    {
        // Walks every item of the tree, nested ones too, and returns the first whose node data
        // carries Tid `id`, or null if none does.
        for (QTreeWidgetItemIterator it(f.TreeView); *it; ++it)
            if (TMailTemplatesForm::nodeData(*it).Tid == id)
                return *it;
        return nullptr;
    }
    void inMailManager(ScriptedInteraction& ui, const std::function<void(TMailTemplatesForm&)>& script)
    {
        // Queues `script` as the handler of the manager dialog, then opens it; the script runs
        // while the dialog is shown, and the rejection lets ShowMailTemplates return.
        ui.expectDialog([script](QDialog& d) {
            script(static_cast<TMailTemplatesForm&>(d));
            d.reject();
        }, "MailTemplatesForm");
        ShowMailTemplates();
    }

    // What A's window does; `elsewhere` is B's change, run while the window is open. Each checks
    // that A's own change is written only when `refused` is false, and that a refused window
    // shows B's.
    // The mail template editor: A changes the subject.
    static void saveMailTemplate(StaleSaves& t, ScriptedInteraction& ui, const std::function<void()>& elsewhere, bool refused, int id)
    {
        // A selects the row, then opens its editor with ToolButton_EditTemplate; B's change runs
        // inside the editor, after it has read the row.
        t.inMailManager(ui, [&](TMailTemplatesForm& f) {
            f.TreeView->setCurrentItem(StaleSaves::mailNode(f, id));
            ui.expectDialog([&](QDialog& d) {
                auto& e = static_cast<TEditMailTemplateForm&>(d);
                elsewhere();
                e.Memo_Subject->setPlainText("Neuer Betreff");
                // Stale is queued before OK is pressed because the message comes up during the
                // click.
                if (refused)
                    ui.expectMessage(Stale);
                e.BitBtn_OK->click();
                EXPECT_EQ(e.isVisible(), refused) << "a refused editor stays open";
                if (!refused)
                    return;
                // A refused editor has reloaded the row, so each field shows the stored value with
                // B's change.
                EXPECT_EQ(e.Edit1->text(), t.stored("mailtemplates", "bezeichnung", id));
                EXPECT_EQ(e.Memo_Subject->toPlainText(), t.stored("mailtemplates", "subject", id));
                EXPECT_EQ(e.Memo_Body->toPlainText(), t.stored("mailtemplates", "body", id));
                e.reject();
            }, "EditMailTemplateForm");
            f.ToolButton_EditTemplate->click();
            EXPECT_EQ(StaleSaves::mailNode(f, id)->text(0), t.stored("mailtemplates", "bezeichnung", id)) << "the tree as it is now";
        });
        // For a refused save the subject stays "Betreff", so the comparison is false, matching
        // !refused.
        EXPECT_EQ(t.stored("mailtemplates", "subject", id) == "Neuer Betreff", !refused) << "A's subject";
    }

    // The manager's delete, after its question.
    static void deleteMailTemplate(StaleSaves& t, ScriptedInteraction& ui, const std::function<void()>& elsewhere, bool refused, int id)
    {
        t.inMailManager(ui, [&](TMailTemplatesForm& f) {
            f.TreeView->setCurrentItem(StaleSaves::mailNode(f, id));
            // The question names the template as the tree shows it.
            const QString shown = StaleSaves::mailNode(f, id)->text(0);
            // B's change comes after the label is read, so the question still names the template
            // as A's tree showed it, even after B renamed it.
            elsewhere();
            ui.expectMessage(QStringLiteral("Vorlage „%1“ löschen?").arg(shown), platform::Answer::Yes);
            if (refused)
                ui.expectMessage(Stale);
            f.ToolButton_DelTemplate->click();
            if (refused) {
                // A refused delete reloads the node, so its Std follows the stored value B wrote.
                EXPECT_EQ(TMailTemplatesForm::nodeData(StaleSaves::mailNode(f, id)).Std, t.stored("mailtemplates", "std", id).toInt());
            }
        });
        // A deleted row reads as empty, a kept one as its id.
        EXPECT_EQ(t.stored("mailtemplates", "id", id).isEmpty(), !refused);
    }

    // The site's mail addresses: A changes the inspection address.
    static void saveMailAddresses(StaleSaves& t, ScriptedInteraction& ui, const std::function<void()>& elsewhere, bool refused, int siteId)
    {
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TEditMailAdressenForm&>(d);
            // B changes the site after the editor has read it; A then types a new inspection
            // address and presses OK.
            elsewhere();
            f.Edit_AuditMail->setText("pruefung@werk-sued.de");
            if (refused)
                ui.expectMessage(Stale);
            f.BitBtn_OK->click();
            EXPECT_EQ(f.isVisible(), refused);
            if (!refused)
                return;
            EXPECT_EQ(f.Edit_InboxMail->text(), t.stored("standorte", "inbox_mailaddr", siteId));
            EXPECT_EQ(f.Edit_AuditMail->text(), t.stored("standorte", "kontroll_mailaddr", siteId));
            // A refused save does not mark the addresses as changed.
            EXPECT_FALSE(MailAdressenChanged);
            f.reject();
        }, "EditMailAdressenForm");
        // Opens the editor for the site; the handler queued above runs while it is shown.
        ShowEditMailAdressen(siteId);
        EXPECT_EQ(t.stored("standorte", "kontroll_mailaddr", siteId) == "pruefung@werk-sued.de", !refused) << "A's address";
    }

    // The report template manager's rename: A renames "Alt" to "Neu".
    static void renameReportTemplate(StaleSaves& t, ScriptedInteraction& ui, const std::function<void()>& elsewhere, bool refused, int id)
    {
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TFormularManagerForm&>(d);
            f.TreeView1->setCurrentItem(f.TemplateNode(id));
            elsewhere();
            // The rename asks for the new file name, answered with "Neu".
            ui.expectInput("Bitte geben Sie den neuen Dateinamen ein.", "Neu");
            if (refused)
                ui.expectMessage(Stale);
            f.ToolButton_EditTemplate->click();
            // The node is looked up again by id after the click, since a rename changes its label.
            ASSERT_NE(f.TemplateNode(id), nullptr);
            EXPECT_EQ(f.TemplateNode(id)->text(0), t.stored("templates", "template", id)) << "the tree as it is now";
            d.accept();
        }, "FormularManagerForm");
        documents::ShowFormularManager();
        // The file on disk is renamed only when the rename goes through; a refused rename leaves
        // Alt.lrf in place.
        EXPECT_EQ(QFileInfo::exists(t.templateDir() + "Neu.lrf"), !refused);
        EXPECT_EQ(QFileInfo::exists(t.templateDir() + "Alt.lrf"), refused);
        if (!refused) {
            EXPECT_EQ(t.stored("templates", "template", id), "Neu");
        }
    }

    // Either manager's "als Standard verwenden" on a template that is not the default: the tree
    // shows the template as it is now.
    static void markMailDefault(StaleSaves& t, ScriptedInteraction& ui, const std::function<void()>& elsewhere, bool refused, int id)
    {
        t.inMailManager(ui, [&](TMailTemplatesForm& f) {
            f.TreeView->setCurrentItem(StaleSaves::mailNode(f, id));
            elsewhere();
            if (refused)
                ui.expectMessage(Stale);
            f.ToolButton_SetStar->click();
            const rNodeData shown = TMailTemplatesForm::nodeData(StaleSaves::mailNode(f, id));
            // Std is 1 either way: when allowed A made it the default, and when refused it is
            // because of B's std = 1, which the reloaded node shows.
            EXPECT_EQ(shown.Std, 1);
            if (refused) {
                EXPECT_EQ(shown.Public, t.stored("mailtemplates", "public", id).toInt());
            }
        });
        // The stored std is 1 whether A or B wrote it.
        EXPECT_EQ(t.stored("mailtemplates", "std", id), "1");
    }
    static void markReportDefault(StaleSaves& t, ScriptedInteraction& ui, const std::function<void()>& elsewhere, bool refused, int id)
    {
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TFormularManagerForm&>(d);
            f.TreeView1->setCurrentItem(f.TemplateNode(id));
            elsewhere();
            if (refused)
                ui.expectMessage(Stale);
            f.ToolButton_SetStar->click();
            ASSERT_NE(f.TemplateNode(id), nullptr);
            // NodeData returns an optional, dereferenced only after the node was found.
            const std::optional<rNodeData> shown = TFormularManagerForm::NodeData(f.TemplateNode(id));
            EXPECT_EQ(shown->Std, 1);
            if (refused) {
                EXPECT_EQ(shown->Public, t.stored("templates", "public", id).toInt()) << "the tree as it is now";
            }
            d.accept();
        }, "FormularManagerForm");
        documents::ShowFormularManager();
        EXPECT_EQ(t.stored("templates", "std", id), "1");
    }

    // B's connection, opened in SetUp and dropped in TearDown.
    std::unique_ptr<platform::Connection> other;
};

}  // namespace

TEST_F(StaleSaves, AColumnTheWindowWritesChangedElsewhereRefusesTheSaveAndOthersDoNot)
{
    // Each window is dispatched to one of the helpers above.
    enum Window { MailTemplateEditor, MailTemplateDelete, MailTemplateDefault, MailAddresses, ReportTemplateRename, ReportTemplateDefault };
    struct Case {
        Window window;
        const char* column;  // what B changes, to `value` (an SQL literal)
        const char* value;
        // Whether A's write must be refused after B's change.
        bool refused;
    };
    // Each window has rows for columns whose change must stop A and, for all but the report
    // default, a column whose change must not.
    const Case cases[] = {
        {MailTemplateEditor, "bezeichnung", "'Umbenannt'", true},
        {MailTemplateEditor, "body", "'Anderer Text'", true},
        {MailTemplateEditor, "public", "1", false},
        {MailTemplateDelete, "std", "1", true},
        {MailTemplateDelete, "bezeichnung", "'Umbenannt'", true},
        {MailTemplateDelete, "last_user", "NULL", false},
        {MailTemplateDefault, "std", "1", true},  // made the default already
        {MailTemplateDefault, "public", "1", false},
        {MailAddresses, "inbox_mailaddr", "'schaden@werk-sued.de'", true},
        {MailAddresses, "kontroll_mailaddr", "NULL", true},
        {MailAddresses, "email", "'neu@werk-sued.de'", false},
        {MailAddresses, "lastuser", "99", false},
        {ReportTemplateRename, "template", "'Umbenannt'", true},
        {ReportTemplateRename, "public", "1", false},
        {ReportTemplateRename, "std", "0", false},
        {ReportTemplateDefault, "std", "1", true},  // made the default already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        // Both tables are emptied each round, so max(id) and the row checks see only this round's
        // row.
        db->exec("delete from mailtemplates");
        db->exec("delete from templates");
        QString table;
        int id = 0;
        switch (c.window) {
        case MailTemplateEditor:
        case MailTemplateDelete:
        case MailTemplateDefault:
            table = "mailtemplates";
            id = addMailTemplate("Alt");
            break;
        case MailAddresses:
            table = "standorte";
            // The address cases act on the fixture's own site row.
            id = site;
            break;
        case ReportTemplateRename:
            table = "templates";
            // Neu.lrf is removed so a file left by an earlier allowed rename cannot satisfy the
            // refused check; Alt.lrf is written so the rename has a file to move.
            QFile::remove(templateDir() + "Neu.lrf");
            testsupport::writeFile(templateDir() + "Alt.lrf", "<karvex-report version=\"1\"/>");
            // Alt is bound not public but as the default.
            id = bindTemplate(1000, 1010, "Alt", 0, 1);
            break;
        case ReportTemplateDefault:
            table = "templates";
            // Neither public nor default, so setting the default has something to change.
            id = bindTemplate(1000, 1010, "Alt", 0, 0);
            break;
        }
        // For example, table mailtemplates, column body, value 'Anderer Text' and id 7 give
        // "update mailtemplates set body = 'Anderer Text' where id = 7".
        const QString change = QStringLiteral("update %1 set %2 = %3 where id = %4").arg(table, c.column, c.value).arg(id);
        // MySQL's null-safe <=> gives 1 while the row holds B's value, also when that value is
        // NULL, where = would give NULL.
        const QString bValue = QStringLiteral("select %1 <=> %2 from %3 where id = %4").arg(c.column, c.value, table).arg(id);
        // Captures `change` by reference; each helper calls it once while its window is open.
        auto elsewhere = [&] { other->exec(change); };
        ScriptedInteraction ui;
        switch (c.window) {
        case MailTemplateEditor: saveMailTemplate(*this, ui, elsewhere, c.refused, id); break;
        case MailTemplateDelete: deleteMailTemplate(*this, ui, elsewhere, c.refused, id); break;
        case MailAddresses: saveMailAddresses(*this, ui, elsewhere, c.refused, id); break;
        case ReportTemplateRename: renameReportTemplate(*this, ui, elsewhere, c.refused, id); break;
        case MailTemplateDefault: markMailDefault(*this, ui, elsewhere, c.refused, id); break;
        case ReportTemplateDefault: markReportDefault(*this, ui, elsewhere, c.refused, id); break;
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        // An allowed delete removes the row, leaving nothing to compare; every other case must
        // still hold B's value, whether or not A wrote.
        if (c.window != MailTemplateDelete || c.refused) {
            EXPECT_EQ(db->scalar(bValue).toInt(), 1) << "B's value stays";
        }
    }
}

// The report template manager shows "Alt" (not public, not the default) beside the default "Zweit"
// of the same sub-kind; B changes the site's templates; then A runs a command on "Alt". A refused
// command writes nothing, says so, and the tree shows "Alt" as it is now, selected.
TEST_F(StaleSaves, AReportTemplateChangedElsewhereBeforeACommandOnItRefusesIt)
{
    // The order must match commandNames below, which is indexed by it.
    enum Command { Delete, Publish, MakeDefault, Rename };
    struct Case {
        Command command;
        const char* change;  // B's statement; %1 the id of "Alt", %2 the site
        bool refused;
    };
    const char* const published = "update templates set public = 1 where id = %1";
    // (id = %1) is 1 for Alt and 0 for every other row of sub-kind 1010, so Alt becomes the only
    // default there and Zweit loses it.
    const char* const madeDefault = "update templates set std = (id = %1) where ugroup = 1010";
    // A second row for the same file Alt, under another kind at the same site.
    const char* const boundElsewhere = "insert into templates (locid, hgroup, ugroup, template, public, std) values (%2, 1400, 1420, 'Alt', 0, 0)";
    // The same file under the same sub-kind at the next site id.
    const char* const boundAtAnotherSite =
        "insert into templates (locid, hgroup, ugroup, template, public, std) values (%2 + 1, 1000, 1010, 'Alt', 0, 0)";
    const char* const renamed = "update templates set template = 'Umbenannt' where id = %1";
    const char* const moved = "update templates set hgroup = 1400, ugroup = 1420 where id = %1";
    const char* const unbound = "delete from templates where id = %1";
    // Withdraws the publication of Zweit, the default beside Alt.
    const char* const siblingPublished = "update templates set public = 0 where template = 'Zweit'";
    // Binds another file, Frei, published, beside Alt.
    const char* const otherFileBound =
        "insert into templates (locid, hgroup, ugroup, template, public, std) values (%2, 1000, 1010, 'Frei', 1, 0)";
    // Whether a change refuses depends on the command: boundElsewhere refuses a delete or rename
    // but not a publish or default.
    const Case cases[] = {
        {Delete, published, true},
        {Delete, madeDefault, true},
        {Delete, boundElsewhere, true},
        {Delete, boundAtAnotherSite, true},
        {Delete, renamed, true},
        {Delete, moved, true},
        {Delete, unbound, true},
        {Delete, siblingPublished, false},
        {Delete, otherFileBound, false},
        {Publish, madeDefault, true},  // the default's publication picks the mails' template
        {Publish, renamed, true},
        {Publish, moved, true},
        {Publish, boundElsewhere, false},
        {MakeDefault, published, true},  // it would become the mails' template unseen
        {MakeDefault, renamed, true},
        {MakeDefault, boundElsewhere, false},
        {MakeDefault, otherFileBound, false},
        {Rename, boundElsewhere, true},  // a row that keeps the old name
        {Rename, boundAtAnotherSite, true},
        {Rename, moved, true},
        {Rename, published, false},
        {Rename, siblingPublished, false},
    };
    // Every row as id/locid/hgroup/ugroup/template/public/std in id order, for example
    // "5/1/1000/1010/Alt/0/0 6/1/1000/1010/Zweit/1/1", so any write shows up as a difference.
    const auto dump = [this] {
        return db->scalar("select group_concat(concat_ws('/', id, locid, hgroup, ugroup, template, public, std) order by id separator ' ') "
                          "from templates")
            .toString();
    };
    for (const Case& c : cases) {
        const char* const commandNames[] = {"delete", "publish", "default", "rename"};
        SCOPED_TRACE(std::string(commandNames[c.command]) + " after " + c.change);
        db->exec("delete from templates");
        // Each round rewrites the three files and removes Neu.lrf, so earlier renames or deletes
        // leave no trace.
        for (const char* name : {"Alt", "Zweit", "Frei"})
            testsupport::writeFile(templateDir() + name + ".lrf", "<karvex-report version=\"1\"/>");
        QFile::remove(templateDir() + "Neu.lrf");
        // Alt is neither public nor default; Zweit is public and the default of the same sub-kind.
        const int id = bindTemplate(1000, 1010, "Alt", 0, 0);
        bindTemplate(1000, 1010, "Zweit", 1, 1);
        QString afterB;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TFormularManagerForm&>(d);
            f.TreeView1->setCurrentItem(f.TemplateNode(id));
            // replace fills whichever of %1 and %2 a statement uses and leaves the rest untouched.
            other->exec(QString::fromLatin1(c.change).replace("%1", QString::number(id)).replace("%2", QString::number(site)));
            // Snapshot after B and before A's command; a refused command must leave it exactly as
            // it is.
            afterB = dump();
            QToolButton* button = nullptr;
            switch (c.command) {
            case Delete:
                // The delete first asks, naming Alt and its sub-kind, and the answer is yes.
                ui.expectMessageContaining("Einbindung von „Alt“ in Eingang – Reports lösen?", platform::Answer::Yes);
                button = f.ToolButton_DelTemplate;
                break;
            case Publish: button = f.ToolButton_SetPublic; break;
            case MakeDefault: button = f.ToolButton_SetStar; break;
            case Rename:
                ui.expectInput("Bitte geben Sie den neuen Dateinamen ein.", "Neu");
                button = f.ToolButton_EditTemplate;
                break;
            }
            // Queued before the click, during which the refusal is shown.
            if (c.refused)
                ui.expectMessage(Stale);
            button->click();
            if (!c.refused)
                return;
            QTreeWidgetItem* node = f.TemplateNode(id);
            // When B unbound Alt the row is gone, so the refreshed tree must no longer hold its
            // node.
            if (stored("templates", "id", id).isEmpty()) {
                EXPECT_EQ(node, nullptr) << "the tree as it is now";
                return;
            }
            ASSERT_NE(node, nullptr);
            // The refreshed node is selected again.
            EXPECT_EQ(f.TreeView1->currentItem(), node);
            const rNodeData shown = *TFormularManagerForm::NodeData(node);
            EXPECT_EQ(shown.Template, stored("templates", "template", id)) << "the tree as it is now";
            EXPECT_EQ(shown.UGroup, stored("templates", "ugroup", id).toInt());
            EXPECT_EQ(shown.Public, stored("templates", "public", id).toInt());
            EXPECT_EQ(shown.Std, stored("templates", "std", id).toInt());
        }, "FormularManagerForm");
        documents::ShowFormularManager();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        if (c.refused) {
            EXPECT_EQ(dump(), afterB) << "nothing written over B's change";
            // No refused command may create Neu.lrf.
            EXPECT_FALSE(QFileInfo::exists(templateDir() + "Neu.lrf"));
            continue;
        }
        switch (c.command) {
        case Delete: EXPECT_TRUE(stored("templates", "id", id).isEmpty()); break;
        case Publish: EXPECT_EQ(stored("templates", "public", id), "1"); break;
        // group_concat of the default ids equals `id` only when Alt is the sole default; two
        // defaults give, for example, "5,6", which does not convert and yields 0.
        case MakeDefault: EXPECT_EQ(db->scalar("select group_concat(id) from templates where ugroup = 1010 and std = 1").toInt(), id); break;
        case Rename:
            EXPECT_EQ(stored("templates", "template", id), "Neu");
            EXPECT_TRUE(QFileInfo::exists(templateDir() + "Neu.lrf"));
            break;
        }
    }
}

// A runs a command of the mail template manager, then a second one on "Kontrolle" as his tree
// shows it. B changes "Kontrolle" before A's first command (the tree read after that command
// must show it, and the second command acts on what it shows) or between the two (the second is
// refused, B's change stays and the tree shows it).
TEST_F(StaleSaves, TheMailTemplateManagersSecondCommandActsOnWhatItsTreeShows)
{
    // The order must match `names` and the `buttons` array in press, both indexed by it.
    enum Command { Publish, Delete, MakeDefault };
    enum When { BeforeFirst, Between };
    struct Case {
        Command first;  // on "Eingang" (the default, public) for Publish, else on "Dritte"
        const char* change;  // B's statement; %1 the id of "Kontrolle"
        When when;
        Command second;  // on "Kontrolle"
    };
    const char* const published = "update mailtemplates set public = 1 where id = %1";
    // Makes Kontrolle the only default of group 1000, taking that role from Eingang.
    const char* const madeDefault = "update mailtemplates set std = (id = %1) where hgroup = 1000";
    const char* const renamed = "update mailtemplates set bezeichnung = 'Umbenannt' where id = %1";
    const char* const rewritten = "update mailtemplates set body = 'Anderer Text' where id = %1";
    const Case cases[] = {
        {Publish, published, BeforeFirst, Publish},
        {Publish, published, Between, Publish},
        {Publish, madeDefault, BeforeFirst, Delete},
        {Publish, madeDefault, Between, Delete},
        {MakeDefault, published, BeforeFirst, Delete},
        {MakeDefault, published, BeforeFirst, Publish},
        {MakeDefault, renamed, Between, Delete},
        {MakeDefault, published, Between, Publish},
        {Delete, published, BeforeFirst, Publish},
        {Delete, madeDefault, BeforeFirst, MakeDefault},
        {Delete, rewritten, Between, Delete},
        {Delete, renamed, BeforeFirst, Delete},
    };
    const auto dump = [this] {
        return db->scalar("select group_concat(concat_ws('/', id, bezeichnung, std, public, body) order by id separator ' ') "
                          "from mailtemplates")
            .toString();
    };
    for (const Case& c : cases) {
        const char* const names[] = {"publish", "delete", "default"};
        SCOPED_TRACE(std::string(names[c.first]) + " then " + names[c.second] + (c.when == Between ? " after " : " before ") + c.change);
        db->exec("delete from mailtemplates");
        // Three templates in group 1000; Eingang is then made public and the default.
        const int inbox = addMailTemplate("Eingang");
        const int third = addMailTemplate("Dritte");
        const int kontrolle = addMailTemplate("Kontrolle");
        db->exec(QStringLiteral("update mailtemplates set std = 1, public = 1 where id = %1").arg(inbox));
        // Only %1 occurs, so arg fills in the id of Kontrolle.
        const QString change = QString::fromLatin1(c.change).arg(kontrolle);
        ScriptedInteraction ui;
        // A presses the button (answering the question), told `Stale` when `refused`.
        auto press = [&ui](TMailTemplatesForm& f, Command command, bool refused) {
            // The question names the selected node's label, so a delete must follow the tree.
            if (command == Delete)
                ui.expectMessage(QStringLiteral("Vorlage „%1“ löschen?").arg(f.TreeView->currentItem()->text(0)), platform::Answer::Yes);
            if (refused)
                ui.expectMessage(Stale);
            // Indexed by Command, so the order Publish, Delete, MakeDefault must hold.
            QToolButton* const buttons[] = {f.ToolButton_SetPublic, f.ToolButton_DelTemplate, f.ToolButton_SetStar};
            buttons[command]->click();
        };
        // The node of "Kontrolle" as the stored row is.
        auto showsStored = [this, kontrolle](TMailTemplatesForm& f) {
            const rNodeData shown = TMailTemplatesForm::nodeData(mailNode(f, kontrolle));
            EXPECT_EQ(shown.Template, stored("mailtemplates", "bezeichnung", kontrolle)) << "the tree as it is now";
            EXPECT_EQ(shown.Std, stored("mailtemplates", "std", kontrolle).toInt()) << "the tree as it is now";
            EXPECT_EQ(shown.Public, stored("mailtemplates", "public", kontrolle).toInt()) << "the tree as it is now";
        };
        QString afterB;
        rNodeData pressed;
        inMailManager(ui, [&](TMailTemplatesForm& f) {
            // BeforeFirst: B's change lands before the first command, so the tree reread after
            // that command must already show it.
            if (c.when == BeforeFirst)
                other->exec(change);
            // Publish acts on Eingang, the other commands on Dritte, so the first command never
            // targets Kontrolle itself.
            f.TreeView->setCurrentItem(mailNode(f, c.first == Publish ? inbox : third));
            press(f, c.first, false);
            // The first command must use up every expectation without a Stale message.
            ASSERT_EQ(ui.pendingExpectations(), 0u) << "the first command is not refused";
            if (c.when == Between)
                other->exec(change);
            // Snapshot after A's first command and any change by B; a refused second command must
            // leave it unchanged.
            afterB = dump();
            ASSERT_NE(mailNode(f, kontrolle), nullptr);
            if (c.when == BeforeFirst)
                showsStored(f);
            f.TreeView->setCurrentItem(mailNode(f, kontrolle));
            // What the tree showed when A pressed, against which a Publish result is checked.
            pressed = TMailTemplatesForm::nodeData(mailNode(f, kontrolle));
            // The publish button's tooltip follows the selected node, offering withdrawal when the
            // node shows it public.
            EXPECT_EQ(f.ToolButton_SetPublic->toolTip(), pressed.Public == 1 ? "nicht veröffentlichen" : "öffentlich freigeben");
            // The second command is refused exactly when B changed Kontrolle after the tree was
            // last read.
            press(f, c.second, c.when == Between);
            if (c.when == Between)
                showsStored(f);
        });
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        if (c.when == Between) {
            EXPECT_EQ(dump(), afterB) << "nothing written over B's change";
            continue;
        }
        switch (c.second) {
        // Publish switches what the tree showed: a node shown public (1) leaves the stored row at
        // 0.
        case Publish: EXPECT_EQ(stored("mailtemplates", "public", kontrolle).toInt(), 1 - pressed.Public) << "switched as shown"; break;
        case Delete: EXPECT_TRUE(stored("mailtemplates", "id", kontrolle).isEmpty()); break;
        case MakeDefault:
            EXPECT_EQ(db->scalar("select group_concat(id) from mailtemplates where hgroup = 1000 and std = 1").toInt(), kontrolle);
            break;
        }
    }
}

// The same in the report template manager, on the sub-kind "Eingang – Reports" with "Alt",
// the default "Zweit" (public) and "Frei". A row that A's first command wrote is shown as that
// command stored it; one it did not write keeps what the tree showed, which the second compares.
TEST_F(StaleSaves, TheReportTemplateManagersSecondCommandActsOnWhatItsTreeShows)
{
    enum Command { Publish, Delete, MakeDefault, Rename };
    // AsShown cases act on a view that matches the stored row; Refused cases act on a view B made
    // stale.
    enum Expected { AsShown, Refused };
    struct Case {
        Command first;  // on "Alt"
        const char* change;  // B's statement, before A's first command; %1 the id of `target`
        const char* target;
        Command second;  // on `target`
        Expected expected;
    };
    const char* const published = "update templates set public = 1 where id = %1";
    const char* const withdrawn = "update templates set public = 0 where id = %1";
    const char* const madeDefault = "update templates set std = (id = %1) where ugroup = 1010";
    const Case cases[] = {
        // "Frei" is not written by the default of "Alt": its tree node and what is compared stay as read.
        {MakeDefault, published, "Frei", Delete, Refused},
        {MakeDefault, published, "Frei", Publish, Refused},
        // The old default is written (its `std`) and shown as written.
        {MakeDefault, withdrawn, "Zweit", Delete, AsShown},
        {MakeDefault, withdrawn, "Zweit", Publish, AsShown},
        // The renamed row is shown as the rename stored it.
        {Rename, published, "Alt", Delete, AsShown},
        {Rename, published, "Alt", Publish, AsShown},
        {Rename, madeDefault, "Alt", Delete, AsShown},
        {Publish, published, "Frei", Publish, Refused},
        {Publish, published, "Frei", Delete, Refused},
    };
    const auto dump = [this] {
        return db->scalar("select group_concat(concat_ws('/', id, hgroup, ugroup, template, public, std) order by id separator ' ') "
                          "from templates")
            .toString();
    };
    for (const Case& c : cases) {
        const char* const names[] = {"publish", "delete", "default", "rename"};
        SCOPED_TRACE(std::string(names[c.first]) + " then " + names[c.second] + " of " + c.target + " after " + c.change);
        db->exec("delete from templates");
        for (const char* name : {"Alt", "Zweit", "Frei"})
            testsupport::writeFile(templateDir() + name + ".lrf", "<karvex-report version=\"1\"/>");
        QFile::remove(templateDir() + "Neu.lrf");
        const int alt = bindTemplate(1000, 1010, "Alt", 0, 0);
        const int zweit = bindTemplate(1000, 1010, "Zweit", 1, 1);
        const int frei = bindTemplate(1000, 1010, "Frei", 0, 0);
        // Maps the case's name to the id bound this round.
        const int target = QByteArray(c.target) == "Alt" ? alt : QByteArray(c.target) == "Zweit" ? zweit : frei;
        ScriptedInteraction ui;
        // Queues what each button raises in order: the delete question or rename input first, then
        // Stale when refused.
        auto press = [&ui](TFormularManagerForm& f, Command command, bool refused) {
            const auto told = [&] {
                if (refused)
                    ui.expectMessage(Stale);
            };
            switch (command) {
            case Publish:
                told();
                f.ToolButton_SetPublic->click();
                break;
            case MakeDefault:
                told();
                f.ToolButton_SetStar->click();
                break;
            case Delete:
                // The delete question must name the template that the selected node shows.
                ui.expectMessageContaining(TFormularManagerForm::NodeData(f.TreeView1->currentItem())->Template, platform::Answer::Yes);
                told();
                f.ToolButton_DelTemplate->click();
                break;
            case Rename:
                ui.expectInput("Bitte geben Sie den neuen Dateinamen ein.", "Neu");
                told();
                f.ToolButton_EditTemplate->click();
                break;
            }
        };
        auto showsStored = [this, target](TFormularManagerForm& f) {
            ASSERT_NE(f.TemplateNode(target), nullptr);
            const rNodeData shown = *TFormularManagerForm::NodeData(f.TemplateNode(target));
            EXPECT_EQ(shown.Template, stored("templates", "template", target)) << "the tree as it is now";
            EXPECT_EQ(shown.Public, stored("templates", "public", target).toInt()) << "the tree as it is now";
            EXPECT_EQ(shown.Std, stored("templates", "std", target).toInt()) << "the tree as it is now";
        };
        QString afterFirst;
        rNodeData pressed;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TFormularManagerForm&>(d);
            // B's change lands before A's first command, while the tree still shows the rows as
            // read.
            other->exec(QString::fromLatin1(c.change).arg(target));
            f.TreeView1->setCurrentItem(f.TemplateNode(alt));
            press(f, c.first, false);
            ASSERT_EQ(ui.pendingExpectations(), 0u);
            // Snapshot after A's first command; a refused second command must leave it as it is.
            afterFirst = dump();
            // In AsShown cases the row the first command wrote is shown as stored before the
            // second command.
            if (c.expected == AsShown)
                showsStored(f);
            f.TreeView1->setCurrentItem(f.TemplateNode(target));
            // Kept so that a Publish can be checked against the value the tree showed.
            pressed = *TFormularManagerForm::NodeData(f.TemplateNode(target));
            press(f, c.second, c.expected == Refused);
            if (c.expected == Refused)
                showsStored(f);
            d.accept();
        }, "FormularManagerForm");
        documents::ShowFormularManager();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        if (c.expected == Refused) {
            EXPECT_EQ(dump(), afterFirst) << "nothing written over B's change";
            continue;
        }
        switch (c.second) {
        case Publish: EXPECT_EQ(stored("templates", "public", target).toInt(), 1 - pressed.Public) << "switched as shown"; break;
        case Delete: EXPECT_TRUE(stored("templates", "id", target).isEmpty()); break;
        // The cases use only Publish and Delete as second commands.
        default: break;
        }
    }
}

// Two workstations store the same name at the same moment, each on its own connection, through
// the routine the window's OK runs.
class SameNameAtOnce : public StaleSaves {
protected:
    // Runs `store` on two connections at once; what each was told (empty: stored).
    std::array<QString, 2> race(const std::function<bool(platform::Connection&)>& store)
    {
        // The index each call gets is ignored, so both connections run the same store.
        return testsupport::atOnce(*db, [&](platform::Connection& c, size_t) { return store(c); });
    }
    static void expectOneStoredOneTold(const std::array<QString, 2>& told, const QString& message)
    {
        // Exactly one result is empty, meaning stored, and exactly one is `message`; both are
        // printed when this fails.
        EXPECT_EQ(std::count(told.begin(), told.end(), QString()), 1) << told[0].toStdString() << " / " << told[1].toStdString();
        EXPECT_EQ(std::count(told.begin(), told.end(), message), 1) << told[0].toStdString() << " / " << told[1].toStdString();
    }
};

TEST_F(SameNameAtOnce, MailTemplateAndReportTemplateAreStoredOnce)
{
    // Each round uses names of its own, so rows from earlier rounds cannot clash, and four rounds
    // give the race several chances to overlap.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        MailTemplateValues values;
        values.locid = site;
        values.group = 1000;
        values.name = QStringLiteral("Eingang %1").arg(round);
        values.subject = "Betreff";
        values.body = "Text";
        values.userId = CurrentUser.Id;
        const auto told = race([&](platform::Connection& c) {
            // A taken name becomes a StaleRecord with the editor's message, so the race reports it
            // like any other refusal.
            if (StoreMailTemplate(c, values) == MailTemplateStore::NameTaken)
                throw StaleRecord(rsuniquedescription);  // what the editor then says
            return true;
        });
        expectOneStoredOneTold(told, rsuniquedescription);
        // Whatever the timing, the name is stored once.
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from mailtemplates where bezeichnung = 'Eingang %1'").arg(round)).toInt(), 1);

        const QString name = QStringLiteral("Liste %1").arg(round);
        const auto bound = race([&](platform::Connection& c) {
            // The lambda converts nothing, so the losing side reports whatever BindTemplate
            // raised.
            BindTemplate(c, site, 1000, 1020, name);
            return true;
        });
        // That message is the name, then "\n\r", then the text saying the form is already in use.
        expectOneStoredOneTold(bound, name + "\n\rFormular wird bereits benutzt");
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from templates where template = '%1'").arg(name)).toInt(), 1);
    }
}
