/*
 * Checks the inspection record rules in two layers: pure functions run on tables of cases, then
 * database tests built on KontrollenFixture. The database tests go through startAndLogin, which
 * starts the main form, registers the inspections module and logs a user in. They then check which
 * inspection login or FindActiveKontrolle makes the user's active one, and what
 * StoreKontrolleStatus writes for the list's current row. They also check the list query's
 * computed columns. openList reopens the shared ZQuery_Kontrollen, so the rows a test reads always
 * come from its latest call.
 */
#include "KontrollenFixture.h"

#include "inspections/KontrollenRecords.h"
#include "inspections/Module.h"
#include "inspections/umaintabkontrollen_resstrings.h"

#include "platform/db/Query.h"

#include "support/TestFiles.h"

#include <QLabel>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

// The argument order is users, unconfirmed members, installations; internal inspections never get
// the firm or employee flags set.
KontrollCompleteness internal(int users, int wrong, int anlagen)
{
    return {Code::Internal, users, wrong, anlagen, false, false};
}
// The firm and employee flags come first here but are stored last in the struct.
KontrollCompleteness external(bool firma, bool firmam, int users, int wrong, int anlagen)
{
    return {Code::External, users, wrong, anlagen, firma, firmam};
}

// Each row is checked against every status. For example, internal(2, 1, 1) is incomplete, so
// NotEnoughData, Paused and InWork all end at NotEnoughData.
TEST(KontrollenRecords, StatusRuleFollowsCompletenessFromEveryOpenStatus)
{
    const struct {
        const char* what;
        KontrollCompleteness k;
        bool complete;
    } cases[] = {
        {"internal, one confirmed member, one installation", internal(1, 0, 1), true},
        {"internal, a second member unconfirmed", internal(2, 1, 1), false},
        {"internal without staff", internal(0, 0, 3), false},
        {"internal without installation", internal(1, 0, 0), false},
        {"external with firm and employees, no staff", external(true, true, 0, 0, 1), true},
        {"external, an unconfirmed internal member", external(true, true, 1, 1, 1), false},
        {"external, confirmed internal member", external(true, true, 1, 0, 1), true},
        {"external without employees", external(true, false, 0, 0, 1), false},
        {"external without firm name", external(false, true, 0, 0, 1), false},
        {"external without installation", external(true, true, 0, 0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsKontrolleComplete(c.k), c.complete);
        EXPECT_EQ(KontrolleStatusAfterRule(Code::NotEnoughData, c.k), c.complete ? Code::InWork : Code::NotEnoughData);
        // A complete paused inspection stays paused; the rule promotes only NotEnoughData to
        // InWork.
        EXPECT_EQ(KontrolleStatusAfterRule(Code::Paused, c.k), c.complete ? Code::Paused : Code::NotEnoughData);
        EXPECT_EQ(KontrolleStatusAfterRule(Code::InWork, c.k), c.complete ? Code::InWork : Code::NotEnoughData);
        // A closed inspection is never demoted, not even when it lost its data.
        EXPECT_EQ(KontrolleStatusAfterRule(Code::Closed, c.k), Code::Closed);
    }
}

// Only plain ASCII digits inside int range are accepted: 2147483647 is the largest int and passes,
// while 2147483648, one above it, fails.
TEST(KontrollenRecords, IdSearchTakesOnlyPlainNumbersInRange)
{
    EXPECT_EQ(KontrollSearchId(QStringLiteral("42")), 42);
    EXPECT_EQ(KontrollSearchId(QStringLiteral("2147483647")), 2147483647);
    // The rejected inputs are an empty string, an embedded letter, a sign, a leading space, two
    // overflowing numbers and non-ASCII digit characters.
    for (const char* text : {"", "4a2", "-3", " 42", "2147483648", "123456789012345", "٤٢"})
        EXPECT_FALSE(KontrollSearchId(QString::fromUtf8(text)).has_value()) << text;
}

TEST(KontrollenRecords, EveryTextHasAnEnglishEntry)
{
    testsupport::expectEnglishTexts(umaintabkontrollen_ResourceStrings());
}

class KontrollenRecordsDb : public KontrollenFixture {
protected:
    // Adds an active expert row and one confirmed training; the expert test relies on this for
    // IsExpert and its "1 Schulung" tooltip.
    void makeExpert(int userId)
    {
        db->exec(QStringLiteral("insert into experts (user_id, ex_active) values (%1, 1)").arg(userId));
        db->exec(QStringLiteral("insert into schulungen (expert_id, confirm) values (%1, 1)").arg(userId));
    }
    void startAndLogin(ScriptedInteraction& ui, const QString& login)
    {
        ASSERT_TRUE(start(ui));
        // The module is registered once form exists and before the login that looks for the active
        // inspection.
        inspections::registerModule(*form);
        this->login(ui, login, QStringLiteral("pw"));
        ASSERT_TRUE(CurrentUser.LoggedIn);
    }
    // The site's inspections list for a date range, with an id search when `searchId` is above 0.
    platform::Query& openList(const QDate& von, const QDate& bis, int searchId = 0)
    {
        // Each call re-prepares this one shared query, so an earlier reference sees the new rows.
        platform::Query& q = DataModul->ZQuery_Kontrollen;
        // The SQL variant with id search is the only one that takes SearchKontrollID, so that
        // parameter is set only then.
        SetKontrollenListSql(q, searchId > 0);
        q.setParam(QStringLiteral("locid"), site);
        q.setParam(QStringLiteral("von"), von);
        q.setParam(QStringLiteral("bis"), bis);
        if (searchId > 0)
            q.setParam(QStringLiteral("SearchKontrollID"), searchId);
        q.open();
        return q;
    }
    void openListAt(int kid)
    {
        // The single day in 2000 matches no start date, so only inspections the list takes by
        // their open status show up.
        platform::Query& q = openList(QDate(2000, 1, 1), QDate(2000, 1, 1));
        EXPECT_TRUE(q.locate(QStringLiteral("kid"), kid));
    }
    // Reads the table directly, so it sees what StoreKontrolleStatus wrote and not the query's
    // cached row.
    int storedStatus(int kid) { return db->scalar(QStringLiteral("select status from kontrollen where id = %1").arg(kid)).toInt(); }
};

TEST_F(KontrollenRecordsDb, ActiveInspectionPrefersExternalThenEarliestStartOfTheUsersOwn)
{
    ScriptedInteraction ui;
    const int anna = addUser(QStringLiteral("anna"), QStringLiteral("pw"));
    const int other = addUser(QStringLiteral("olaf"), QStringLiteral("pw"));
    // Anna's candidates are the two internal InWork ones, a paused external one and an external
    // one at another site; the external InWork one is staffed only by olaf.
    const int laterInternal = addKontrolle(Code::Internal, Code::InWork, QStringLiteral("'2024-03-10'"));
    const int earlierInternal = addKontrolle(Code::Internal, Code::InWork, QStringLiteral("'2024-03-01'"));
    const int notHers = addKontrolle(Code::External, Code::InWork, QStringLiteral("'2024-01-01'"));
    const int paused = addKontrolle(Code::External, Code::Paused, QStringLiteral("'2024-01-01'"));
    db->exec(QStringLiteral("insert into standorte (systemid, standort) values ('%1', 'Werk Süd')").arg(SystemId));
    const int elsewhere = addKontrolle(Code::External, Code::InWork, QStringLiteral("'2023-01-01'"),
                                       db->scalar("select max(id) from standorte").toInt());
    for (int kid : {laterInternal, earlierInternal, paused, elsewhere})
        addStaff(kid, anna);
    addStaff(notHers, other, 1);

    startAndLogin(ui, QStringLiteral("anna"));
    // The paused one, the other site's one and olaf's one drop out, so the earlier internal start
    // wins: 01.03 before 10.03.
    EXPECT_EQ(CurrentUser.ActiveInspectionId, earlierInternal);
    EXPECT_EQ(CurrentUser.ActiveInspectionOsva, 1);
    // The panel shows the id in brackets and the start as dd.MM.yyyy.
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::ActiveInspection), QStringLiteral("[%1]  |  Kontrolle (01.03.2024)").arg(earlierInternal));

    // Staff of an external one as well: that one wins.
    const int hersExternal = addKontrolle(Code::External, Code::InWork, QStringLiteral("'2024-05-01'"));
    addStaff(hersExternal, anna);
    // Recomputes the active inspection without a new login.
    FindActiveKontrolle();
    // The new external one wins although its start comes latest.
    EXPECT_EQ(CurrentUser.ActiveInspectionId, hersExternal);
    EXPECT_EQ(form->Image_UserExpert->toolTip(), QStringLiteral("%1 : Kontrolle (01.05.2024)").arg(hersExternal));
}

