/*
 * Builds the data module that owns the single database connection, the notice table and the
 * queries behind the main lists, and sets up connections from stored settings. The constructor
 * binds every query to ZConnection, names them, defines the notice fields and publishes itself in
 * the global DataModul before DataModuleCreate chooses a client library. OpenDatabaseConnection is
 * shared by ConnectDatabase and other callers; it catches a database error and shows it instead of
 * passing it on. QuoteSqlText and CodeTextCase build SQL text, quoting through the live connection
 * when one exists.
 */
#include "core/Karvex_MainData.h"

#include "core/Karvex_MainData_resstrings.h"
#include "core/karvex_mainsys.h"

#include "platform/db/ClientLibrary.h"
#include "platform/files/Paths.h"
#include "platform/ui/Interaction.h"

#include <QFile>

TDataModul* DataModul = nullptr;

namespace {

constexpr int ConnectTimeoutSeconds = 10;

void reportNotLoaded(const QString& path)
{
    platform::interaction().error(path + QStringLiteral(" ") + rsnotloaded.text());
}

}  // namespace

std::vector<const platform::ResourceString*> karvex_maindata_ResourceStrings()
{
    // Expands KARVEX_MAINDATA_STRINGS with KARVEX_RS_POINTER, so each string added to that list
    // appears here too.
    return {KARVEX_MAINDATA_STRINGS(KARVEX_RS_POINTER)};
}

bool IsLibraryLoadable(const QString& path)
{
    return platform::ClientLibrary::IsLibraryLoadable(path);
}

TDataModul::TDataModul(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModul"));
    // The pointer is set before DataModuleCreate runs. The destructor clears it only while it
    // still points to this instance, so the destruction of another instance leaves it alone.
    DataModul = this;
    platform::Query* queries[] = {&ZQuery_UserSets, &ZQuery_Kontrollen, &ZQuery_Kontrollusers,
                                  &ZQuery_KontrollAnlagen, &ZQuery_KontrollDetails, &ZQuery_Anlagen,
                                  &ZQuery_AnlagenRows, &ZQuery_Inbox, &ZQuery_Parts, &ZQuery_Mandate,
                                  &ZQuery_MandateMeldeList, &ZQuery_MandatePartList, &ZQuery_RepStatusMeldungList,
                                  &ZQuery_RepStatusMeldungEntry, &ZQuery_InboxEmptying, &ZQuery_MailLog};
    static const char* const names[] = {"ZQuery_UserSets", "ZQuery_Kontrollen",
                                        "ZQuery_Kontrollusers", "ZQuery_KontrollAnlagen", "ZQuery_KontrollDetails",
                                        "ZQuery_Anlagen", "ZQuery_AnlagenRows", "ZQuery_Inbox", "ZQuery_Parts",
                                        "ZQuery_Mandate", "ZQuery_MandateMeldeList", "ZQuery_MandatePartList",
                                        "ZQuery_RepStatusMeldungList", "ZQuery_RepStatusMeldungEntry",
                                        "ZQuery_InboxEmptying", "ZQuery_MailLog"};
    // Only the lengths are checked; the order of the two arrays must match by hand, because
    // names[i] names queries[i].
    static_assert(std::size(queries) == std::size(names));
    for (size_t i = 0; i < std::size(queries); ++i) {
        queries[i]->setConnection(&ZConnection);
        queries[i]->setName(QLatin1String(names[i]));
    }
    MemDataset.setName(QStringLiteral("MemDataset"));
    MemDataset.addField(QStringLiteral("Group"), platform::FieldType::String, 40);
    MemDataset.addField(QStringLiteral("Message"), platform::FieldType::String, 255);
    ZConnection.setConnectTimeout(ConnectTimeoutSeconds);
    DataModuleCreate();
}

TDataModul::~TDataModul()
{
    if (DataModul == this)
        DataModul = nullptr;
}

