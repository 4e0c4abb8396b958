#pragma once

#include <QString>

#include <memory>

namespace platform {

struct ClientApi; // the table of resolved client functions (ClientApi.h, internal to the data layer)

// The MariaDB/MySQL client library, loaded at run time by path (dlopen), so that an
// installation can bring its own copy. Nothing links against libmariadb at build time.
class ClientLibrary {
public:
    // The system's client library, used when no path is given.
    static QString systemLibraryName() { return QStringLiteral("libmariadb.so.3"); }

    // Whether the file loads as a shared library; it is unloaded again at once.
    static bool IsLibraryLoadable(const QString& path);

    // The library for a path (empty: the system's), loaded once per process and kept
    // loaded: connections made with it may live until the program ends. Returns nullptr
    // when it cannot be loaded or lacks a function we need; *error then says why.
    static std::shared_ptr<const ClientLibrary> acquire(const QString& path, QString* error = nullptr);

    ClientLibrary();
    ~ClientLibrary();
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    // Loads the library and resolves every function the data layer uses. An empty path
    // means systemLibraryName(). False on failure, with errorText() set.
    bool load(const QString& path = {});
    void unload();
    bool loaded() const { return m_handle != nullptr; }
    const QString& path() const { return m_path; }
    const QString& errorText() const { return m_error; }

    // Valid while loaded().
    const ClientApi* api() const { return m_api.get(); }

private:
    void* m_handle = nullptr;
    QString m_path;
    QString m_error;
    std::unique_ptr<ClientApi> m_api;
};

} // namespace platform
