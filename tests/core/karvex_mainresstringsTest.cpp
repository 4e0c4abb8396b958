/*
 * Checks the texts of every core module in one test. Each module's text list is handed to a shared
 * helper, which checks that every entry has an English text made from its current German source.
 */
#include "core/DBConnect_resstrings.h"
#include "core/Karvex_MainData_resstrings.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/karvex_mainresstrings.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/Login_resstrings.h"
#include "core/OrderCodes_resstrings.h"
#include "core/UserRights.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Every text of the core modules has its English entry, made from its current German source.
TEST(CoreTexts, EveryTextHasItsEnglishTranslation)
{
    // Each list is checked by itself, so a failure in one module does not stop the others from
    // being checked.
    for (const auto& list : {karvex_mainsys_ResourceStrings(), karvex_maindata_ResourceStrings(),
                             dbconnect_ResourceStrings(), karvex_mainprg_ResourceStrings(),
                             karvex_mainresstrings_ResourceStrings(), login_ResourceStrings(),
                             ordercodes_ResourceStrings(), userrights_ResourceStrings()})
        testsupport::expectEnglishTexts(list);
}

}  // namespace
