/*
 * Drives the part picker dialog against a small set of part groups and parts: two groups and four
 * parts at the fixture's site, plus one group and one part at another site that must never be
 * offered. Each test sets the rights of CurrentUser and the TeileListGroupID and TeileListPartID
 * globals, then open() runs the dialog modally and checks its query, combo box, status bar and
 * buttons from inside. The outcome is read from the dialog result and from TeileListResultID.
 */
#include "RepairsFixture.h"

#include "repairs/TeileList.h"
#include "repairs/TeileList_resstrings.h"

#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

using testsupport::ScriptedInteraction;

namespace {

class TeileListTest : public RepairsFixture {
protected:
    // The group and part IDs are reset to 0, so each test starts with no group filter and no
    // preselected part.
    void SetUp() override
    {
        RepairsFixture::SetUp();
        frames = insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("1, 'Rahmen'"));
        beams = insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("1, 'Träger'"));
        insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("2, 'Fremd'"));
        // The flags per part are public, then expert: only Anfahrschutz is not public and only
        // Sonderträger is for experts. The quotes inside the first name exercise quoting in both
        // the insert and the search.
        addPart("Stütze 'S1'", 1, 0, frames);
        addPart("Anfahrschutz", 0, 0, frames);
        addPart("Sonderträger", 1, 1, beams);
        addPart("Diagonale", 1, 0, beams);
        addPart("Fremdteil", 1, 0, 0, OtherSite);
        TeileListGroupID = 0;
        TeileListPartID = 0;
        picker = std::make_unique<TTeileListForm>();
    }
    void TearDown() override
    {
        picker.reset();
        RepairsFixture::TearDown();
    }
    // Names pass through the connection's quote, so a name holding single quotes, such as Stütze
    // 'S1', stays one SQL literal. Every part gets stock 7 and, unless given, the fixture's Site.
    int addPart(const char* name, int isPublic, int expert, int group, int site = Site)
    {
        return insert(QStringLiteral("teile"), QStringLiteral("locid, bezeichnung, public, expert, partgroup, bestand"),
                      QStringLiteral("%1, %2, %3, %4, %5, 7")
                          .arg(site)
                          .arg(db->connection().quote(QString::fromUtf8(name)))
                          .arg(isPublic)
                          .arg(expert)
                          .arg(group));
    }
    // Opens the picker, runs `inside` on it and answers with its own buttons; the dialog's result.
    int open(const std::function<void(TTeileListForm&)>& inside)
    {
        ScriptedInteraction ui;
        int result = -1;
        // The scripted handler runs while the dialog is shown. A dialog still visible after inside
        // has run is closed with reject, so the test never hangs in the modal loop; result stays
        // -1 if no dialog named TeileListForm appears.
        ui.expectDialog([&](QDialog& d) {
            inside(static_cast<TTeileListForm&>(d));
            if (d.isVisible())
                d.reject();
            result = d.result();
        }, "TeileListForm");
        platform::interaction().execDialog(*picker);
        return result;
    }
    QStringList listed(TTeileListForm& f)
    {
        QStringList names;
        // Walks the whole query from first to eof, so the cursor ends past the last record. The
        // names come in the query's own order, which the expected lists give alphabetically.
        for (f.ZQuery.first(); !f.ZQuery.eof(); f.ZQuery.next())
            names << f.ZQuery.fieldByName(QStringLiteral("bezeichnung")).asString();
        return names;
    }

    int frames = 0;
    int beams = 0;
    std::unique_ptr<TTeileListForm> picker;
};

