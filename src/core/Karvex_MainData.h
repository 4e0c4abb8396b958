#pragma once

#include "platform/db/Connection.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QList>
#include <QString>

#include <utility>

// The data module: the one connection, the notice table and the queries of the main lists (their
// statements belong to the tab modules). A one-shot statement is a local query on ZConnection.
class TDataModul : public QObject {
    Q_OBJECT
public:
    explicit TDataModul(QObject* parent = nullptr);
    ~TDataModul() override;

    platform::Connection ZConnection;
    platform::Query ZQuery_UserSets;
    platform::MemDataset MemDataset;  // notices: "Group" (40), "Message" (255)

    platform::Query ZQuery_Kontrollen;
    platform::Query ZQuery_Kontrollusers;
    platform::Query ZQuery_KontrollAnlagen;
    platform::Query ZQuery_KontrollDetails;
    platform::Query ZQuery_Anlagen;
    platform::Query ZQuery_AnlagenRows;
    platform::Query ZQuery_Inbox;
    platform::Query ZQuery_Parts;
    platform::Query ZQuery_Mandate;
    platform::Query ZQuery_MandateMeldeList;
    platform::Query ZQuery_MandatePartList;
    platform::Query ZQuery_RepStatusMeldungList;
    platform::Query ZQuery_RepStatusMeldungEntry;
    platform::Query ZQuery_InboxEmptying;
    platform::Query ZQuery_MailLog;

    // Creation handler: protocol, and the configuration folder's client library when it loads.
    void DataModuleCreate();
    // Closes the connection, sets it up from DBConfig and opens it; a failure is shown.
    void ConnectDatabase();

    // (Re)opens the current user's grid settings, ordered by grid id.
    void Open_UserSets();

    bool connected() const { return ZConnection.connected(); }
};

extern TDataModul* DataModul;

// The client library an installation may bring along in its configuration folder.
inline constexpr const char* ClientLibraryFileName = "libmysql.so";

bool IsLibraryLoadable(const QString& path);

// Sets up a connection from the given settings the way the data module does it and opens it;
// false after showing the failure message. Used by the connection dialog's test as well.
bool OpenDatabaseConnection(platform::Connection& connection, const QString& protocol, const QString& server,
                            int port, const QString& database, const QString& user, const QString& password);

// A text quoted as an SQL literal by the data module's connection (by the plain rule without one).
QString QuoteSqlText(const QString& text);

// A code column turned into its text column: "case <column> when <code> then '<text>' ... else ''
// end as <name>", every text quoted.
QString CodeTextCase(const QString& column, const QList<std::pair<int, QString>>& codes, const char* name);
