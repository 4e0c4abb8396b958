/*
 * Tests the mail-template manager and its editor against the database. It covers storing text as
 * Windows-1252 and reading it back, the checks on OK, the default, public and delete commands,
 * placeholder insertion, and the parameter list and its colours. It also covers the address and
 * archive labels and refusals after another connection changed a row. inManager and inEditor only
 * queue a dialog expectation; the dialog runs when ShowMailTemplates, a button or execDialog opens
 * it. The editor is steered by the globals MailTemplateEditID and MailTemplateGroup, which tests
 * set before execDialog.
 */
#include "DocumentsFixture.h"

#include "documents/EditMailTemplate.h"
#include "documents/EditMailTemplate_resstrings.h"
#include "documents/MailTemplates.h"
#include "documents/uMainMailSystem.h"

#include "core/GridLook.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Translation.h"
#include "platform/ui/Legibility.h"

#include "support/NoRightTexts.h"
#include "support/KeysAndIcons.h"
#include "support/TestFiles.h"
#include "TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>

using testsupport::ScriptedInteraction;

// The manager's texts (its header shares names with the editor's).
std::vector<const platform::ResourceString*> mailtemplates_ResourceStrings();

namespace {

// The manager and the editor of site "Werk Süd", a user with the right, the mail system on.
class MailTemplates : public DocumentsFixture {
protected:
    // Creates a user at the site, makes it CurrentUser with the mail-template right, gives the
    // site its inbox and mail address, and turns on the mail system with archiving, all before
    // both forms are built.
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        db->exec(QStringLiteral("insert into users (locid, login, vorname, nachname) values (%1, 'jm', 'Jürgen', 'Müller')").arg(site));
        CurrentUser.Id = db->scalar("select max(id) from users").toInt();
        CurrentUser.rmailtempl = 1;
        db->exec(QStringLiteral("update standorte set inbox_mailaddr = 'eingang@werk-sued.de', email = 'werk@werk-sued.de' where id = %1").arg(site));
        // InboxMail equals the site's inbox address; the preview title and the editor's recipient
        // label show it.
        MailSettings.Active = true;
        MailSettings.Archiv = 1;
        MailSettings.InboxMail = QStringLiteral("eingang@werk-sued.de");
        manager = std::make_unique<TMailTemplatesForm>();
        editor = std::make_unique<TEditMailTemplateForm>();
    }
    void TearDown() override
    {
        editor.reset();
        manager.reset();
        DocumentsFixture::TearDown();
    }
    // Inserts a row through the application's connection and returns the highest id as the new
    // row's. Subject and body are Windows-1252 blobs, the body being "Text für" plus the name.
    // last_update is fixed and last_user is the current user.
    int addTemplate(int code, const QString& name, int isStd = 0, int isPublic = 0, const QString& subject = QStringLiteral("Betreff"))
    {
        platform::Query q(&data->ZConnection);
        q.sql() << "insert into mailtemplates (locid, hgroup, bezeichnung, subject, body, public, std, last_update, last_user)"
                << "values (:locid, :hgroup, :name, :subject, :body, :public, :std, '2026-03-04 05:06:00', :user)";
        q.setParam("locid", site);
        q.setParam("hgroup", code);
        q.setParam("name", name);
        q.paramByName("subject").setAsBlob(platform::toCp1252(subject));
        q.paramByName("body").setAsBlob(platform::toCp1252(QStringLiteral("Text für ") + name));
        q.setParam("public", isPublic);
        q.setParam("std", isStd);
        q.setParam("user", CurrentUser.Id);
        q.execSql();
        // Returns the highest id, which is the row just inserted.
        return db->scalar("select max(id) from mailtemplates").toInt();
    }
    // Reads one column of one row by id; the column name is pasted into the SQL.
    QVariant column(int id, const char* name) const
    {
        return db->scalar(QStringLiteral("select %1 from mailtemplates where id = %2").arg(QLatin1String(name)).arg(id));
    }
    // The group node of the code under the root.
    static QTreeWidgetItem* group(TMailTemplatesForm& f, int code)
    {
        // Searches only the root's direct children; returns null when no group has the code.
        QTreeWidgetItem* root = f.TreeView->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (TMailTemplatesForm::nodeData(root->child(i)).HGroup == code)
                return root->child(i);
        return nullptr;
    }
    // The manager shown; the script works in it.
    void inManager(ScriptedInteraction& ui, std::function<void(TMailTemplatesForm&)> script)
    {
        // The script is captured by value because the handler runs after inManager returns.
        // Rejecting the dialog closes the manager once the script is done.
        ui.expectDialog([script](QDialog& d) {
            script(static_cast<TMailTemplatesForm&>(d));
            d.reject();
        }, "MailTemplatesForm");
    }
    void inEditor(ScriptedInteraction& ui, std::function<void(TEditMailTemplateForm&)> script)
    {
        // The editor is not closed here; each script closes it itself or through its OK button.
        ui.expectDialog([script](QDialog& d) { script(static_cast<TEditMailTemplateForm&>(d)); }, "EditMailTemplateForm");
    }
    // Sends a focus-out to a memo, after which the editor takes that memo as the placeholder
    // target.
    static void leave(QWidget* memo)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(memo, &out);
    }

    // Both forms live from SetUp until TearDown releases the editor, then the manager.
    std::unique_ptr<TMailTemplatesForm> manager;
    std::unique_ptr<TEditMailTemplateForm> editor;
};

