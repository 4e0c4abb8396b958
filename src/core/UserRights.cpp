/*
 * Holds the table of user rights as the user manager shows them and builds the texts that name
 * them. UserRights() lists each right's member in TUser, its column in "users" and "groups", its
 * caption, its page and, for an edit right, the index of its view right. UserRightShownName joins
 * the page, view-right and own captions into a path, and UserRightQuoted wraps it in quotes.
 * NoRightMessage and NoSuperAdminMessage put these into multi-line refusals.
 */
#include "core/UserRights.h"

#include "core/Karvex_MainPrg.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/ResourceStringList.h"
#include "core/karvex_mainsys_config.h"

#include <QStringList>

// One list of the file's texts, each as key and default text. It is expanded once to declare the
// strings and once more to hand them out through userrights_ResourceStrings, so a text added here
// appears in both places.
#define USERRIGHTS_STRINGS(X) \
    X(rspageadmin, "Admin") \
    X(rspagemodules, "Module") \
    X(rspagestamm, "Stammdaten") \
    X(rsright_admin, "Administration") \
    X(rsright_system, "Systemdaten") \
    X(rsright_usermanager, "Benutzerverwaltung") \
    X(rsright_formdesigner, "Formular Designer") \
    X(rsright_mailtemplates, "E-Mail Vorlagen") \
    X(rsright_audits, "Kontrollen") \
    X(rsright_edit, "bearbeiten") \
    X(rsright_repairs, "Reparaturen") \
    X(rsright_checkin, "Checkin") \
    X(rsright_emptying, "Inbox Beräumung") \
    X(rsright_installations, "Anlagen") \
    X(rsright_parts, "Teile") \
    X(rsrightquoted, "„%1“") \
    X(rsrightor, "oder") \
    X(rsrightneeded, "Dafür braucht es das Recht %1.") \
    X(rsrightsneeded, "Dafür braucht es eines der Rechte %1.") \
    X(rsexpertmaytoo, "Ein qualifizierter Experte darf es auch ohne dieses Recht.") \
    X(rsrightsgranted, "Rechte vergibt unter %1 ein Benutzer mit dem Recht %2; sie gelten ab der nächsten Anmeldung.") \
    X(rssuperadminneeded, "Dafür braucht es das Super Admin Passwort.")

namespace {
// Each string goes into the group "userrights", keyed by its identifier made into a string by
// #name, e.g. "rsrightor".
#define USERRIGHTS_DECLARE(name, text) inline constexpr platform::ResourceString name{"userrights", #name, text};
USERRIGHTS_STRINGS(USERRIGHTS_DECLARE)
#undef USERRIGHTS_DECLARE

// "„A“", "„A“ oder „B“", "„A“, „B“ oder „C“".
QString quotedList(std::initializer_list<UserRight> rights)
{
    QStringList names;
    for (UserRight right : rights)
        names << UserRightQuoted(right);
    // The last name is taken off so that only the names before it are joined by commas and the
    // last one follows "oder". Three rights give "„A“, „B“ oder „C“"; one right leaves the list
    // empty and returns just "„A“".
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + u' ' + rsrightor.text() + u' ' + last;
}

}  // namespace

std::vector<const platform::ResourceString*> userrights_ResourceStrings()
{
    return {USERRIGHTS_STRINGS(KARVEX_RS_POINTER)};
}

const std::vector<UserRightEntry>& UserRights()
{
    // Built once on first call. The viewRight numbers are positions in this table, so inserting or
    // moving a row means renumbering them: raudite's 5 is rauditv, rrepe's 7 is rrepv, rconstre's
    // 11 is rconstrv, rpartse's 13 is rpartsv.
    static const std::vector<UserRightEntry> table = {
        {&TUser::radmin, "radmin", "gadmin", &rsright_admin, 0, -1},
        {&TUser::rstamm, "rstamm", "gstamm", &rsright_system, 0, -1},
        {&TUser::ruserm, "ruserm", "guserm", &rsright_usermanager, 0, -1},
        {&TUser::rfrmdsgn, "rfrmdsgn", "gfrmdsgn", &rsright_formdesigner, 0, -1},
        {&TUser::rmailtempl, "rmailtempl", "gmailtempl", &rsright_mailtemplates, 0, -1},
        {&TUser::rauditv, "rauditv", "gauditv", &rsright_audits, 1, -1},
        {&TUser::raudite, "raudite", "gaudite", &rsright_edit, 1, 5},
        {&TUser::rrepv, "rrepv", "grepv", &rsright_repairs, 1, -1},
        {&TUser::rrepe, "rrepe", "grepe", &rsright_edit, 1, 7},
        {&TUser::rinbox, "rinbox", "ginbox", &rsright_checkin, 1, -1},
        {&TUser::remptyd, "remptyd", "gemptyd", &rsright_emptying, 1, -1},
        {&TUser::rconstrv, "rconstrv", "gconstrv", &rsright_installations, 2, -1},
        {&TUser::rconstre, "rconstre", "gconstre", &rsright_edit, 2, 11},
        {&TUser::rpartsv, "rpartsv", "gpartsv", &rsright_parts, 2, -1},
        {&TUser::rpartse, "rpartse", "gpartse", &rsright_edit, 2, 13},
    };
    return table;
}

QString UserRightPageText(int page)
{
    const platform::ResourceString* const pages[] = {&rspageadmin, &rspagemodules, &rspagestamm};
    // page indexes the three captions directly, so it must be 0, 1 or 2, as every page value in
    // the table is.
    return pages[page]->text();
}

QString UserRightShownName(UserRight right)
{
    const auto& table = UserRights();
    // Linear search by member pointer; a right that is not in the table gives an empty name.
    for (const UserRightEntry& entry : table) {
        if (entry.member != right)
            continue;
        QStringList path{UserRightPageText(entry.page)};
        // For raudite: page 1 gives "Module", view right 5 gives "Kontrollen", its own text
        // "bearbeiten", so the name is "Module > Kontrollen > bearbeiten".
        if (entry.viewRight >= 0)
            path << table[size_t(entry.viewRight)].text->text();
        path << entry.text->text();
        return path.join(QStringLiteral(" > "));
    }
    return {};
}

QString UserRightQuoted(UserRight right)
{
    return rsrightquoted.text().arg(UserRightShownName(right));
}

QString NoRightMessage(std::initializer_list<UserRight> rights, bool expertMayToo)
{
    // The singular or plural wording is chosen by the count of rights, not by how many names the
    // list ends up with.
    QStringList lines{rsuc_younothaveauthorizatioforthisfunction.text(),
                      (rights.size() == 1 ? rsrightneeded : rsrightsneeded).text().arg(quotedList(rights))};
    if (expertMayToo)
        lines << rsexpertmaytoo.text();
    // The last line names where rights are granted: the admin menu path of the user manager, and
    // the user-manager right quoted as above.
    lines << rsrightsgranted.text().arg(AdminMenuPath(AdminMenuItem::UserManager), UserRightQuoted(&TUser::ruserm));
    return lines.join(u'\n');
}

QString NoSuperAdminMessage()
{
    return QStringList{rsuc_younothaveauthorizatioforthisfunction.text(), rssuperadminneeded.text(),
                       SuperAdminPasswordWhere()}
        .join(u'\n');
}
