#pragma once

// Internal to the data layer: includes the client library's header for its types and
// constants only; every function is called through the pointers resolved at run time.
#include <mysql.h>

namespace platform {

#define KARVEX_CLIENT_FUNCTIONS(X) \
    X(mysql_init)                  \
    X(mysql_options)               \
    X(mysql_real_connect)          \
    X(mysql_close)                 \
    X(mysql_error)                 \
    X(mysql_errno)                 \
    X(mysql_sqlstate)              \
    X(mysql_real_query)            \
    X(mysql_use_result)            \
    X(mysql_store_result)          \
    X(mysql_free_result)           \
    X(mysql_num_fields)            \
    X(mysql_fetch_field_direct)    \
    X(mysql_fetch_row)             \
    X(mysql_fetch_lengths)         \
    X(mysql_field_count)           \
    X(mysql_next_result)           \
    X(mysql_affected_rows)         \
    X(mysql_insert_id)             \
    X(mysql_real_escape_string)    \
    X(mysql_thread_id)             \
    X(mysql_get_server_info)       \
    X(mysql_autocommit)            \
    X(mysql_server_end)

struct ClientApi {
#define KARVEX_DECLARE_POINTER(fn) decltype(&::fn) fn = nullptr;
    KARVEX_CLIENT_FUNCTIONS(KARVEX_DECLARE_POINTER)
#undef KARVEX_DECLARE_POINTER
};

} // namespace platform
