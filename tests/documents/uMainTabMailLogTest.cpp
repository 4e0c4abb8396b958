/*
 * Exercises the mail log tab inside the running main form. The fixture logs an administrator in
 * and inserts maillog rows for the fixture's site and for a second site. Each test drives the
 * tab's widgets (number search, code and context boxes, date pickers, detail toggles) and then
 * reads what the shared query ZQuery_MailLog lists. Most checks go through listedIds, which walks
 * that query and then rewinds it, so a check on the current record has to come before it. Leaving
 * the tab stores its settings in usersets and showing it reads them back, and MailSearchNumber and
 * MailLogFilterText are also called directly.
 */
#include "core/SessionFixture.h"

#include "documents/Module.h"
#include "documents/uMainTabMailLog.h"
#include "documents/uMainTabMailLog_resstrings.h"

#include "core/Login.h"

#include "platform/text/Cp1252.h"
#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

// The running program with the mail log tab, an administrator logged in, and the log of two sites.
class uMainTabMailLogTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        addUser("tester", "", {}, -1);
        // The account the tests log in with; radmin = 1 gives it the administrator right.
        addUser("anna", "pw", "radmin = 1");
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        new TLoginForm(form.get());
        documents::registerModule(*form);
        // ASSERT ends the test when start-up fails, so no later line runs on a half-started form.
        ASSERT_TRUE(startLikeTheProgram(*form));
        login(prompts, "anna", "pw");
        tab = form->findChild<uMainTabMailLog*>();
        ASSERT_TRUE(tab);
        // A site id that differs from the fixture's site, for rows the tab must never list.
        other = site + 50;
        const QDate today = QDate::currentDate();
        // Day 2 exists in every month and lies inside the default range from the 1st to the last
        // day, and the same day a year earlier is always a valid date.
        thisMonth = QDate(today.year(), today.month(), 2);
        mail(1, site, 1000, "neu", thisMonth, "08:00:00");
        mail(2, site, 1000, "O'Brien", thisMonth, "09:30:00");
        mail(3, site, 1100, "Kontrolle", thisMonth, "10:00:00");
        // A year before the default range, so this site's mail 5 can only appear through the
        // number search.
        mail(5, site, 1500, "update", thisMonth.addYears(-1), "07:00:00");
        // The same id 5 at the other site checks that the search stays within the current site.
        mail(5, other, 1000, "fremd", thisMonth, "11:00:00");
        mail(6, other, 1000, "fremd", thisMonth, "12:00:00");
    }
    void mail(int id, int locid, int func, const QString& context, const QDate& date, const char* time,
              const QString& subject = QStringLiteral("Betreff"), const QString& body = QStringLiteral("Text"),
              const QString& files = {})
    {
        platform::Query q(&data->ZConnection);
        q.sql() << "insert into maillog (id, locid, func, sqlid, context, subject, mail, mailadresse, username, usergroup,"
                << "tool, files_attached, senddate, sendtime)"
                << "values (:id, :locid, :func, 17, :context, :subject, :mail, 'eingang@werk.de', 'Anna', 'Technik',"
                << "'Karvex-Tool 1.0.0', :files, :senddate, :sendtime)";
        q.setParam("id", id);
        q.setParam("locid", locid);
        q.setParam("func", func);
        q.setParam("context", context);
        q.setParam("subject", subject);
        // The body goes in as Windows-1252 bytes, which the details panel must decode back to the
        // same text.
        q.paramByName("mail").setAsBlob(platform::toCp1252(body));
        q.setParam("files", files);
        q.paramByName("senddate").setAsDate(date);
        q.setParam("sendtime", QString::fromLatin1(time));
        q.execSql();
    }
    void showTab() { form->ShowPage(form->TabSheet_MailLog); }
    QList<int> listedIds() const
    {
        QList<int> ids;
        platform::Query& q = data->ZQuery_MailLog;
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName("mlid").asInteger();
        // Rewinds to the first row, so after any call the current record is the newest listed
        // mail.
        q.first();
        return ids;
    }
    int current() const { return data->ZQuery_MailLog.fieldByName("mlid").asInteger(); }
    QStringList contexts() const
    {
        QStringList items;
        for (int i = 0; i < tab->ComboBox_Filter2MailLog->count(); ++i)
            items << tab->ComboBox_Filter2MailLog->itemText(i);
        return items;
    }

    ScriptedInteraction prompts;
    uMainTabMailLog* tab = nullptr;
    int other = 0;
    QDate thisMonth;
};

