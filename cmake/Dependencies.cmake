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

# Libraries the audio code opens on first use instead of at start (mixer/output/SdlAudioLibrary,
# engine/audio/LoadedLibrary), so a program that renders files starts without SDL and the many
# libraries SDL links, nor KissFFT and libsamplerate, which only the devices and the file-backed
# microphone need. Each is asked for by its run-time name (the SONAME, present without the -dev
# package), then by the file the build found; CHIRP_<NAME>_SONAME and CHIRP_<NAME>_LIBRARY.
add_library(chirp_loaded_libraries INTERFACE)
function(chirp_loaded_library name file fallback_soname)
    get_filename_component(file "${file}" REALPATH)
    set(soname "${fallback_soname}")
    if(CMAKE_OBJDUMP)
        execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE headers ERROR_QUIET)
        if(headers MATCHES "SONAME +([^\n ]+)")
            set(soname "${CMAKE_MATCH_1}")
        endif()
    endif()
    target_compile_definitions(chirp_loaded_libraries INTERFACE
        CHIRP_${name}_SONAME="${soname}" CHIRP_${name}_LIBRARY="${file}")
endfunction()
get_target_property(sdl2_file SDL2::SDL2 IMPORTED_LOCATION)
chirp_loaded_library(SDL2 "${sdl2_file}" libSDL2-2.0.so.0)
get_target_property(kissfft_configs kissfft::kissfft-float IMPORTED_CONFIGURATIONS)
list(GET kissfft_configs 0 kissfft_config)
get_target_property(kissfft_file kissfft::kissfft-float IMPORTED_LOCATION_${kissfft_config})
chirp_loaded_library(KISSFFT "${kissfft_file}" libkissfft-float.so.131)
chirp_loaded_library(SAMPLERATE "${pkgcfg_lib_SAMPLERATE_samplerate}" libsamplerate.so.0)
target_include_directories(chirp_loaded_libraries INTERFACE
    $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(chirp_loaded_libraries INTERFACE ${CMAKE_DL_LIBS})
