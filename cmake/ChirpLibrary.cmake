# The build tree's folders (cmake/BuildPaths.h): one generated file knows them, every other file
# sees them through the forced include, so no absolute path reaches a compile command.
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_paths.cpp.in ${CMAKE_BINARY_DIR}/generated/build_paths.cpp @ONLY)
add_library(chirp_build_paths STATIC ${CMAKE_BINARY_DIR}/generated/build_paths.cpp)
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
endfunction()

# chirp_test_dir(DIR LIBS...): one GoogleTest program per folder under tests/, named after its
# path (tests/engine/core -> test_engine_core). The thread-sanitizer run selects the test suites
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
    chirp_link_whole(${name})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${rel}"
        DISCOVERY_TIMEOUT 60)
endfunction()

# Components register themselves from static initialisers; linking our libraries whole keeps the
# registrations that no code names, so scenes and templates find every component type.
function(chirp_link_whole target)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:app>
        $<TARGET_FILE:framework> $<TARGET_FILE:engine> "LINKER:--no-whole-archive")
    add_dependencies(${target} app framework engine)
endfunction()
