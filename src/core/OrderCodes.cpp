/*
 * Builds the SQL case texts for an order's code columns by handing CodeTextCase the code-to-text
 * pairs and the name of the result column for each one.
 */
#include "core/OrderCodes.h"

#include "core/Karvex_MainData.h"
#include "core/OrderCodes_resstrings.h"

std::vector<const platform::ResourceString*> ordercodes_ResourceStrings()
{
    return {KARVEX_ORDERCODES_STRINGS(KARVEX_RS_POINTER)};
}

QString Risiko_SetText(const QString& column)
{
    // Risk codes 1 to 3 map to the three colours. With the column "m.risiko", a stored 2 shows
    // rsorange's current text.
    return CodeTextCase(column, {{1, rsgreen}, {2, rsorange}, {3, rsred}}, "Risiko_SetText");
}

QString Emptying_SetText(const QString& column)
{
    return CodeTextCase(column, {{1, rsdonotempty}, {2, rsemptyingnecessary}, {3, rsemptyingsucess}}, "Emptying_SetText");
}

QString List_SetText(const QString& column)
{
    return CodeTextCase(column, {{0, rsobservation}, {1, rsreparatur}}, "List_SetText");
}

QString OrderStatus_SetText(const QString& column)
{
    // The alias is Status_SetText, not the function's name.
    return CodeTextCase(column,
                        {{0, rsemptyinorder}, {1, rsemptyinwait}, {2, rsemptysucess}, {3, rsblocked}, {4, rsmended},
                         {5, rsreleased}},
                        "Status_SetText");
}