// Eva staffs neither inspection, yet gets the external one, though the internal one starts two
// months earlier.
TEST_F(KontrollenRecordsDb, QualifiedExpertGetsTheSitesFirstActiveInspectionWithoutBeingStaff)
{
    ScriptedInteraction ui;
    const int eva = addUser(QStringLiteral("eva"), QStringLiteral("pw"));
    makeExpert(eva);
    const int internalOne = addKontrolle(Code::Internal, Code::InWork, QStringLiteral("'2024-02-01'"));
    const int externalOne = addKontrolle(Code::External, Code::InWork, QStringLiteral("'2024-04-01'"));
    addStaff(internalOne, addUser(QStringLiteral("olaf"), QStringLiteral("pw")));
    startAndLogin(ui, QStringLiteral("eva"));
    ASSERT_TRUE(CurrentUser.IsExpert);
    EXPECT_EQ(CurrentUser.ActiveInspectionId, externalOne);

    // None active any more: id -1, panel cleared, the expert picture with the training count.
    db->exec("update kontrollen set status = 2");
    FindActiveKontrolle();
    EXPECT_EQ(CurrentUser.ActiveInspectionId, -1);
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::ActiveInspection), QString());
    EXPECT_EQ(form->Image_UserExpert->toolTip(), QStringLiteral("1 Schulung"));
}

