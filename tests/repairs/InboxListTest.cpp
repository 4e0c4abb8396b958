/*
 * Tests the inbox list of damage reports on the main window. It covers which reports the query
 * holds for each user's rights and the InboxView option, their order and computed fields, the
 * installation and user filters, and when editing is allowed. It also covers adding and printing a
 * report, the list's ownership by the window, and its English texts. The fixture starts the
 * program through SessionFixture, inserts two installations, builds a TInboxList on the form and
 * reads results back from data->ZQuery_Inbox by ibid. Reports are rows inserted straight into the
 * inbox table, so each test sets just the columns its case depends on.
 */
#include "core/SessionFixture.h"

#include "repairs/InboxList.h"
#include "repairs/InboxList_resstrings.h"
#include "repairs/inbox.h"

#include "documents/DruckenDialog.h"

#include "platform/ui/DBGrid.h"

#include "support/NoRightTexts.h"
#include "support/StarterTemplates.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QFrame>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

class InboxListTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // B-Halle gets the lower id, so tests that find A-Halle first show that ordering is by
        // name, not by id.
        hallB = insertRow(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung"), QStringLiteral("%1, 'B-Halle'").arg(site));
        hallA = insertRow(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung"), QStringLiteral("%1, 'A-Halle'").arg(site));
    }
    void TearDown() override
    {
        // Released before the base tear-down, while the form the list was built on still exists.
        list.reset();
        SessionFixture::TearDown();
    }
    static int insertRow(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    // A report; `more` as "status = 0, del_flag = 1".
    int report(int user, int hall, const QString& position, const QString& more = {}, int atSite = 0)
    {
        // The level is the first character of the position, so "A1" gets level 'A'. Row 1 and a
        // fixed creation time are shared by all reports, and an atSite of 0 means the fixture's
        // site.
        const int id = insertRow(QStringLiteral("inbox"), QStringLiteral("locid, anlage_id, row_id, level, position, erstellt_user, erstellt_date"),
                                 QStringLiteral("%1, %2, 1, '%3', '%4', %5, '2024-05-02 10:00'")
                                     .arg(atSite ? atSite : site)
                                     .arg(hall)
                                     .arg(position.left(1), position)
                                     .arg(user));
        // Extra columns are set by a following update, so callers can pass any assignment list
        // without changing the insert.
        if (!more.isEmpty())
            db->exec(QStringLiteral("update inbox set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    void startProgram(ScriptedInteraction& ui)
    {
        ASSERT_TRUE(start(ui));
        list = std::make_unique<TInboxList>(*form);
        list->ShowInboxList();
    }
    QList<int> listed()
    {
        // Walks the whole query from its first record, which leaves the cursor past the end; tests
        // call locate again before reading a row.
        QList<int> ids;
        platform::Query& q = data->ZQuery_Inbox;
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName(QStringLiteral("ibid")).asInteger();
        return ids;
    }
    int tester() const { return db->scalar("select id from users where login = 'tester'").toInt(); }

    std::unique_ptr<TInboxList> list;
    int hallA = 0;
    int hallB = 0;
};

TEST_F(InboxListTest, ReportsShownFollowRightsAndOptions)
{
    const int anna = addUser("anna", "pw");
    const int vera = addUser("vera", "pw", "rinbox = 1");
    ScriptedInteraction ui;
    startProgram(ui);
    const int own = report(tester(), hallA, QStringLiteral("A1"));
    const int other = report(anna, hallA, QStringLiteral("A2"));
    const int later = report(anna, hallA, QStringLiteral("A3"), QStringLiteral("status = 0"));
    const int cancelled = report(tester(), hallA, QStringLiteral("A4"), QStringLiteral("del_flag = 1"));
    report(anna, hallA, QStringLiteral("A5"), {}, site + 1);

    // The same reports are listed under different users and InboxView values. Postponed (status
    // 0), cancelled (del_flag 1) and other-site reports stay out until vera, who has rinbox, logs
    // in. Even for her, the other-site report stays out.
    AppConfig.InboxView = 1;
    OpenData_Inbox();
    EXPECT_EQ(listed(), QList<int>{own});
    AppConfig.InboxView = 0;
    OpenData_Inbox();
    EXPECT_EQ(listed(), (QList<int>{own, other}));

    login(ui, "anna", "pw");
    AppConfig.InboxView = 1;
    OpenData_Inbox();
    EXPECT_EQ(listed(), (QList<int>{own, other}));  // her own postponed report neither
    form->Login_BitBtnClick();
    login(ui, "vera", "pw");
    OpenData_Inbox();
    EXPECT_EQ(listed(), (QList<int>{own, other, later, cancelled}));
    EXPECT_EQ(CurrentUser.Id, vera);

    // Postponed reports are blue, cancelled ones grey; the risk column shows a picture.
    db->exec(QStringLiteral("update inbox set risiko = 2 where id = %1").arg(own));
    OpenData_Inbox();
    platform::DBGrid* grid = form->DBGrid_Inbox;
    // Paints the cell of the given report in the named column, finding its row from the report's
    // place in the query.
    auto cell = [&](int id, const char* field) {
        const int row = listed().indexOf(id);
        return grid->cellPaint(grid->model()->index(row, grid->columnIndexOfField(QLatin1String(field))), false);
    };
    EXPECT_EQ(cell(later, "position").textColor, QColor(0, 0, 255));
    EXPECT_EQ(cell(cancelled, "position").textColor, QApplication::palette().color(QPalette::Dark));
    EXPECT_EQ(cell(other, "position").textColor, QColor(Qt::black));
    EXPECT_FALSE(cell(own, "risiko").picture.isNull());
    EXPECT_TRUE(cell(own, "risiko").text.isEmpty());
    EXPECT_TRUE(cell(other, "risiko").picture.isNull());
}

TEST_F(InboxListTest, OrderIsRiskThenInstallationRowLevelPositionAndNewestFirst)
{
    ScriptedInteraction ui;
    startProgram(ui);
    AppConfig.InboxView = 0;
    const int user = tester();
    const int low = report(user, hallA, QStringLiteral("A1"), QStringLiteral("risiko = 1"));
    // Expected order: red (risk 3) first. Then come the risk 2 reports by installation name, so
    // A-Halle's come before hallBFirst despite A-Halle's higher id; within A-Halle, position A1
    // comes before B1 and newer before older. Then risk 1, and the report without a risk comes
    // last.
    const int red = report(user, hallB, QStringLiteral("B9"), QStringLiteral("risiko = 3"));
    const int hallBFirst = report(user, hallB, QStringLiteral("A1"), QStringLiteral("risiko = 2"));
    const int hallAFirst = report(user, hallA, QStringLiteral("B1"), QStringLiteral("risiko = 2"));
    const int older = report(user, hallA, QStringLiteral("A1"), QStringLiteral("risiko = 2, erstellt_date = '2024-01-01'"));
    const int newer = report(user, hallA, QStringLiteral("A1"), QStringLiteral("risiko = 2"));
    const int none = report(user, hallA, QStringLiteral("A1"));
    OpenData_Inbox();
    EXPECT_EQ(listed(), (QList<int>{red, newer, older, hallAFirst, hallBFirst, low, none}));
    data->ZQuery_Inbox.locate(QStringLiteral("ibid"), red);
    // Risk 3 is shown as "Rot", and the creation time is formatted as day.month.year -
    // hours:minutes.
    EXPECT_EQ(data->ZQuery_Inbox.fieldByName(QStringLiteral("Risiko_SetText")).asString(), QStringLiteral("Rot"));
    EXPECT_EQ(data->ZQuery_Inbox.fieldByName(QStringLiteral("erstellt")).asString(), QStringLiteral("02.05.2024 - 10:00"));
    EXPECT_EQ(data->ZQuery_Inbox.fieldByName(QStringLiteral("Created_Login")).asString(), QStringLiteral("tester"));
}

TEST_F(InboxListTest, FiltersCombineAndKeepThePanelShown)
{
    // Fragments are joined with " and " and an empty one drops out. Installation 0 gives no
    // fragment, so the whole filter is empty.
    EXPECT_EQ(InboxFilterText(InboxInstallationFragment(12), QStringLiteral("erstellt_user = 7")),
              QStringLiteral("anlage_id = 12 and erstellt_user = 7"));
    EXPECT_EQ(InboxFilterText({}, InboxUserFragment(InboxUserFilterCodes::AllInspections)), QStringLiteral("kontroll_id > 0"));
    EXPECT_EQ(InboxFilterText(InboxInstallationFragment(0), {}), QString());

    addUser("anna", "pw", "rinbox = 1, raudite = 1");
    ScriptedInteraction ui;
    startProgram(ui);
    EXPECT_FALSE(list->Panel47->isVisibleTo(form.get()));  // no reports, no filter

    login(ui, "anna", "pw");
    const int user = CurrentUser.Id;
    const int mineInA = report(user, hallA, QStringLiteral("A1"));
    // A creator id other than anna's, so the own-records filter must leave this report out.
    report(user + 100, hallA, QStringLiteral("A2"));
    report(user, hallB, QStringLiteral("A3"));
    list->ShowInboxList();
    // Three entries for two installations: one other entry comes first, then the halls, with
    // A-Halle first by name.
    EXPECT_EQ(list->ComboBox_InBoxAnlagenFilter->count(), 3);
    EXPECT_EQ(list->ComboBox_InBoxAnlagenFilter->itemText(1), QStringLiteral("A-Halle"));
    EXPECT_NE(list->ComboBox_InBoxUserFilter->findData(InboxUserFilterCodes::AllInspections), -1);

    list->ComboBox_InBoxAnlagenFilter->setCurrentIndex(1);
    list->ComboBox_InBoxUserFilter->setCurrentIndex(list->ComboBox_InBoxUserFilter->findData(InboxUserFilterCodes::OwnRecords));
    // The two choices together set the query's filter to their fragments joined with " and ",
    // leaving only anna's report in A-Halle.
    EXPECT_EQ(data->ZQuery_Inbox.filter(), QStringLiteral("anlage_id = %1 and erstellt_user = %2").arg(hallA).arg(user));
    EXPECT_EQ(listed(), QList<int>{mineInA});
    list->ComboBox_InBoxUserFilter->setCurrentIndex(list->ComboBox_InBoxUserFilter->findData(InboxUserFilterCodes::AllInspections));
    // None of the reports has an inspection, so the inspections filter empties the list, yet the
    // panel stays shown.
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(list->Panel47->isVisibleTo(form.get()));
}

TEST_F(InboxListTest, EditButtonAndDoubleClickFollowTheRights)
{
    const int anna = addUser("anna", "pw");
    addUser("vera", "pw", "rinbox = 1");
    ScriptedInteraction ui;
    startProgram(ui);
    AppConfig.InboxView = 0;
    login(ui, "anna", "pw");
    const int own = report(anna, hallA, QStringLiteral("A1"));
    const int other = report(anna + 100, hallA, QStringLiteral("A2"));
    OpenData_Inbox();
    data->ZQuery_Inbox.locate(QStringLiteral("ibid"), own);
    // Without rinbox, anna may edit only her own report, and the button follows the current
    // record.
    EXPECT_TRUE(list->ToolButton_InboxEdit->isEnabled());
    data->ZQuery_Inbox.locate(QStringLiteral("ibid"), other);
    EXPECT_FALSE(list->ToolButton_InboxEdit->isEnabled());
    ui.expectMessage(testsupport::noRightMessage({&TUser::rinbox, &TUser::raudite, &TUser::rrepe}, true));
    // A double click on another user's report shows the refusal instead of opening the report.
    list->DBGrid_InboxDblClick();

    data->ZQuery_Inbox.locate(QStringLiteral("ibid"), own);
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(InboxEditID, own);
        d.done(TInBoxForm::ResultCancel);
    }, "InBoxForm");
    list->DBGrid_InboxDblClick();

    // A verifier's double click on an empty list opens a new report.
    form->Login_BitBtnClick();
    login(ui, "vera", "pw");
    db->exec("delete from inbox");
    OpenData_Inbox();
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(InboxEditID, -1);
        d.done(TInBoxForm::ResultCancel);
    }, "InBoxForm");
    // A real double click is sent to the grid's viewport, so the grid's own event path is tested
    // and not only the handler. With the list empty, there is no record under the point.
    QWidget* viewport = form->DBGrid_Inbox->viewport();
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &click);
}

