/*
 * Builds the exact German refusal texts shown when a user lacks a right, so tests can compare the
 * program's message word for word. germanRightName maps a right to its page label, and
 * noRightMessage quotes and joins those labels into the full refusal. Both refusals start with the
 * shared NoRightLine.
 */
#pragma once

#include "core/UserRights.h"
#include "core/karvex_mainsys.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace testsupport {

// The German names the user manager's rights pages show, written out here so that a test pins them.
inline QString germanRightName(UserRight right)
{
    // The lookup is a linear scan comparing the right itself. A right missing from this table
    // shows as the placeholder below, so the expected text it builds cannot equal a real label.
    static const std::pair<UserRight, const char*> names[] = {
        {&TUser::radmin, "Admin > Administration"},
        {&TUser::rstamm, "Admin > Systemdaten"},
        {&TUser::ruserm, "Admin > Benutzerverwaltung"},
        {&TUser::rfrmdsgn, "Admin > Formular Designer"},
        {&TUser::rmailtempl, "Admin > E-Mail Vorlagen"},
        {&TUser::rauditv, "Module > Kontrollen"},
        {&TUser::raudite, "Module > Kontrollen > bearbeiten"},
        {&TUser::rrepv, "Module > Reparaturen"},
        {&TUser::rrepe, "Module > Reparaturen > bearbeiten"},
        {&TUser::rinbox, "Module > Checkin"},
        {&TUser::remptyd, "Module > Inbox Beräumung"},
        {&TUser::rconstrv, "Stammdaten > Anlagen"},
        {&TUser::rconstre, "Stammdaten > Anlagen > bearbeiten"},
        {&TUser::rpartsv, "Stammdaten > Teile"},
        {&TUser::rpartse, "Stammdaten > Teile > bearbeiten"},
    };
    for (const auto& [member, name] : names)
        if (member == right)
            return QString::fromUtf8(name);
    return QStringLiteral("<unknown right>");
}

// First line of every refusal built here. As an inline variable, one instance serves every test
// that includes the header.
inline const QString NoRightLine = QStringLiteral("Sie haben keine Berechtigung für diese Funktion");

// The German refusal of a command that any of `rights` allows (and a qualified expert, when
// `expertMayToo`).
inline QString noRightMessage(std::initializer_list<UserRight> rights, bool expertMayToo = false)
{
    QStringList names;
    for (UserRight right : rights)
        names << QStringLiteral("„%1“").arg(germanRightName(right));
    // The last label is split off so it can be joined with „oder“: rights A, B, C give „A“, „B“
    // oder „C“, while a single right gives just „A“.
    const QString last = names.takeLast();
    const QString list = names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" oder ") + last;
    QStringList lines{NoRightLine, (rights.size() == 1 ? QStringLiteral("Dafür braucht es das Recht %1.")
                                                        : QStringLiteral("Dafür braucht es eines der Rechte %1."))
                                       .arg(list)};
    if (expertMayToo)
        lines << QStringLiteral("Ein qualifizierter Experte darf es auch ohne dieses Recht.");
    lines << QStringLiteral("Rechte vergibt unter Programm > Benutzer Verwaltung ein Benutzer mit dem Recht "
                            "„Admin > Benutzerverwaltung“; sie gelten ab der nächsten Anmeldung.");
    // Lines are joined with single newlines, so the text has no trailing newline.
    return lines.join(u'\n');
}

// The German refusal of a command of the super administrator, with the configuration folder of now.
inline QString noSuperAdminMessage()
{
    // AppConfig.ConfigDir is read at each call and glued to installation.cfg with no separator
    // added. The text therefore holds the folder configured at that moment, with whatever trailing
    // separator ConfigDir itself carries.
    return NoRightLine + QStringLiteral("\nDafür braucht es das Super Admin Passwort.\n"
                                        "Eine neue Installation übernimmt das Passwort aus dem Eintrag "
                                        "„DefaultAdminPassword“ im Abschnitt [Installation] der Datei\n")
           + AppConfig.ConfigDir
           + QStringLiteral("installation.cfg\nGeändert wird es unter Programm > Admistration > Passwort Super Admin ändern.");
}

}  // namespace testsupport
