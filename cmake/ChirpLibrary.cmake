# Our static libraries are also linked into one shared library (chirp_shared_library below), so
# their objects must be position independent. Calls inside a file may still be bound and inlined
# as in a program: nothing replaces our functions at run time.
function(chirp_position_independent target)
    if(NOT CHIRP_FUZZ)
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_compile_options(${target} PRIVATE -fno-semantic-interposition)
    endif()
endfunction()

# The build tree's folders (cmake/BuildPaths.h): one generated file knows them, every other file
# sees them through the forced include, so no absolute path reaches a compile command.
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_paths.cpp.in ${CMAKE_BINARY_DIR}/generated/build_paths.cpp @ONLY)
add_library(chirp_build_paths STATIC ${CMAKE_BINARY_DIR}/generated/build_paths.cpp)
chirp_position_independent(chirp_build_paths)
target_compile_options(chirp_build_paths PUBLIC
    $<$<COMPILE_LANGUAGE:CXX>:-include ${CMAKE_SOURCE_DIR}/cmake/BuildPaths.h>)

# chirp_library(NAME DIR DEPS...): a static library of every .cpp under DIR, so adding a file
# never means editing a list.
function(chirp_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE chirp_warnings ${ARG_PRIVATE})
    target_link_libraries(${name} PUBLIC chirp_build_paths)
    target_compile_definitions(${name} PUBLIC $<$<CONFIG:Debug>:CHIRP_DEBUG_BUILD=1>)
    chirp_position_independent(${name})
endfunction()

# chirp_shared_library(): app, framework, engine and mixer linked whole into one shared library,
# chirp_shared (lib/libchirp_shared.so), for the test and benchmark programs. Linking the four
# static libraries whole into each of some fifty test programs made every one of them carry all
# the code (over 100 MB each in a Debug tree) and cost a long relink after any change; now the
# code, its static registrations and its singletons are in the process once, in the library.
# A program that links chirp_shared gets the libraries' include folders, definitions and the
# outside libraries they use, but never one of our static libraries: a second copy of a registry
# or singleton would split the state the program sees.
function(chirp_shared_library)
    set(ours app framework engine mixer chirp_build_paths)
    set(source ${CMAKE_BINARY_DIR}/generated/chirp_shared.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The code of libchirp_shared.so comes from our static libraries, linked whole.\n")
    add_library(chirp_shared SHARED ${source})
    set_target_properties(chirp_shared PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    set(archives "")
    foreach(lib ${ours})
        list(APPEND archives $<TARGET_FILE:${lib}>)
    endforeach()
    # Every symbol resolved at link time, so a missing outside library fails here, not in a test.
    target_link_options(chirp_shared PRIVATE "LINKER:--whole-archive" ${archives}
        "LINKER:--no-whole-archive" "LINKER:--no-undefined")
    # For the outside libraries (and the build order); the archives' members are in already.
    target_link_libraries(chirp_shared PRIVATE ${ours})

    list(JOIN ours "|" ours_regex)
    foreach(lib ${ours})
        foreach(prop INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
            get_target_property(values ${lib} ${prop})
            if(values)
                set_property(TARGET chirp_shared APPEND PROPERTY ${prop} ${values})
            endif()
        endforeach()
        get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
        if(NOT deps)
            continue()
        endif()
        foreach(dep IN LISTS deps)
            if(NOT dep MATCHES "^(\\$<LINK_ONLY:)?(${ours_regex})>?$")
                set_property(TARGET chirp_shared APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${dep})
            endif()
        endforeach()
    endforeach()
endfunction()

# chirp_test_dir(DIR LIBS...): one GoogleTest program per folder under tests/, named after its
# path (tests/engine/core -> test_engine_core), linked with chirp_test_support (and through it
# the shared library of our code). The thread-sanitizer run selects the test suites
# whose names end in "Threaded" (ctest -R Threaded).
function(chirp_test_dir dir)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
        return()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
    string(REPLACE "/" "_" name "test_${rel}")
    # TestEnvironment.cpp sets the headless SDL drivers: ctest's ENVIRONMENT list does not survive
    # test discovery in one piece.
    add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
    target_link_libraries(${name} PRIVATE chirp_test_support chirp_warnings)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${rel}"
        DISCOVERY_TIMEOUT 60)
endfunction()

# Components register themselves from static initialisers; linking our libraries whole keeps the
# registrations that no code names, so scenes and templates find every component type. For the
# statically linked programs (chirppuppet, the optimised benchmarks).
function(chirp_link_whole target)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:app>
        $<TARGET_FILE:framework> $<TARGET_FILE:engine> "LINKER:--no-whole-archive")
    add_dependencies(${target} app framework engine)
endfunction()
