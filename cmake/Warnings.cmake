add_library(chirp_warnings INTERFACE)
target_compile_options(chirp_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow=local -Wno-unused-parameter -Wno-missing-field-initializers)