TEST_F(MailTemplates, NewTemplateIsStoredInWindows1252AndReadBack)
{
    // The subject holds umlauts, quotes, a dash and placeholders. The body holds umlauts, the euro
    // sign, an unknown placeholder and 100000 x, all within Windows-1252.
    const QString subject = QStringLiteral("Störung \"{function_context}\" – Nr. {mail_id}");
    const QString body = QStringLiteral("Grüße aus dem Werk Süd,\nÄÖÜ ß € 'Zitat'\n{unbekannt}\n") + QString(100000, u'x');
    ScriptedInteraction ui;
    int id = 0;
    inManager(ui, [&](TMailTemplatesForm& f) {
        // With the group node current, add is on and edit off.
        f.TreeView->setCurrentItem(group(f, 1000));
        ASSERT_TRUE(f.ToolButton_AddTemplate->isEnabled());
        EXPECT_FALSE(f.ToolButton_EditTemplate->isEnabled());
        // Add opens the first queued editor, which creates the template; the tree then selects the
        // new node.
        f.ToolButton_AddTemplate->click();
        QTreeWidgetItem* node = f.TreeView->currentItem();
        ASSERT_TRUE(node);
        const rNodeData d = TMailTemplatesForm::nodeData(node);
        id = d.Tid;
        EXPECT_EQ(d.Template, "Störungsmeldung");
        EXPECT_EQ(d.HGroup, 1000);
        EXPECT_EQ(d.Std, 0);
        EXPECT_EQ(d.Public, 0);
        EXPECT_EQ(node->parent(), group(f, 1000));
        EXPECT_EQ(f.GroupBox_Preview->title(), "E-Mail Vorschau an eingang@werk-sued.de");
        EXPECT_EQ(f.Label_MailSubject->text(), subject);
        EXPECT_EQ(f.Memo_Preview->toPlainText(), body);
        EXPECT_TRUE(f.Label_LastUpdate->text().endsWith("   (Jürgen Müller)"));
        EXPECT_EQ(f.ToolButton_SetPublic->toolTip(), "öffentlich freigeben");
        f.ToolButton_EditTemplate->click();
    });
    inEditor(ui, [&](TEditMailTemplateForm& e) {
        // A new template is edited with id -1, and the group combo is off.
        EXPECT_EQ(MailTemplateEditID, -1);
        EXPECT_EQ(e.Label_MailAdress->text(), "Empfänger: eingang@werk-sued.de");
        EXPECT_FALSE(e.ComboBox->isEnabled());
        // The list shows 15 parameter rows.
        EXPECT_EQ(e.ListBox->count(), 15);
        e.Edit1->setText("Störungsmeldung");
        e.Memo_Subject->setPlainText(subject);
        e.Memo_Body->setPlainText(body);
        e.BitBtn_OK->click();
    });
    inEditor(ui, [&](TEditMailTemplateForm& e) {
        // The edit button passes the new row's id to the second editor.
        EXPECT_EQ(MailTemplateEditID, id);
        EXPECT_EQ(e.Edit1->text(), "Störungsmeldung");
        EXPECT_EQ(e.Memo_Subject->toPlainText(), subject);
        EXPECT_EQ(e.Memo_Body->toPlainText(), body);
        e.reject();
    });
    // Runs the whole script: the manager, then the editor for add, then the editor for edit.
    ShowMailTemplates();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    ASSERT_GT(id, 0);
    // The stored bytes equal the Windows-1252 encoding; the first eight bytes show ö as the single
    // byte F6.
    EXPECT_EQ(column(id, "subject").toByteArray(), platform::toCp1252(subject));
    EXPECT_EQ(column(id, "body").toByteArray(), platform::toCp1252(body));
    EXPECT_EQ(column(id, "subject").toByteArray().left(8), QByteArray("St\xF6rung \"", 9).left(8));
    EXPECT_EQ(column(id, "last_user").toInt(), CurrentUser.Id);
    EXPECT_EQ(column(id, "locid").toInt(), site);
    // The tree's panel width is the user's setting of grid 920.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from usersets where dbg = 920 and users_id = %1").arg(CurrentUser.Id)).toInt(), 1);
}