// As at the program's end: the window takes the list with it, and the grid goes before the list.
TEST_F(InboxListTest, GoesWithTheWindowItsListIsOn)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    report(tester(), hallA, QStringLiteral("A1"));
    // QPointer becomes null when the object is deleted, which is how the test sees the window
    // delete the list.
    QPointer<TInboxList> owned = new TInboxList(*form);
    owned->ShowInboxList();
    ASSERT_EQ(InboxList, owned.data());
    ASSERT_EQ(listed().size(), 1);

    form.reset();

    EXPECT_TRUE(owned.isNull());
    // The global is cleared when the list goes, so it does not point at a deleted list.
    EXPECT_EQ(InboxList, nullptr);
}

TEST_F(InboxListTest, AddingNeedsALoginOnlyWhenTheOptionSaysSo)
{
    ScriptedInteraction ui;
    startProgram(ui);
    AppConfig.InBoxEntry = 1;
    list->ToolButton_Add_InboxClick();  // nothing: no dialog expected
    AppConfig.InBoxEntry = 0;
    AppConfig.InboxView = 0;
    // The inspections page's details list, open and shown, takes the new report too.
    platform::Query& details = data->ZQuery_KontrollDetails;
    // The details query is opened while the inbox table is still empty, so its one record after
    // the add shows that it was reopened.
    details.sql().add(QStringLiteral("select id from inbox"));
    details.open();
    form->SetPageShown(form->TabSheet_Kontrollen, true);
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(InboxEditID, -1);
        // The scripted answer saves by inserting the report itself and passing its id back through
        // InboxResultID, then closes the dialog as saved.
        InboxResultID = report(tester(), hallA, QStringLiteral("A7"));
        d.done(TInBoxForm::ResultSaved);
    }, "InBoxForm");
    list->ToolButton_Add_InboxClick();
    // After a save, the list's cursor is on the new report and the filter panel is shown.
    EXPECT_EQ(data->ZQuery_Inbox.fieldByName(QStringLiteral("ibid")).asInteger(), InboxResultID);
    EXPECT_TRUE(list->Panel47->isVisibleTo(form.get()));
    EXPECT_EQ(details.recordCount(), 1);
}

