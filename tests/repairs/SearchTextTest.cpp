/*
 * Checks that the part group list, the supplier list and the part picker each filter on the typed
 * search text literally, with only "*" and "?" acting as wildcards. SetUp stores every name from
 * searchtext::Names three times: as a group, as a supplier and as a public part in that group. The
 * test then types each case into each window's search edit and compares the sorted values the
 * window's data set shows with the expected names. Clearing the edit must bring back every row.
 */
#include "RepairsFixture.h"
#include "SearchTextTest.h"

#include "repairs/LieferantenList.h"
#include "repairs/PartGroupList.h"
#include "repairs/TeileList.h"

#include "support/ScriptedInteraction.h"

#include <QLineEdit>

using testsupport::ScriptedInteraction;

namespace {

// The searches of the part groups, the suppliers and the part picker take the typed text as it
// stands.
class SearchTextTest : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        CurrentUser.rpartse = 1;
        for (const QString& name : searchtext::Names) {
            // Quoting through the connection lets names such as "O'Neil", "Rohr\Bogen" and "\"Q\""
            // reach the tables as literal values, so the filter sees exactly these characters.
            const QString quoted = db->connection().quote(name);
            const int group = insert("teilegroups", "locid, bezeichnung", QStringLiteral("1, %1").arg(quoted));
            insert("lieferanten", "locid, name", QStringLiteral("1, %1").arg(quoted));
            // Each part points at the group stored just before it and is stored with public 1 and
            // expert 0. That gives the picker one row per name, which its first assertion expects.
            insert("teile", "locid, bezeichnung, partgroup, public, expert", QStringLiteral("1, %1, %2, 1, 0").arg(quoted).arg(group));
        }
    }
};

TEST_F(SearchTextTest, TypedCharactersFindWhatTheySay)
{
    TPartGroupListForm groups;
    TLieferantenListForm suppliers;
    TTeileListForm picker;
    // The windows read these shared globals, and other tests leave values in them. Zeroing them
    // before show() lets each window open on its full list.
    LieferantenListMode = 0;
    TeileListGroupID = 0;
    TeileListPartID = 0;
    groups.show();
    suppliers.show();
    picker.show();
    struct Search {
        const char* where;
        QLineEdit* edit;
        // A reference, because the data set is a member of the window and the search must read the
        // rows the window itself shows.
        platform::DataSet& data;
        QString field;
    };
    const Search searches[] = {
        {"part groups", groups.Edit_Search, groups.ZQuery_PartGroup, QStringLiteral("bezeichnung")},
        {"suppliers", suppliers.Edit_Search, suppliers.ZQuery_Lieferanten, QStringLiteral("name")},
        {"part picker", picker.Search_Edit, picker.ZQuery, QStringLiteral("bezeichnung")},
    };
    for (const Search& s : searches) {
        // ASSERT stops at a window that does not start on every name, since each case checked
        // after it would fail for that reason alone.
        ASSERT_EQ(searchtext::shown(s.data, s.field), searchtext::sorted(searchtext::Names)) << s.where;
        for (const searchtext::Case& c : searchtext::Cases) {
            // Setting the text is the only trigger: no key or button is pressed. The filtered rows
            // must be in the data set as soon as setText returns.
            s.edit->setText(c.typed);
            EXPECT_EQ(searchtext::shown(s.data, s.field), searchtext::sorted(c.found)) << s.where << ": " << c.typed.toStdString();
        }
        s.edit->clear();
        // Only the count is compared: with an empty text all 14 names must be shown again,
        // whatever filter the last case left.
        EXPECT_EQ(searchtext::shown(s.data, s.field).size(), searchtext::Names.size()) << s.where;
    }
}

}  // namespace
