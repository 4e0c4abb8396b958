#include "UserManagerFixture.h"
#include "support/AtOnce.h"

#include "admin/LocationEdit.h"
#include "admin/LocationEdit_resstrings.h"
#include "admin/UserManager_lists.h"
#include "admin/UserManager_resstrings.h"

#include "core/AccountApply.h"
#include "core/AccountApply_resstrings.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys_location.h"

#include "platform/db/Transaction.h"

#include <array>
#include <barrier>
#include <thread>

namespace {

// Two workstations, each on its own connection to one server, store the same name at the same
// moment through the routine their window's save runs.
class UniqueNames : public UserManagerFixture {
protected:
    // What the store told each workstation: empty when it stored, else its refusal.
    using Store = std::function<QString(platform::Connection&, const QString& name)>;

    std::array<QString, 2> race(const Store& store, const QString& name)
    {
        std::array<QString, 2> refused;
        std::array<QString, 2> told = testsupport::atOnce(*db, [&](platform::Connection& c, size_t i) {
            refused[i] = store(c, name);
            return refused[i].isEmpty();
        });
        for (size_t i = 0; i < 2; ++i)
            if (!refused[i].isEmpty())
                told[i] = refused[i];
        return told;
    }
};

TEST_F(UniqueNames, TheSameNameAtOneMomentIsStoredOnceAndTheOtherIsToldTheRule)
{
    const QString systemId = QStringLiteral("SYSTEM000001");
    // The sites the fixture's users belong to, so that new sites get new ids.
    db->exec("insert into standorte (id, systemid, standort, std) values (1, 'SYSTEM000001', 'Werk Nord', 1), "
             "(2, 'SYSTEM000001', 'Werk Süd', 0)");
    const struct Kind {
        const char* name;
        Store store;
        const char* count;  // rows of the name (%1) afterwards
        QString refusal;
    } kinds[] = {
        {"group",
         [](platform::Connection& c, const QString& name) {
             usermanager::insertNamedRow(c, QStringLiteral("`groups`"), Site, name);
             return QString();
         },
         "select count(*) from `groups` where locid = 1 and name = '%1'", UserManagerTexts::rsuc_recordalreadyexists.text()},
        {"department",
         [](platform::Connection& c, const QString& name) {
             usermanager::insertNamedRow(c, QStringLiteral("areas"), Site, name);
             return QString();
         },
         "select count(*) from areas where locid = 1 and name = '%1'", UserManagerTexts::rsuc_recordalreadyexists.text()},
        {"site",
         [&](platform::Connection& c, const QString& name) {
             InsertLocation(c, systemId, name, QString(), managerId);
             return QString();
         },
         "select count(*) from standorte where standort = '%1'", LocationEditTexts::rsstandortexistiertbereits.text()},
        // The login of an account application: the later one is answered by the row that won.
        {"login",
         [](platform::Connection& c, const QString& name) {
             const AccountApplied outcome = StoreAccountApplication(c, {Site, name, "Hans", "Alt", "h@werk.de", 0});
             return outcome == AccountApplied::Registered       ? QString()
                    : outcome == AccountApplied::AlreadyApplied ? AccountApplyTexts::rsaccountalreadyapplied.text()
                                                                : QStringLiteral("another answer");
         },
         "select count(*) from users where locid = 1 and login = '%1'", AccountApplyTexts::rsaccountalreadyapplied.text()},
        // The first start: the later one uses the site (and first user) the other made.
        {"site at the first start",
         [](platform::Connection& c, const QString& name) {
             return CreateConfiguredSite(c, QStringLiteral("SYSTEM000002"), name, {name, "Hans", "Alt"}) > 0
                        ? QString()
                        : QStringLiteral("uses the other's site");
         },
         "select count(*) from standorte s join users u on u.locid = s.id where s.standort = '%1' and u.login = '%1'",
         QStringLiteral("uses the other's site")},
    };
    for (const Kind& kind : kinds) {
        for (int round = 0; round < 4; ++round) {
            const QString name = QStringLiteral("%1 %2").arg(QLatin1String(kind.name)).arg(round);
            SCOPED_TRACE(name.toStdString());
            std::array<QString, 2> told = race(kind.store, name);
            std::sort(told.begin(), told.end());
            EXPECT_EQ(told[0], QString()) << "one stores it";
            EXPECT_EQ(told[1], kind.refusal) << "the other is told the rule";
            EXPECT_EQ(db->scalar(QString::fromLatin1(kind.count).arg(name)).toInt(), 1);
        }
    }
}

}  // namespace
