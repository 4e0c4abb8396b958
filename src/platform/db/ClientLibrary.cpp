#include "platform/db/ClientLibrary.h"

#include "platform/db/ClientApi.h"
#include "platform/db/DbTexts.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <dlfcn.h>

namespace platform {

namespace {

QString lastDlError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

// How many loaded ClientLibrary objects share each library handle (dlopen counts its own).
// Never destroyed: a library held by a static may be unloaded after this file's statics end.
QBasicMutex loadsMutex;

QHash<void*, int>& loadsPerHandle()
{
    static auto* loads = new QHash<void*, int>;
    return *loads;
}

void countLoad(void* handle)
{
    QMutexLocker lock(&loadsMutex);
    ++loadsPerHandle()[handle];
}

// True when this was the handle's last load.
bool releaseLoad(void* handle)
{
    QMutexLocker lock(&loadsMutex);
    auto& loads = loadsPerHandle();
    auto it = loads.find(handle);
    if (it == loads.end() || --*it > 0)
        return false;
    loads.erase(it);
    return true;
}

} // namespace

bool ClientLibrary::IsLibraryLoadable(const QString& path)
{
    if (path.isEmpty())
        return false;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        dlerror();
        return false;
    }
    dlclose(handle);
    return true;
}

std::shared_ptr<const ClientLibrary> ClientLibrary::acquire(const QString& path, QString* error)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const ClientLibrary>> loaded;
    const QString key = path.isEmpty() ? systemLibraryName() : path;
    QMutexLocker lock(&mutex);
    if (auto it = loaded.constFind(key); it != loaded.constEnd())
        return *it;
    auto library = std::make_shared<ClientLibrary>();
    if (!library->load(key)) {
        if (error)
            *error = library->errorText();
        return nullptr;
    }
    loaded.insert(key, library);
    return library;
}

ClientLibrary::ClientLibrary() = default;

ClientLibrary::~ClientLibrary()
{
    unload();
}

bool ClientLibrary::load(const QString& path)
{
    unload();
    m_path = path.isEmpty() ? systemLibraryName() : path;
    m_error.clear();
    dlerror();
    m_handle = dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = dbtexts::rsdblibnotloaded.text().arg(m_path, lastDlError());
        return false;
    }
    auto api = std::make_unique<ClientApi>();
#define KARVEX_RESOLVE(fn)                                                          \
    api->fn = reinterpret_cast<decltype(api->fn)>(dlsym(m_handle, #fn));             \
    if (!api->fn) {                                                                 \
        m_error = dbtexts::rsdblibfunction.text().arg(m_path, QStringLiteral(#fn));   \
        dlclose(m_handle);                                                           \
        m_handle = nullptr;                                                          \
        return false;                                                               \
    }
    KARVEX_CLIENT_FUNCTIONS(KARVEX_RESOLVE)
#undef KARVEX_RESOLVE
    m_api = std::move(api);
    countLoad(m_handle);
    return true;
}

void ClientLibrary::unload()
{
    // The library frees what its one-time initialisation allocated only when told to end; the
    // last of the loads sharing its handle tells it, so no other load's connections lose it.
    if (m_api && releaseLoad(m_handle))
        m_api->mysql_server_end();
    m_api.reset();
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

} // namespace platform
