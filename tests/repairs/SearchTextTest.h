#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QString>
#include <QStringList>

#include <vector>

// Names with the characters a filter could take for syntax, each beside a name that only a
// swallowed character would also match; what each typed text must find ("*" and "?" stay the
// search's wildcards, everything else stands for itself).
namespace searchtext {

inline const QStringList Names = {
    QStringLiteral("Rohr\\Bogen"), QStringLiteral("RohrBogen"), QStringLiteral("50%"),     QStringLiteral("50x"),
    QStringLiteral("x_y"),         QStringLiteral("xay"),       QStringLiteral("st*r"),    QStringLiteral("star"),
    QStringLiteral("wo?"),         QStringLiteral("wob"),       QStringLiteral("O'Neil"),  QStringLiteral("ONeil"),
    QStringLiteral("\"Q\""),       QStringLiteral("Q"),
};

struct Case {
    QString typed;
    QStringList found;
};

inline const std::vector<Case> Cases = {
    {QStringLiteral("\\"), {QStringLiteral("Rohr\\Bogen")}},
    {QStringLiteral("r\\B"), {QStringLiteral("Rohr\\Bogen")}},
    {QStringLiteral("%"), {QStringLiteral("50%")}},
    {QStringLiteral("_"), {QStringLiteral("x_y")}},
    {QStringLiteral("*"), Names}, // "*" and "?" are the search's wildcards
    {QStringLiteral("t*r"), {QStringLiteral("st*r"), QStringLiteral("star")}},
    {QStringLiteral("wo?"), {QStringLiteral("wo?"), QStringLiteral("wob")}},
    {QStringLiteral("'"), {QStringLiteral("O'Neil")}},
    {QStringLiteral("\"Q"), {QStringLiteral("\"Q\"")}},
    {QStringLiteral("x"), {QStringLiteral("50x"), QStringLiteral("x_y"), QStringLiteral("xay")}},
};

// The values of the field in the rows the data set shows, sorted.
inline QStringList shown(platform::DataSet& data, const QString& field)
{
    QStringList values;
    for (data.first(); !data.eof(); data.next())
        values << data.fieldByName(field).asString();
    values.sort();
    return values;
}

inline QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

}  // namespace searchtext
