add_library(chirp_warnings INTERFACE)
target_compile_options(chirp_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers
    # clang has no "local" form of the shadow warning (the fuzz build uses clang).
    $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow-uncaptured-local>)
