/*
 * Holds account rules shared by several callers: the SQL column list and test for a qualified
 * expert, and the rule that only the operating-system user with the login may set a first
 * password. The refusal text for that rule is declared here through a local macro list.
 */
#include "core/AccountRules.h"

#include "core/ResourceStringList.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/db/DataSet.h"

#define ACCOUNTRULES_STRINGS(X) \
    X(rsfirstpasswordonlybyuser, "Das erste Passwort dieses Kontos kann nur der Benutzer selbst an seinem Arbeitsplatz festlegen. Bitte wenden Sie sich an die Benutzerverwaltung.")

namespace {
#define ACCOUNTRULES_DECLARE(name, text) inline constexpr platform::ResourceString name{"accountrules", #name, text};
ACCOUNTRULES_STRINGS(ACCOUNTRULES_DECLARE)
#undef ACCOUNTRULES_DECLARE
}  // namespace

std::vector<const platform::ResourceString*> accountrules_ResourceStrings()
{
    return {ACCOUNTRULES_STRINGS(KARVEX_RS_POINTER)};
}

QString QualifiedExpertColumns()
{
    return QStringLiteral(
        "ex.id as exid, ex.user_id as expert, ex.ex_active, "
        "(select count(confirm) from schulungen s where ex.user_id = s.expert_id and ex.ex_active = 1 and confirm = 1) "
        "as schulungen, "
        "(select count(confirm) from schulungen s where ex.user_id = s.expert_id and ex.ex_active = 1 and confirm = -1) "
        "as SchulungConfirm");
}

// All five conditions must hold. For example, account 1, disact 0 and ex_active 1 with zero
// confirmed trainings gives false.
bool IsQualifiedExpert(bool hasExpertRow, int exActive, int account, int disact, int confirmedTrainings)
{
    return hasExpertRow && exActive == 1 && account == 1 && disact != 1 && confirmedTrainings >= 1;
}

// A NULL exid marks a user without an experts row in the left join.
bool IsQualifiedExpert(const platform::DataSet& row)
{
    // NULL reads as 0: a missing disact is no deactivation.
    return IsQualifiedExpert(!row.fieldByName(QStringLiteral("exid")).isNull(),
                             row.fieldByName(QStringLiteral("ex_active")).asInteger(),
                             row.fieldByName(QStringLiteral("account")).asInteger(),
                             row.fieldByName(QStringLiteral("disact")).asInteger(),
                             row.fieldByName(QStringLiteral("schulungen")).asInteger());
}

// An empty login is refused even when the Windows user name is also empty.
bool MaySetFirstPassword(const QString& login)
{
    return !login.isEmpty() && login == GetWindowsUserName();
}

QString FirstPasswordRefusal()
{
    return rsfirstpasswordonlybyuser.text();
}
