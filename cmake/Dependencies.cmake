# Every library comes from Debian's packages, installed by scripts/install-deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(pugixml REQUIRED CONFIG)
find_package(nlohmann_json REQUIRED CONFIG)
find_package(kissfft CONFIG REQUIRED COMPONENTS SHARED float)
find_package(GTest REQUIRED)
if(CHIRP_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale libswresample)

# SDL's audio device functions are resolved at run time (mixer/output/SdlAudioLibrary,
# engine/audio/SdlAudioLibrary), so a program that opens no device starts without SDL and the
# libraries it links. The loader asks for the library by its run-time name (the SONAME, present
# without the -dev package), then by the path the build found.
get_target_property(CHIRP_SDL2_LIBRARY SDL2::SDL2 IMPORTED_LOCATION)
get_filename_component(CHIRP_SDL2_LIBRARY "${CHIRP_SDL2_LIBRARY}" REALPATH)
set(CHIRP_SDL2_SONAME "libSDL2-2.0.so.0")
if(CMAKE_OBJDUMP)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${CHIRP_SDL2_LIBRARY}
        OUTPUT_VARIABLE sdl2_headers ERROR_QUIET)
    if(sdl2_headers MATCHES "SONAME +([^\n ]+)")
        set(CHIRP_SDL2_SONAME "${CMAKE_MATCH_1}")
    endif()
endif()
add_library(chirp_sdl_audio INTERFACE)
target_include_directories(chirp_sdl_audio INTERFACE
    $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(chirp_sdl_audio INTERFACE
    CHIRP_SDL2_SONAME="${CHIRP_SDL2_SONAME}" CHIRP_SDL2_LIBRARY="${CHIRP_SDL2_LIBRARY}")
target_link_libraries(chirp_sdl_audio INTERFACE ${CMAKE_DL_LIBS})