TEST_F(TeileListTest, PartsOfferedFollowTheRights)
{
    struct Case {
        const char* who;
        std::function<void()> rights;
        QStringList parts;
    };
    // Without any right, only the site's public, non-expert parts remain. rpartsv 1 adds the
    // non-public Anfahrschutz, but a value of 2 does not. Either rinbox or IsExpert also adds the
    // expert Sonderträger. Fremdteil belongs to another site and appears in no case.
    const Case cases[] = {
        {"no right", [] {}, {"Diagonale", "Stütze 'S1'"}},
        {"parts right", [] { CurrentUser.rpartsv = 1; }, {"Anfahrschutz", "Diagonale", "Stütze 'S1'"}},
        {"parts right 2 counts as none", [] { CurrentUser.rpartsv = 2; }, {"Diagonale", "Stütze 'S1'"}},
        {"verifier", [] { CurrentUser.rinbox = 1; }, {"Anfahrschutz", "Diagonale", "Sonderträger", "Stütze 'S1'"}},
        {"expert", [] { CurrentUser.IsExpert = true; }, {"Anfahrschutz", "Diagonale", "Sonderträger", "Stütze 'S1'"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a default TUser so that rights from the previous case do not carry
        // over; only the Id is kept.
        const int id = CurrentUser.Id;
        CurrentUser = TUser{};
        CurrentUser.Id = id;
        c.rights();
        open([&](TTeileListForm& f) { EXPECT_EQ(listed(f), c.parts) << c.who; });
    }
}

TEST_F(TeileListTest, GroupChosenAtOpeningListsOnlyItsParts)
{
    TeileListGroupID = beams;
    CurrentUser.rinbox = 1;
    open([&](TTeileListForm& f) {
        EXPECT_EQ(f.ComboBox_BTGroup->currentText(), QStringLiteral("Träger"));
        EXPECT_EQ(f.ComboBox_BTGroup->count(), 3);  // empty, Rahmen, Träger: no group of another site
        EXPECT_EQ(listed(f), (QStringList{"Diagonale", "Sonderträger"}));
        // Choosing the empty entry clears the group filter and writes 0 back into
        // TeileListGroupID. With rinbox, all four parts of the site are then listed, and the
        // status bar uses the plural form.
        f.ComboBox_BTGroup->setCurrentIndex(0);
        EXPECT_EQ(TeileListGroupID, 0);
        EXPECT_EQ(f.ZQuery.recordCount(), 4);
        EXPECT_EQ(f.StatusBar->currentMessage(), QStringLiteral("4 Datensätze"));
    });
}

TEST_F(TeileListTest, SearchNarrowsTheListAndAMissDisablesOk)
{
    open([&](TTeileListForm& f) {
        // A search term in lower case that holds a quote still finds Stütze 'S1', and a single hit
        // gives the singular status text.
        f.Search_Edit->setText(QStringLiteral("'s1"));
        EXPECT_EQ(listed(f), QStringList{"Stütze 'S1'"});
        EXPECT_EQ(f.StatusBar->currentMessage(), QStringLiteral("1 Datensatz"));
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        // A miss leaves no record, so OK is disabled and the status bar is blank. Clearing the
        // search brings back the two parts offered without rights.
        f.Search_Edit->setText(QStringLiteral("gibt es nicht"));
        EXPECT_EQ(f.ZQuery.recordCount(), 0);
        EXPECT_FALSE(f.BitBtn1->isEnabled());
        EXPECT_EQ(f.StatusBar->currentMessage(), QString());
        f.Search_Edit->clear();
        EXPECT_EQ(f.ZQuery.recordCount(), 2);
    });
}

TEST_F(TeileListTest, OkHandsBackThePartUnderTheCursor)
{
    const int diagonale = db->scalar("select id from teile where bezeichnung = 'Diagonale'").toInt();
    // Preselecting Diagonale through TeileListPartID puts the cursor on it, so OK returns it.
    // TeileListResultID stays -1 while the dialog is still open.
    TeileListPartID = diagonale;
    const int result = open([&](TTeileListForm& f) {
        EXPECT_EQ(TeileListResultID, -1);
        f.BitBtn1->click();
    });
    EXPECT_EQ(result, TTeileListForm::ResultOk);
    EXPECT_EQ(TeileListResultID, diagonale);
    // A second opening answered with the cancel button reports ResultCancel.
    EXPECT_EQ(open([&](TTeileListForm& f) { f.BitBtn2->click(); }), TTeileListForm::ResultCancel);
}

TEST_F(TeileListTest, StockAndOrderNumberOnlyAfterAnExplicitLogin)
{
    // Panel4, with stock and order number, shows only when rpartsv is 1 and the user logged in
    // explicitly; either condition alone keeps it hidden.
    CurrentUser.rpartsv = 1;
    open([&](TTeileListForm& f) { EXPECT_FALSE(f.Panel4->isVisible()); });
    CurrentUser.LoggedIn = true;
    open([&](TTeileListForm& f) { EXPECT_TRUE(f.Panel4->isVisible()); });
    CurrentUser.rpartsv = 0;
    open([&](TTeileListForm& f) { EXPECT_FALSE(f.Panel4->isVisible()); });
}

TEST_F(TeileListTest, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(teilelist_ResourceStrings());
}

}  // namespace