TEST_F(KontrollenRecordsDb, LoginWithoutActiveInspectionAndLogoutClearTheActiveOne)
{
    ScriptedInteraction ui;
    const int anna = addUser(QStringLiteral("anna"), QStringLiteral("pw"));
    addStaff(addKontrolle(Code::Internal, Code::Paused, QStringLiteral("'2024-02-01'")), anna);
    // The preset 77 shows that a login finding only a paused inspection resets the id to -1
    // instead of keeping the old value.
    CurrentUser.ActiveInspectionId = 77;
    startAndLogin(ui, QStringLiteral("anna"));
    EXPECT_EQ(CurrentUser.ActiveInspectionId, -1);
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::ActiveInspection), QString());
    EXPECT_TRUE(form->Image_UserExpert->pixmap().isNull());
}

TEST_F(KontrollenRecordsDb, StoredStatusFollowsTheCurrentRowAndSparesClosedOnes)
{
    ScriptedInteraction ui;
    const int anna = addUser(QStringLiteral("anna"), QStringLiteral("pw"));
    startAndLogin(ui, QStringLiteral("anna"));

    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData, QStringLiteral("'2020-01-01'"));
    // The 1 marks her as confirmed; with one installation this makes the inspection complete.
    addStaff(kid, anna, 1);
    addInstallation(kid);
    openListAt(kid);
    EXPECT_EQ(StoreKontrolleStatus(DataModul->ZQuery_Kontrollen), Code::InWork);
    EXPECT_EQ(storedStatus(kid), Code::InWork);

    // A second, unconfirmed member makes it incomplete again.
    addStaff(kid, addUser(QStringLiteral("olaf"), QStringLiteral("pw")));
    // Reopened so the current row is read again after the added member.
    openListAt(kid);
    StoreKontrolleStatus(DataModul->ZQuery_Kontrollen);
    EXPECT_EQ(storedStatus(kid), Code::NotEnoughData);

    // Closed and without installations: listed only when searched, and never demoted.
    db->exec(QStringLiteral("update kontrollen set status = 2 where id = %1").arg(kid));
    db->exec("delete from kontrollanlagen");
    // Closed with a 2020 start, it falls outside January 2024 and is not open, so only an id
    // search lists it.
    EXPECT_EQ(openList(QDate(2024, 1, 1), QDate(2024, 1, 31)).recordCount(), 0);
    platform::Query& q = openList(QDate(2024, 1, 1), QDate(2024, 1, 31), kid);
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(StoreKontrolleStatus(q), Code::Closed);
    EXPECT_EQ(storedStatus(kid), Code::Closed);
}