TEST_F(uMainTabMailLogTest, OpensOnTheSitesMailsOfTheMonthNewestFirstUnfilteredWithoutDetails)
{
    showTab();
    // Mails 3, 2 and 1 share a date and are ordered by time, latest first; mail 5 is out of range
    // and the other site's mails are not listed.
    EXPECT_EQ(listedIds(), QList<int>({3, 2, 1}));
    EXPECT_EQ(tab->GroupBox3->title(), "3 Datensätze");
    EXPECT_EQ(tab->ComboBox_FilterMailLog->currentIndex(), 0);
    EXPECT_FALSE(tab->ComboBox_Filter2MailLog->isEnabled());
    EXPECT_FALSE(tab->ToolButton_MailLogViewDetailsVisible->isChecked());
    EXPECT_TRUE(tab->ToolButton_MailLogViewDetailsVisibleOff->isChecked());
    EXPECT_TRUE(tab->Panel_MailDetails->isHidden());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(tab->DateTimePicker5->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(tab->DateTimePicker6->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    EXPECT_EQ(tab->DBGrid_MailLog->gridColumn(0).title, "E-Mail");
}

TEST_F(uMainTabMailLogTest, NumberSearchFindsTheSitesMailBeforeTheRangeAndNeverAnotherSites)
{
    showTab();
    tab->Edit_MailFilterID->setText("5");
    // Searching by number makes the found mail the current record even though it lies outside the
    // date range.
    EXPECT_EQ(current(), 5);
    EXPECT_EQ(data->ZQuery_MailLog.fieldByName("context").asString(), "update");
    // The found mail is added after the range's rows rather than replacing them.
    EXPECT_EQ(listedIds(), QList<int>({3, 2, 1, 5}));
    tab->Edit_MailFilterID->setText("6");  // only the other site has a mail 6
    // No mail of this site has number 6, so the list falls back to the range alone.
    EXPECT_EQ(listedIds(), QList<int>({3, 2, 1}));
    // Letters and numbers beyond the integer range are no search.
    for (const char* text : {"12ab", "123456789012345", "0"}) {
        SCOPED_TRACE(text);
        tab->Edit_MailFilterID->setText(QString::fromLatin1(text));
        EXPECT_EQ(listedIds(), QList<int>({3, 2, 1}));
    }
    // The largest int is accepted; one more overflows and yields no number.
    EXPECT_EQ(MailSearchNumber("2147483647"), 2147483647);
    EXPECT_EQ(MailSearchNumber("2147483648"), std::nullopt);
    EXPECT_EQ(MailSearchNumber(" 5"), std::nullopt);
}

TEST_F(uMainTabMailLogTest, CodeOffersOnlyTheSitesContextsAndAQuotedContextFilters)
{
    showTab();
    tab->ComboBox_FilterMailLog->setCurrentIndex(1);  // "Eingang"
    EXPECT_EQ(listedIds(), QList<int>({2, 1}));
    // The chosen code becomes a filter on func in ListFilter.
    EXPECT_EQ(ListFilter.MailLogFilter, "func = 1000");
    EXPECT_TRUE(tab->ComboBox_Filter2MailLog->isEnabled());
    QStringList offered = contexts();
    ASSERT_FALSE(offered.isEmpty());
    // The empty entry stands for no context filter; the rest is sorted because the box's own order
    // is not checked.
    EXPECT_EQ(offered.takeFirst(), QString());
    offered.sort();
    // Only contexts of this site with func 1000 are offered: the other site's context and mail 3
    // with func 1100 are left out.
    EXPECT_EQ(offered, QStringList({"O'Brien", "neu"}));
    tab->ComboBox_Filter2MailLog->setCurrentText("O'Brien");
    // The apostrophe in the context reaches the filter quoted, so exactly mail 2 matches and the
    // title uses the singular.
    EXPECT_EQ(listedIds(), QList<int>({2}));
    EXPECT_EQ(tab->GroupBox3->title(), "1 Datensatz");
    tab->ComboBox_Filter2MailLog->setCurrentIndex(0);
    EXPECT_EQ(listedIds(), QList<int>({2, 1}));
    tab->ComboBox_FilterMailLog->setCurrentIndex(0);
    EXPECT_EQ(listedIds(), QList<int>({3, 2, 1}));
    EXPECT_FALSE(tab->ComboBox_Filter2MailLog->isEnabled());
    // Each single quote is doubled and the whole is wrapped in quotes: the three quotes of a''b'
    // become six, giving 'a''''b'''.
    EXPECT_EQ(MailLogFilterText(1500, "a''b'"), "func = 1500 and context = 'a''''b'''");
}

TEST_F(uMainTabMailLogTest, CodeChosenAfterASearchEmptiesTheSearchAndKeepsTheCode)
{
    showTab();
    tab->Edit_MailFilterID->setText("5");
    EXPECT_EQ(tab->ComboBox_FilterMailLog->currentIndex(), 0);
    tab->ComboBox_FilterMailLog->setCurrentIndex(2);  // "Kontrollen"
    // Choosing a code empties the search text, which drops mail 5 from the list, while the chosen
    // code stays.
    EXPECT_EQ(tab->Edit_MailFilterID->text(), QString());
    EXPECT_EQ(tab->ComboBox_FilterMailLog->currentIndex(), 2);
    EXPECT_EQ(listedIds(), QList<int>({3}));
}

TEST_F(uMainTabMailLogTest, ToDateBeforeFromIsMovedToFrom)
{
    showTab();
    tab->Edit_MailFilterID->setText("5");
    const QDate from = thisMonth.addYears(-1);
    tab->DateTimePicker5->setDate(from);
    EXPECT_EQ(tab->Edit_MailFilterID->text(), QString());
    // A to-date three days before the from-date is set back to the from-date, leaving a one-day
    // range that holds only mail 5.
    tab->DateTimePicker6->setDate(from.addDays(-3));
    EXPECT_EQ(tab->DateTimePicker6->date(), from);
    EXPECT_EQ(listedIds(), QList<int>({5}));
    EXPECT_EQ(tab->GroupBox3->title(), "1 Datensatz");
    // With the from-date after the to-date nothing is listed, and an empty list leaves the title
    // blank instead of showing a zero count.
    tab->DateTimePicker5->setDate(from.addDays(1));
    EXPECT_EQ(listedIds(), QList<int>());
    EXPECT_EQ(tab->GroupBox3->title(), QString());
}

TEST_F(uMainTabMailLogTest, LeavingStoresCodeAndDetailsAndShowingReadsThem)
{
    showTab();
    tab->ComboBox_FilterMailLog->setCurrentIndex(3);
    tab->ToolButton_MailLogViewDetailsVisible->click();
    EXPECT_FALSE(tab->Panel_MailDetails->isHidden());
    form->ShowPage(form->TabSheet_Info);
    // The five columns of the tab's settings row concatenated; "01003" and "00003" differ only in
    // the details digit, and the trailing 3 matches the code index.
    const QString row = QStringLiteral("select concat(idx, src, srt, srto, flt) from usersets where dbg = 9000 and users_id = %1")
                            .arg(CurrentUser.Id);
    EXPECT_EQ(db->scalar(row).toString(), "01003");
    // Changes made while the tab is hidden are replaced by the stored values when it is shown
    // again.
    tab->ComboBox_FilterMailLog->setCurrentIndex(0);
    tab->ToolButton_MailLogViewDetailsVisibleOff->click();
    showTab();
    EXPECT_EQ(tab->ComboBox_FilterMailLog->currentIndex(), 3);
    EXPECT_EQ(listedIds(), QList<int>());  // the "Meldungen" mail is of last year
    EXPECT_FALSE(tab->Panel_MailDetails->isHidden());
    tab->ToolButton_MailLogViewDetailsVisibleOff->click();
    form->ShowPage(form->TabSheet_Info);
    EXPECT_EQ(db->scalar(row).toString(), "00003");
}

TEST_F(uMainTabMailLogTest, DetailsShowTheSubjectAndTheWindows1252BodyRight)
{
    // Mail 9 at 23:00 is the newest of the month and becomes the current record once the tab is
    // shown.
    mail(9, site, 1000, "neu", thisMonth, "23:00:00", QStringLiteral("Grüße: Prüfung"),
         QStringLiteral("Sehr geehrte Frau Müller,\r\nÄÖÜ ß €"), QStringLiteral("Schadensmeldung.pdf\r\nFoto ä.jpg\r\n"));
    showTab();
    ASSERT_EQ(current(), 9);
    EXPECT_EQ(tab->Memo_MailSubject->toPlainText(), "Grüße: Prüfung");
    // The stored CRLF comes back as a single newline, and the umlauts and the euro sign survive
    // the Windows-1252 round trip.
    EXPECT_EQ(tab->Memo_MailBody->toPlainText(), "Sehr geehrte Frau Müller,\nÄÖÜ ß €");
    // The attachment text is split at CRLF and the empty piece after the last break is dropped,
    // leaving two names.
    ASSERT_EQ(tab->ListBox_MailLogFileAttached->count(), 2);
    EXPECT_EQ(tab->ListBox_MailLogFileAttached->item(1)->text(), "Foto ä.jpg");
    EXPECT_EQ(tab->Label_MailTool->text(), "Karvex-Tool 1.0.0");
    data->ZQuery_MailLog.next();
    EXPECT_EQ(tab->Memo_MailBody->toPlainText(), "Text");
    EXPECT_EQ(tab->ListBox_MailLogFileAttached->count(), 0);
    // Refresh keeps the row.
    tab->ToolButton_MailLogRefresh->click();
    EXPECT_EQ(current(), 3);
}

// The page with the details shown, grabbed to a PNG file in the folder named by
// KARVEX_SCREENSHOT_DIR, else in a temporary one.
TEST_F(uMainTabMailLogTest, ScreenshotOfThePageWithDetails)
{
    mail(9, site, 1000, "neu", thisMonth, "23:00:00", QStringLiteral("Karvex-Tool: Eingang [neu ID.17]"),
         QStringLiteral("Schadensmeldung an Regal 4, Fach 2.\r\nBitte prüfen.\r\n\r\nGrüße aus dem Werk Süd"),
         QStringLiteral("Schadensmeldung-[ID.17].pdf\r\n"));
    QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
    // The temporary folder is removed when the test ends, so without the variable the picture only
    // shows that saving works.
    QTemporaryDir temp;
    if (folder.isEmpty())
        folder = temp.path();
    form->resize(1200, 760);
    form->show();
    showTab();
    tab->ToolButton_MailLogViewDetailsVisible->click();
    QApplication::processEvents();
    EXPECT_EQ(tab->GroupBox3->title(), "4 Datensätze");
    EXPECT_TRUE(form->grab().save(folder + "/maillog.png", "PNG"));
}

TEST_F(uMainTabMailLogTest, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(umaintabmaillog_ResourceStrings());
}

}  // namespace