// Each case fills the editor and presses OK. The message names the first failed check in order:
// name, unique name, subject, body, storable characters. The editor stays open.
TEST_F(MailTemplates, OkChecksInOrderAndKeepsTheEditorOpen)
{
    addTemplate(1000, "Doppelt");
    addTemplate(1100, "Nur Kontrolle");
    struct Case {
        const char* name;
        const char* subject;
        const char* body;
        QString message;
    };
    // A character outside Windows-1252 is named after the not-storable text, for the emoji as for
    // the escaped code point.
    const Case cases[] = {
        {"", "", "", rsnodescription.text()},
        {"Doppelt", "", "", rsuniquedescription.text()},
        {"   ", " \r\n ", "Text", rsnosubject.text()},  // a name of blanks passes
        {"Neu", "Betreff", " \n\t", rsnobody.text()},
        {"Neu", "Gruß 😀", "Text", rsnotstorable.text() + QStringLiteral("😀")},
        {"Neu", "Betreff", "Zeichen \u4E2D", rsnotstorable.text() + QStringLiteral("\u4E2D")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        ScriptedInteraction ui;
        // Each case edits a new template of group 1000.
        MailTemplateEditID = -1;
        MailTemplateGroup = 1000;
        inEditor(ui, [&](TEditMailTemplateForm& e) {
            e.Edit1->setText(QString::fromUtf8(c.name));
            e.Memo_Subject->setPlainText(QString::fromUtf8(c.subject));
            e.Memo_Body->setPlainText(QString::fromUtf8(c.body));
            e.BitBtn_OK->click();
            EXPECT_TRUE(e.isVisible());
            e.done(QDialog::Rejected);  // the edits are let go without the question
        });
        // Queued after the editor script but before execDialog; the message is raised during the
        // script's OK click.
        ui.expectMessage(c.message);
        platform::interaction().execDialog(*editor);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    // Only the two added rows exist: no case stored anything.
    EXPECT_EQ(db->scalar("select count(*) from mailtemplates").toInt(), 2);

    // The name of another group's template is free here.
    ScriptedInteraction ui;
    // Nur Kontrolle exists only in group 1100. With MailTemplateGroup still 1000 from the loop,
    // the name is accepted.
    MailTemplateEditID = -1;
    inEditor(ui, [](TEditMailTemplateForm& e) {
        e.Edit1->setText("Nur Kontrolle");
        e.Memo_Subject->setPlainText("Betreff");
        e.Memo_Body->setPlainText("Text");
        e.BitBtn_OK->click();
    });
    // A saved editor returns ResultSaved and leaves the new id in MailTemplateEditID.
    EXPECT_EQ(platform::interaction().execDialog(*editor), TEditMailTemplateForm::ResultSaved);
    EXPECT_EQ(db->scalar("select hgroup from mailtemplates where id = " + QString::number(MailTemplateEditID)).toInt(), 1000);
}

TEST_F(MailTemplates, RenamingToAnotherTemplatesNameIsRefusedKeepingItsOwnIsAccepted)
{
    const int a = addTemplate(1500, "Erste");
    addTemplate(1500, "Zweite");
    ScriptedInteraction ui;
    MailTemplateEditID = a;
    MailTemplateGroup = 1500;
    // The first OK, with the other template's name, is refused and keeps the editor open. The
    // second OK, with its own name, saves the new body.
    inEditor(ui, [](TEditMailTemplateForm& e) {
        e.Edit1->setText("Zweite");
        e.BitBtn_OK->click();
        e.Edit1->setText("Erste");
        e.Memo_Body->setPlainText("Neuer Text");
        e.BitBtn_OK->click();
    });
    ui.expectMessage(rsuniquedescription.text());
    EXPECT_EQ(platform::interaction().execDialog(*editor), TEditMailTemplateForm::ResultSaved);
    EXPECT_EQ(column(a, "body").toByteArray(), QByteArray("Neuer Text"));
    EXPECT_EQ(column(a, "hgroup").toInt(), 1500);
}

TEST_F(MailTemplates, DefaultClearsTheOthersOfTheCodeOnly)
{
    const int a = addTemplate(1000, "A", 1, 1);
    const int b = addTemplate(1000, "B", 0, 1);
    const int other = addTemplate(1100, "K", 1, 1);
    ScriptedInteraction ui;
    inManager(ui, [&](TMailTemplatesForm& f) {
        QTreeWidgetItem* inbox = group(f, 1000);
        ASSERT_EQ(inbox->childCount(), 2);
        // Children are ordered default first.
        EXPECT_EQ(inbox->child(0)->text(0), "A");  // the default first
        EXPECT_TRUE(inbox->child(0)->font(0).bold());
        f.TreeView->setCurrentItem(inbox->child(0));
        // The default already is one, so its set-default button is off.
        EXPECT_FALSE(f.ToolButton_SetStar->isEnabled());
        f.TreeView->setCurrentItem(inbox->child(1));
        ASSERT_TRUE(f.ToolButton_SetStar->isEnabled());
        // B becomes the default; A in the same code loses it, while K in 1100 keeps its own.
        f.ToolButton_SetStar->click();
        // The tree is read again after each command, the default first, "B" still selected.
        inbox = group(f, 1000);
        ASSERT_EQ(inbox->childCount(), 2);
        EXPECT_EQ(f.TreeView->currentItem(), inbox->child(0));
        EXPECT_EQ(inbox->child(0)->text(0), "B");
        EXPECT_EQ(TMailTemplatesForm::nodeData(inbox->child(0)).Std, 1);
        EXPECT_EQ(TMailTemplatesForm::nodeData(inbox->child(1)).Std, 0);
        EXPECT_FALSE(inbox->child(1)->font(0).bold());
        EXPECT_TRUE(inbox->isExpanded());
        EXPECT_FALSE(f.ToolButton_SetStar->isEnabled());
        // Public off: default and not public is drawn red.
        f.ToolButton_SetPublic->click();
        inbox = group(f, 1000);
        EXPECT_EQ(TMailTemplatesForm::nodeData(inbox->child(0)).Public, 0);
        EXPECT_EQ(inbox->child(0)->foreground(0).color(), QColor(Qt::red));
        EXPECT_EQ(f.ToolButton_SetPublic->toolTip(), "öffentlich freigeben");
        // Deleting the default leaves the code without one.
        ui.expectMessage(QStringLiteral("Vorlage „B“ löschen?"), platform::Answer::Yes);
        f.ToolButton_DelTemplate->click();
        inbox = group(f, 1000);
        // After the selected template is deleted, its group node is current.
        EXPECT_EQ(f.TreeView->currentItem(), inbox);
        EXPECT_EQ(inbox->childCount(), 1);
    });
    ShowMailTemplates();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(column(a, "std").toInt(), 0);
    // B's row is gone, so the query yields a null value.
    EXPECT_TRUE(column(b, "std").isNull());
    EXPECT_EQ(column(other, "std").toInt(), 1);
    // Code 1000 has no default left.
    EXPECT_EQ(db->scalar("select count(*) from mailtemplates where hgroup = 1000 and std = 1").toInt(), 0);
}

TEST_F(MailTemplates, PlaceholderGoesAtTheCaretBehindUmlautsAndReplacesASelection)
{
    const int id = addTemplate(1000, "Vorlage", 0, 0, QStringLiteral("Grüße für Jürgen"));
    ScriptedInteraction ui;
    MailTemplateEditID = id;
    MailTemplateGroup = 1000;
    inEditor(ui, [](TEditMailTemplateForm& e) {
        e.ListBox->setCurrentRow(2);  // {mail_adresse}
        QTextCursor c = e.Memo_Subject->textCursor();
        // Position 6 counts characters, so it lies behind "Grüße " whatever the umlauts' encoded
        // width.
        c.setPosition(6);  // behind "Grüße "
        e.Memo_Subject->setTextCursor(c);
        leave(e.Memo_Subject);
        EXPECT_EQ(e.placeholderTarget(), e.Memo_Subject);
        // The placeholder is inserted with a trailing space: 6 plus its 14 characters plus 1 puts
        // the caret at 21.
        e.InsertPlaceholder();
        EXPECT_EQ(e.Memo_Subject->toPlainText(), "Grüße {mail_adresse} für Jürgen");
        EXPECT_EQ(e.Memo_Subject->textCursor().position(), 21);
        EXPECT_FALSE(e.Memo_Subject->textCursor().hasSelection());
        // "für" selected: replaced.
        c = e.Memo_Subject->textCursor();
        c.setPosition(21);
        // Positions 21 to 24 select für.
        c.setPosition(24, QTextCursor::KeepAnchor);
        e.Memo_Subject->setTextCursor(c);
        leave(e.Memo_Subject);
        e.ListBox->setCurrentRow(0);
        e.InsertPlaceholder();
        // The selection is replaced by the placeholder and its space, which leaves two spaces
        // before the last word.
        EXPECT_EQ(e.Memo_Subject->toPlainText(), "Grüße {mail_adresse} {location_name}  Jürgen");
        // The name field takes the target away.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        // Focus in the name field clears the target and disables the list; InsertPlaceholder then
        // changes nothing.
        QApplication::sendEvent(e.Edit1, &in);
        EXPECT_EQ(e.placeholderTarget(), nullptr);
        EXPECT_FALSE(e.ListBox->isEnabled());
        e.InsertPlaceholder();
        EXPECT_EQ(e.Memo_Subject->toPlainText(), "Grüße {mail_adresse} {location_name}  Jürgen");
        e.done(QDialog::Rejected);  // the edits are let go without the question
    });
    platform::interaction().execDialog(*editor);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// The stored names stay; each has its meaning beside it, in the program's language.
TEST_F(MailTemplates, ParametersShowWhatTheyStandForInTheLanguage)
{
    // The guard clears the loaded translation when the test ends.
    const auto german = qScopeGuard([] { platform::Translation::clear(); });
    const struct {
        const char* code;
        const char* weekDescription;
    } languages[] = {{"de", "Kalenderwoche des Versands"}, {"en", "Calendar week of sending"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        if (QLatin1String(language.code) == QLatin1String("en")) {
            ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), "en"));
        }
        ScriptedInteraction ui;
        MailTemplateEditID = -1;
        MailTemplateGroup = 1000;
        inEditor(ui, [&](TEditMailTemplateForm& e) {
            // The list shows the names of MailPlaceholderNames in order, each with its description
            // under ListRowNoteRole.
            const QStringList names = MailPlaceholderNames();
            ASSERT_EQ(e.ListBox->count(), names.size());
            QSet<QString> descriptions;
            for (int i = 0; i < e.ListBox->count(); ++i) {
                const QListWidgetItem* item = e.ListBox->item(i);
                EXPECT_EQ(item->text(), names[i]);
                descriptions.insert(item->data(ListRowNoteRole).toString());
                if (item->text() == "{send_kw}") {
                    EXPECT_EQ(item->data(ListRowNoteRole).toString(), language.weekDescription);
                }
            }
            // No description is empty, and no two are alike.
            EXPECT_FALSE(descriptions.contains(QString()));
            EXPECT_EQ(descriptions.size(), names.size()) << "each its own";
            // The viewport is at least as wide as the first column needs, so no row is cut.
            EXPECT_GE(e.ListBox->viewport()->width(), e.ListBox->sizeHintForColumn(0)) << "names and descriptions whole";
            e.reject();
        });
        platform::interaction().execDialog(*editor);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
}

// Without the site's address for the mail code, no label ends in nothing.
TEST_F(MailTemplates, AMissingAddressIsSaidNotLeftOpen)
{
    addTemplate(1000, "Eingang");
    const int audit = addTemplate(1100, "Kontrolle");
    // With AuditMail cleared, group 1100 has no address and its preview title ends without one.
    MailSettings.AuditMail.clear();
    ScriptedInteraction ui;
    inManager(ui, [&](TMailTemplatesForm& f) {
        // Expanding makes the template nodes reachable as children.
        f.ToolButton_ExpandClick();
        f.TreeView->setCurrentItem(group(f, 1000)->child(0));
        EXPECT_EQ(f.GroupBox_Preview->title(), "E-Mail Vorschau an eingang@werk-sued.de");
        f.TreeView->setCurrentItem(group(f, 1100)->child(0));
        EXPECT_EQ(f.GroupBox_Preview->title(), "E-Mail Vorschau");
        // An editor no longer in the users: no empty brackets after the date.
        db->exec(QStringLiteral("update mailtemplates set last_user = -5 where id = %1").arg(audit));
        // refresh re-reads the form's query; selecting away and back redraws the labels for the
        // changed row.
        f.ZQuery_MailTemplates.refresh();
        f.TreeView->setCurrentItem(group(f, 1000)->child(0));
        f.TreeView->setCurrentItem(group(f, 1100)->child(0));
        // The fixed last_update of addTemplate is shown as date and time, with no name after it.
        EXPECT_EQ(f.Label_LastUpdate->text(), "aktualisiert: 04.03.2026 - 05:06");
    });
    ShowMailTemplates();
    MailTemplateEditID = audit;
    MailTemplateGroup = 1100;
    inEditor(ui, [](TEditMailTemplateForm& e) {
        // The editor says no address is set rather than leaving the label empty.
        EXPECT_EQ(e.Label_MailAdress->text(), "Empfänger: keine Adresse hinterlegt");
        e.reject();
    });
    platform::interaction().execDialog(*editor);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// The parameter rows in the configured colours on a light palette; on a dark one the settings'
// default white and light yellow give way to the palette.
TEST_F(MailTemplates, ParameterRowsFollowTheConfiguredColoursAndTheDarkPalette)
{
    // The two configured row colours, given as strings in the settings' notation.
    AppConfig.RowColor1 = QStringLiteral("clWhite");
    AppConfig.RowColor2 = QStringLiteral("$00D7FFFF");
    // Opens the editor and measures the luma of the first two parameter rows, each at a pixel two
    // left of the row's right edge at its vertical centre.
    const auto rowColours = [this] {
        QList<int> lumas;
        ScriptedInteraction ui;
        MailTemplateEditID = -1;
        MailTemplateGroup = 1000;
        inEditor(ui, [&](TEditMailTemplateForm& e) {
            // Pending events are processed so the list is laid out and painted before the grab.
            QApplication::processEvents();
            const QImage rows = e.ListBox->viewport()->grab().toImage();
            for (int i : {0, 1}) {
                const QRect r = e.ListBox->visualItemRect(e.ListBox->item(i));
                lumas << platform::luma(rows.pixelColor(r.right() - 2, r.center().y()));
            }
            e.reject();
        });
        platform::interaction().execDialog(*editor);
        return lumas;
    };
    const QList<int> light = rowColours();
    ASSERT_EQ(light.size(), 2);
    // On the light palette, the first row is white and the second is light but not white.
    EXPECT_EQ(light[0], 255);
    EXPECT_GT(light[1], 200);
    EXPECT_LT(light[1], 255);
    {
        // While DarkPalette lives, both rows come out dark, below luma 100.
        testsupport::DarkPalette dark;
        const QList<int> shown = rowColours();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_LT(shown[0], 100);
        EXPECT_LT(shown[1], 100);
    }
}

TEST_F(MailTemplates, ArchiveLabelsFollowTheMailSettings)
{
    // A fixed today, from which the retention period counts back.
    const QDate today(2026, 12, 16);
    struct Case {
        bool active;
        int archiv;
        int dauer;
        const char* option;
        const char* retention;
    };
    // Archiv 0 says off with no retention. Archiv 1 gives the number of days and the date that
    // many days before today with its weekday, or unbegrenzt for Dauer 0. Archiv 2 or an inactive
    // system gives two empty labels. For example, 30 days before 16.12.2026 is 16.11.2026.
    const Case cases[] = {
        {true, 0, 30, "Archivierung: deaktiviert", ""},
        {true, 1, 1, "Archivierung: aktiviert", "Archivierung: 1 Tag bis Dienstag, 15.12.2026"},
        {true, 1, 30, "Archivierung: aktiviert", "Archivierung: 30 Tage bis Montag, 16.11.2026"},
        {true, 1, 0, "Archivierung: aktiviert", "Archivierung unbegrenzt"},
        {true, 2, 30, "", ""},
        {false, 1, 30, "", ""},
    };
    // The German locale supplies the weekday names; the C locale is restored after the loop.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case& c : cases) {
        TMailSystem settings;
        settings.Active = c.active;
        settings.Archiv = c.archiv;
        settings.Dauer = c.dauer;
        const ArchiveLabels labels = MailArchiveLabels(settings, today);
        EXPECT_EQ(labels.option, QString::fromUtf8(c.option)) << c.archiv << ' ' << c.dauer;
        EXPECT_EQ(labels.retention, QString::fromUtf8(c.retention)) << c.archiv << ' ' << c.dauer;
    }
    QLocale::setDefault(QLocale::c());
}

// Another workstation (its own connection) changes a template while the manager shows it.
TEST_F(MailTemplates, CommandsRefuseATemplateChangedAtAnotherWorkstation)
{
    const QString stale = "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.";
    const int gone = addTemplate(1000, "Gelöscht", 0, 1);
    const int shared = addTemplate(1000, "Geteilt", 0, 0);
    const int edited = addTemplate(1100, "Bearbeitet", 0, 0);
    const auto other = db->newConnection();
    // Finds a template node by its Tid under a group node, or null.
    auto node = [](TMailTemplatesForm& f, int code, int id) -> QTreeWidgetItem* {
        QTreeWidgetItem* g = group(f, code);
        for (int i = 0; i < g->childCount(); ++i)
            if (TMailTemplatesForm::nodeData(g->child(i)).Tid == id)
                return g->child(i);
        return nullptr;
    };
    ScriptedInteraction ui;
    inManager(ui, [&](TMailTemplatesForm& f) {
        // Both outside changes happen after the manager has read its tree.
        other->exec(QStringLiteral("delete from mailtemplates where id = %1").arg(gone));
        other->exec(QStringLiteral("update mailtemplates set public = 1 where id = %1").arg(shared));
        // The default of a deleted template, and its deletion.
        f.TreeView->setCurrentItem(node(f, 1000, gone));
        ui.expectMessage(stale);
        // Setting the default on the deleted row shows the stale message and re-reads the tree
        // without it.
        f.ToolButton_SetStar->click();
        EXPECT_EQ(node(f, 1000, gone), nullptr) << "the tree shows the templates as they are now";
        // Publishing one published meanwhile would withdraw it.
        f.TreeView->setCurrentItem(node(f, 1000, shared));
        ASSERT_EQ(TMailTemplatesForm::nodeData(f.TreeView->currentItem()).Public, 1);
        f.ToolButton_SetPublic->click();  // the tree now shows it public: this withdraws it, as asked
        EXPECT_EQ(column(shared, "public").toInt(), 0);
        // Saving in the editor a template deleted while the editor was open.
        f.TreeView->setCurrentItem(node(f, 1100, edited));
        // The row is deleted from outside while the editor is open; OK then shows the stale
        // message and closes the editor.
        inEditor(ui, [&](TEditMailTemplateForm& e) {
            other->exec(QStringLiteral("delete from mailtemplates where id = %1").arg(edited));
            ui.expectMessage(stale);
            e.Edit1->setText("Neu benannt");
            e.BitBtn_OK->click();
            EXPECT_FALSE(e.isVisible());
        });
        // The edit button opens the queued editor script.
        f.ToolButton_EditTemplate->click();
    });
    ShowMailTemplates();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Only Geteilt remains, not the default; the deleted rows stay deleted and the save stored
    // nothing.
    EXPECT_EQ(db->scalar("select group_concat(concat(bezeichnung, '=', std) order by id) from mailtemplates").toString(), "Geteilt=0");
}

// The same name saved at two workstations at once is stored once.
TEST_F(MailTemplates, NameTakenMeanwhileIsRefusedUnderTheLock)
{
    const auto other = db->newConnection();
    ScriptedInteraction ui;
    inManager(ui, [&](TMailTemplatesForm& f) {
        f.TreeView->setCurrentItem(group(f, 1000));
        inEditor(ui, [&](TEditMailTemplateForm& e) {
            e.Edit1->setText("Eingang");
            e.Memo_Subject->setPlainText("Betreff");
            e.Memo_Body->setPlainText("Text");
            // Passes the check while typing; the other workstation stores the name before OK.
            other->exec(QStringLiteral("insert into mailtemplates (locid, hgroup, bezeichnung, subject, body, public, std) "
                                       "values (%1, 1000, 'Eingang', 'x', 'y', 0, 0)").arg(site));
            // At OK the uniqueness check runs again and finds the name inserted from outside.
            ui.expectMessage("Bitte eine für diese Gruppe eindeutige Beschreibung eingeben");
            e.BitBtn_OK->click();
            EXPECT_TRUE(e.isVisible());
            e.done(QDialog::Rejected);  // the edits are let go without the question
        });
        f.ToolButton_AddTemplate->click();
    });
    ShowMailTemplates();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Only the outside row exists.
    EXPECT_EQ(db->scalar("select count(*) from mailtemplates").toInt(), 1);
}

TEST_F(MailTemplates, WithoutTheRightTheManagerDoesNotOpen)
{
    CurrentUser.rmailtempl = 0;
    ScriptedInteraction ui;
    ui.expectMessage(testsupport::noRightMessage({&TUser::rmailtempl}));  // and no dialog
    ShowMailTemplates();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(MailTemplates, ScreenshotOfTheManager)
{
    addTemplate(1000, "Schadensmeldung", 1, 1, QStringLiteral("Neue Schadensmeldung {function_sqlid}"));
    addTemplate(1000, "Entwurf");
    addTemplate(1100, "Kontrolle abgeschlossen", 1, 0);
    addTemplate(1500, "Statusbericht", 0, 1);
    // Saved into KARVEX_SCREENSHOT_DIR when set, otherwise into a temporary folder removed when
    // the test ends.
    QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
    QTemporaryDir temp;
    if (folder.isEmpty())
        folder = temp.path();
    ScriptedInteraction ui;
    inManager(ui, [&](TMailTemplatesForm& f) {
        // Expands all groups and selects the first template so the preview is filled before the
        // grab.
        f.ToolButton_ExpandClick();
        f.TreeView->setCurrentItem(group(f, 1000)->child(0));
        QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(folder + "/mailtemplates.png", "PNG"));
    });
    ShowMailTemplates();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(MailTemplates, EveryTextHasItsEnglishEntry)
{
    // Checks the manager's and the editor's resource strings, each list on its own.
    testsupport::expectEnglishTexts(mailtemplates_ResourceStrings());
    testsupport::expectEnglishTexts(editmailtemplate_ResourceStrings());
}

}  // namespace
