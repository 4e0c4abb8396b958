/*
 * Exercises the dialog that edits a site's inbox and audit mail addresses. Each test queues a
 * script with show(), then calls ShowEditMailAdressen(site), which opens the dialog and runs the
 * queued script on it. The site row starts with both addresses set and lastuser and lastupdate
 * empty, so any write shows as those columns being filled. Refused addresses must bring the
 * invalid-mail message and write nothing.
 */
#include "DocumentsFixture.h"

#include "documents/EditMailAdressen.h"
#include "documents/EditMailAdressen_resstrings.h"

#include "support/TestFiles.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

using testsupport::ScriptedInteraction;

namespace {

// The site with both addresses set and never edited by a user.
class EditMailAdressen : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        db->exec(QStringLiteral("update standorte set inbox_mailaddr = 'eingang@werk-sued.de', "
                                "kontroll_mailaddr = 'kontrolle@werk-sued.de', lastuser = NULL, lastupdate = NULL where id = %1")
                     .arg(site));
        // User id 7 is what a write must store in lastuser; rstamm is set to 1 so the dialog can
        // be opened.
        CurrentUser.Id = 7;
        CurrentUser.rstamm = 1;  // the site dialog's right
    }
    QVariant column(const char* name) const
    {
        // Reads one column of the test site's row straight from the database.
        return db->scalar(QStringLiteral("select %1 from standorte where id = %2").arg(QLatin1String(name)).arg(site));
    }
    // Shows the dialog for the site; the script edits its fields and presses its buttons.
    void show(ScriptedInteraction& ui, std::function<void(TEditMailAdressenForm&)> script)
    {
        // Only queues the script; it runs when ShowEditMailAdressen opens the dialog, and each
        // opening uses one queued script in order.
        ui.expectDialog([script](QDialog& d) { script(static_cast<TEditMailAdressenForm&>(d)); }, "EditMailAdressenForm");
    }
};

TEST_F(EditMailAdressen, OkWithoutChangeWritesNothing)
{
    ScriptedInteraction ui;
    show(ui, [](TEditMailAdressenForm& f) {
        EXPECT_EQ(f.Edit_InboxMail->text(), "eingang@werk-sued.de");
        EXPECT_EQ(f.Edit_AuditMail->text(), "kontrolle@werk-sued.de");
        // Loading the stored values must not count as a change.
        EXPECT_FALSE(MailAdressenChanged);
        f.BitBtn_OK->click();
    });
    ShowEditMailAdressen(site);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // OK without a change must leave lastuser and lastupdate empty.
    EXPECT_TRUE(column("lastuser").isNull());
    EXPECT_TRUE(column("lastupdate").isNull());
}

TEST_F(EditMailAdressen, EmptiedFieldIsStoredAsNullWithTheEditor)
{
    ScriptedInteraction ui;
    show(ui, [](TEditMailAdressenForm& f) {
        // A cleared field is stored as NULL, not as an empty string, and the edit also stamps the
        // editor and the time.
        f.Edit_InboxMail->clear();
        f.Edit_AuditMail->setText("pruefung@werk-sued.de");
        EXPECT_TRUE(MailAdressenChanged);
        f.BitBtn_OK->click();
    });
    ShowEditMailAdressen(site);
    EXPECT_TRUE(column("inbox_mailaddr").isNull());
    EXPECT_EQ(column("kontroll_mailaddr").toString(), "pruefung@werk-sued.de");
    EXPECT_EQ(column("lastuser").toInt(), 7);
    EXPECT_FALSE(column("lastupdate").isNull());
}

TEST_F(EditMailAdressen, ShowingAgainReloadsAndCancelKeepsTheRow)
{
    ScriptedInteraction ui;
    show(ui, [](TEditMailAdressenForm& f) {
        f.Edit_InboxMail->setText("neu@werk-sued.de");
        f.BitBtn_Cancel->click();
    });
    // Two scripts for two openings: the second must show the stored value again, not the cancelled
    // edit.
    show(ui, [](TEditMailAdressenForm& f) {
        EXPECT_EQ(f.Edit_InboxMail->text(), "eingang@werk-sued.de");
        EXPECT_FALSE(MailAdressenChanged);
        f.reject();
    });
    ShowEditMailAdressen(site);
    ShowEditMailAdressen(site);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(column("inbox_mailaddr").toString(), "eingang@werk-sued.de");
}

// Enter reaches OK without leaving the field: each of these is refused there, nothing is written.
TEST_F(EditMailAdressen, OkRefusesAnAddressTheSenderCannotTake)
{
    // Addresses with no domain, with a leading dash, with a space, with an added header line, or
    // with an empty domain; each is tried in both fields.
    const QString bad[] = {"ohne-domain", "-oQ/tmp/x@werk-sued.de", "zwei worte@werk-sued.de",
                           "a@werk-sued.de\r\nBcc: b@c.de", "a@"};
    for (const QString& address : bad) {
        for (bool inbox : {true, false}) {
            SCOPED_TRACE((address + (inbox ? " inbox" : " audit")).toStdString());
            ScriptedInteraction ui;
            show(ui, [&](TEditMailAdressenForm& f) {
                QLineEdit* field = inbox ? f.Edit_InboxMail : f.Edit_AuditMail;
                field->setText(address);
                // OK on a refused address keeps the dialog open, so the script closes it with
                // reject.
                f.BitBtn_OK->click();
                EXPECT_TRUE(f.isVisible());
                f.reject();
            });
            // The message expectation is queued before the dialog opens, so it is waiting when OK
            // refuses the address.
            ui.expectMessage(rsinvalidmail.text());
            ShowEditMailAdressen(site);
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            EXPECT_TRUE(column("lastuser").isNull());
        }
    }
}

TEST_F(EditMailAdressen, LeavingAFieldChecksIt)
{
    ScriptedInteraction ui;
    show(ui, [](TEditMailAdressenForm& f) {
        f.Edit_AuditMail->setText("kontrolle");
        // A focus-out event, sent directly, stands for leaving the field with Tab.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(f.Edit_AuditMail, &leave);
        // An empty field and a valid one pass.
        f.Edit_InboxMail->clear();
        QApplication::sendEvent(f.Edit_InboxMail, &leave);
        f.Edit_AuditMail->setText("kontrolle@werk-sued.de");
        QApplication::sendEvent(f.Edit_AuditMail, &leave);
        f.reject();
    });
    ui.expectMessage(rsinvalidmail.text());
    ShowEditMailAdressen(site);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Only the invalid "kontrolle" brings a message; the emptied field and the valid address pass.
    EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(EditMailAdressen, EveryTextHasItsEnglishEntry)
{
    // Every resource string of the dialog must have an entry in the English catalogue.
    testsupport::expectEnglishTexts(editmailadressen_ResourceStrings());
}

}  // namespace
