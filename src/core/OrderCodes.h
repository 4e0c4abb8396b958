#pragma once

#include <QString>

// The computed text columns of an order's codes in a list query: a SQL case over the code column
// (such as "m.risiko") that yields the current language's text, the empty text for a code without
// one, named as the column ("... end as Risiko_SetText"). The texts enter the statement quoted by
// the connection, so no translation can change what it does.
QString Risiko_SetText(const QString& column);
QString Emptying_SetText(const QString& column);
QString List_SetText(const QString& column);
// The order's state ("... end as Status_SetText").
QString OrderStatus_SetText(const QString& column);