void TDataModul::DataModuleCreate()
{
    // A live connection is left unchanged.
    if (ZConnection.connected())
        return;
    ZConnection.setProtocol(QStringLiteral("mysql-5"));
    const QString library = platform::configFolder() + QLatin1String(ClientLibraryFileName);
    // Without a library file in the configuration folder, no location is set and the connection
    // keeps its default.
    if (!QFile::exists(library))
        return;
    // A file that does not load is reported and not used as the location.
    if (IsLibraryLoadable(library))
        ZConnection.setLibraryLocation(library);
    else
        reportNotLoaded(library);
}

bool OpenDatabaseConnection(platform::Connection& connection, const QString& protocol, const QString& server,
                            int port, const QString& database, const QString& user, const QString& password)
{
    // The connection is closed first, so the new settings take effect on a fresh connect.
    connection.disconnect();
    // Only the exact text "MySQL" sets the protocol and the library. Any other value keeps
    // whatever protocol and library the connection had.
    if (protocol == QLatin1String("MySQL")) {
        connection.setProtocol(QStringLiteral("mysql-5"));
        // The configuration folder's copy only when it is there; otherwise the system's library.
        const QString library = AppConfig.ConfigDir + QLatin1String(ClientLibraryFileName);
        if (QFile::exists(library)) {
            // Unlike DataModuleCreate, the file becomes the location even when it does not load;
            // the report comes first.
            if (!IsLibraryLoadable(library))
                reportNotLoaded(library);
            connection.setLibraryLocation(library);
        } else {
            // An empty location clears a library set by an earlier call.
            connection.setLibraryLocation(QString());
        }
    }
    connection.setDatabase(database);
    connection.setHostName(server);
    connection.setPort(port);
    connection.setUser(user);
    connection.setPassword(password);
    try {
        // A failed connect shows up as a thrown platform::DbError, which is caught here; other
        // exception types pass through.
        connection.connect();
        return true;
    } catch (const platform::DbError& e) {
        // One line break each: a carriage return after the line feed would show as an empty line.
        platform::interaction().error(rsconnection.text() + u' ' + protocol + u' ' + rsdatabase.text() + u'\n'
                                      + server + u' ' + database + u' ' + rsfailed.text() + QStringLiteral("!\n")
                                      + e.message().trimmed());
        return false;
    }
}

void TDataModul::ConnectDatabase()
{
    // The boolean result is dropped because a failure has already been shown.
    OpenDatabaseConnection(ZConnection, DBConfig.Protokoll, DBConfig.Server, DBConfig.Port, DBConfig.Datenbank,
                           DBConfig.User, DBConfig.Passwort);
}

void TDataModul::Open_UserSets()
{
    platform::Query& q = ZQuery_UserSets;
    // The query is closed and rebuilt on each call, so the CurrentUser.Id of that moment is bound.
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select us.id, us.users_id, us.dbg, us.idx, us.src, us.srt, us.srto, us.flt"));
    q.sql().add(QStringLiteral("from usersets us"));
    q.sql().add(QStringLiteral("where us.users_id = :userid"));
    q.sql().add(QStringLiteral("order by dbg"));
    q.paramByName(QStringLiteral("userid")).setAsInteger(CurrentUser.Id);
    q.open();
}

QString QuoteSqlText(const QString& text)
{
    // Without a data module the platform's plain quoting is used, so the helper also works before
    // the module exists.
    return DataModul ? DataModul->ZConnection.quote(text) : platform::quoteSqlText(text);
}

QString CodeTextCase(const QString& column, const QList<std::pair<int, QString>>& codes, const char* name)
{
    // For example, column k.typ with codes (0, A) and (1, B) and name typtext gives: case k.typ
    // when 0 then 'A' when 1 then 'B' else '' end as typtext. Codes not listed become an empty
    // text.
    QString sql = QStringLiteral("case ") + column;
    for (const auto& code : codes)
        sql += QStringLiteral(" when %1 then ").arg(code.first) + QuoteSqlText(code.second);
    // An empty code list still gives valid SQL: case column else '' end as name.
    return sql + QStringLiteral(" else '' end as ") + QLatin1String(name);
}