TEST_F(InboxListTest, PrintOpensThePrintDialogForTheReportAndTheListKeepsItsFilterAndRow)
{
    addUser("anna", "pw", "rinbox = 1");
    ScriptedInteraction ui;
    startProgram(ui);
    login(ui, "anna", "pw");
    const int first = report(CurrentUser.Id, hallA, QStringLiteral("A1"));
    const int second = report(CurrentUser.Id, hallA, QStringLiteral("A2"));
    report(CurrentUser.Id, hallB, QStringLiteral("B1"));
    db->exec(QStringLiteral("update inbox set plaintext = 'Stütze gerissen' where id = %1").arg(second));
    list->ShowInboxList();
    // Index 1 is A-Halle, so the list holds the two A-Halle reports while the print dialog is
    // open.
    list->ComboBox_InBoxAnlagenFilter->setCurrentIndex(1);
    const QString filter = data->ZQuery_Inbox.filter();
    data->ZQuery_Inbox.locate(QStringLiteral("ibid"), second);

    // The starter template of a single report, as the build puts it into the template folder.
    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1000, 1010, "Eingang Report");
    TDruckenDialogForm printDialog;
    const QString pdf = AppConfig.ConfigDir + QStringLiteral("meldung.pdf");
    // The print dialog receives the template's report kind, the current record and the list's
    // filter, and starts on the list group. Choosing group 0 narrows the inbox query from 2
    // records to the one report. The PDF is then saved under the scripted file name.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TDruckenDialogForm&>(d);
        EXPECT_EQ(DruckenReportKind, 1000);
        EXPECT_EQ(DruckenRecordID, second);
        EXPECT_EQ(DruckenListFilter, filter);
        EXPECT_EQ(f.ComboBox_GroupName->currentText(), QStringLiteral("Eingang Liste"));
        EXPECT_EQ(data->ZQuery_Inbox.recordCount(), 2);
        f.ComboBox_GroupName->setCurrentIndex(0);
        EXPECT_EQ(data->ZQuery_Inbox.recordCount(), 1);
        ui.expectSaveFile(pdf);
        f.BitBtn_PDF->click();
    }, "DruckenDialogForm");
    list->ToolButton_InboxPrint->click();
    // After printing, the filter, the two rows and the grid's updates are back as they were before
    // the print.
    EXPECT_EQ(data->ZQuery_Inbox.filter(), filter);
    EXPECT_EQ(listed(), (QList<int>{first, second}));
    data->ZQuery_Inbox.locate(QStringLiteral("ibid"), second);
    EXPECT_TRUE(form->DBGrid_Inbox->updatesEnabled());

    QProcess text;
    // With "-", pdftotext writes the PDF's text to standard output, and the wait lasts at most 30
    // seconds. simplified() collapses line breaks and runs of spaces, so phrases split across
    // lines still match.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(printed.contains(QStringLiteral("Schadensmeldung Nr. %1").arg(second))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Stütze gerissen")));
    EXPECT_TRUE(printed.contains(QStringLiteral("A-Halle")));
    EXPECT_TRUE(printed.contains(QStringLiteral("A2")));
    // The other installation's name must not appear, because only the chosen report is printed.
    EXPECT_FALSE(printed.contains(QStringLiteral("B-Halle")));
}

TEST_F(InboxListTest, EveryTextHasItsEnglishEntry)
{
    // Every resource string of the inbox list must have an English text.
    testsupport::expectEnglishTexts(inboxlist_ResourceStrings());
}

}  // namespace