TEST_F(KontrollenRecordsDb, ListShowsComputedColumnsForAKnownRow)
{
    ScriptedInteraction ui;
    addUser(QStringLiteral("anna"), QStringLiteral("pw"));
    startAndLogin(ui, QStringLiteral("anna"));
    // Inserted directly: start 15.03, end 17.03, typ 1 (external), status 2 (closed), osva 2.
    db->exec(QStringLiteral("insert into kontrollen (locid, start, datum, typ, status, osva) values "
                            "(%1, '2024-03-15', '2024-03-17', 1, 2, 2)")
                 .arg(site));
    const int kid = db->scalar("select max(id) from kontrollen").toInt();
    const int samedayOpen = addKontrolle(Code::Internal, Code::Paused, QStringLiteral("'2019-06-01'"));
    // Two identical orders, so count_orders counts rows, not distinct values.
    db->exec(QStringLiteral("insert into mandate (locid, kontroll_id) values (%1, %2), (%1, %2)").arg(site).arg(kid));

    platform::Query& q = openList(QDate(2024, 3, 1), QDate(2024, 3, 15));
    ASSERT_EQ(q.recordCount(), 2);  // the closed one by its start, the old open one by its status
    ASSERT_TRUE(q.locate(QStringLiteral("kid"), kid));
    auto text = [&](const char* field) { return q.fieldByName(QLatin1String(field)).asString(); };
    // 15 March 2024 lies in ISO week 11, since 1 January 2024 is a Monday.
    EXPECT_EQ(text("KW"), QStringLiteral("11"));
    EXPECT_EQ(text("JAHR"), QStringLiteral("2024"));
    EXPECT_EQ(text("Monat_Nr"), QStringLiteral("03"));
    EXPECT_EQ(text("KW_Jahr"), QStringLiteral("11.2024"));
    // Both days count: 15, 16 and 17 give 3.
    EXPECT_EQ(text("dauer"), QStringLiteral("3"));
    EXPECT_EQ(text("Typ_SetText"), QStringLiteral("externe Kontrolle"));
    EXPECT_EQ(text("Status_SetText"), QStringLiteral("abgeschlossen"));
    EXPECT_EQ(text("OSVA_SetText"), QStringLiteral("keine Beobachtungs Aufträge in Kontrolle übernehmen"));
    EXPECT_EQ(text("count_orders"), QStringLiteral("2"));
    ASSERT_TRUE(q.locate(QStringLiteral("kid"), samedayOpen));
    // With no end date, the old open inspection counts as one day.
    EXPECT_EQ(text("dauer"), QStringLiteral("1"));
    EXPECT_EQ(text("Status_SetText"), QStringLiteral("inaktiv - pausiert"));
}

}  // namespace
