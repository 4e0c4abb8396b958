#pragma once

#include <QString>

#include <vector>

namespace platform {
class DataSet;
struct ResourceString;
}  // namespace platform

// Rules about user accounts that the login, the rights check and the user manager share.

// The expert columns for a query over "users u left join experts ex on (ex.user_id = u.id)":
// exid, expert, ex_active, schulungen (confirmed trainings of an active expert) and SchulungConfirm
// (trainings of an active expert waiting for his confirmation). Ends without a comma.
QString QualifiedExpertColumns();

// The qualified expert: an experts row with ex_active 1, account 1, not deactivated (disact anything
// but 1, NULL included) and at least one confirmed training.
bool IsQualifiedExpert(bool hasExpertRow, int exActive, int account, int disact, int confirmedTrainings);
// The rule on the current row of a query that reads account, disact and QualifiedExpertColumns().
bool IsQualifiedExpert(const platform::DataSet& row);

// A first password (none stored, after a reset or for a newly approved account) may be set only by the
// operating-system user whose name is the login; anyone else must ask the user manager.
bool MaySetFirstPassword(const QString& login);
// The message for anyone else.
QString FirstPasswordRefusal();

std::vector<const platform::ResourceString*> accountrules_ResourceStrings();
