# Runs the benchmark BENCH against a port where no server listens: it must end with exit code 1
# and the database error on stderr, never with an abort.
set(ENV{KARVEX_TEST_DB_PORT} 1)
set(ENV{KARVEX_DB_PORT} 1)
set(ENV{KARVEX_BENCH_SMOKE} 1)
execute_process(COMMAND ${BENCH} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc STREQUAL "1" OR NOT err MATCHES "database error: [^\n]")
  message(FATAL_ERROR "${BENCH} ended with \"${rc}\", stderr:\n${err}")
endif()
