# `cmake --install` lays the program out like any Linux desktop program:
#   bin/chirppuppet, bin/chirppuppet-fx, share/chirppuppet/content (authored + generated content),
#   the desktop entry, icons in the hicolor theme, AppStream metainfo and the man pages.
# The installed program finds share/chirppuppet/content from its own path (engine/assets/ContentRoots).
include(GNUInstallDirs)
set(CHIRP_APP_ID org.chirppuppet.ChirpPuppet)
set(pkg ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS chirppuppet chirppuppet-fx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Authored content without its sources (the SVG art is exported into sprites/ at build time).
install(DIRECTORY ${CHIRP_SOURCE_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/chirppuppet/content
    PATTERN CMakeLists.txt EXCLUDE
    PATTERN art EXCLUDE
    PATTERN "*.md" EXCLUDE)
install(DIRECTORY ${CHIRP_GENERATED_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/chirppuppet/content
    PATTERN contact-sheet.png EXCLUDE)
# The clip the headless demo speaks.
install(FILES ${CHIRP_FIXTURES_DIR}/speech_en_48k.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/chirppuppet)

# Desktop integration.
configure_file(${pkg}/${CHIRP_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/${CHIRP_APP_ID}.metainfo.xml @ONLY)
install(FILES ${pkg}/${CHIRP_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${CHIRP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg}/${CHIRP_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${pkg}/chirppuppet.1 ${pkg}/chirppuppet-fx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# PNG icons from the scalable one.
if(CHIRP_BUILD_ART AND NOT CHIRP_FUZZ)
    find_program(RSVG_CONVERT rsvg-convert REQUIRED)
    set(icon_pngs "")
    foreach(size 48 64 128 256 512)
        set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/${CHIRP_APP_ID}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${pkg}/${CHIRP_APP_ID}.svg -o ${png}
            DEPENDS ${pkg}/${CHIRP_APP_ID}.svg VERBATIM)
        list(APPEND icon_pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(app_icons ALL DEPENDS ${icon_pngs})
endif()

# `make package`: a Debian package whose dependencies dpkg-shlibdeps reads off the linked libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chirppuppet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The ChirpPuppet developers <chirppuppet@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cartoon voice changer with 24 talking characters")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Record a clip with the microphone, swipe through 24 animated\n characters and tap one: it speaks the clip through its own chain of audio\n effects while its mouth follows the loudness.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened on first use (dlopen), so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libkissfft-float131, libsamplerate0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The install and the package as a user gets them (not in sanitizer or fuzz builds).
if(NOT CHIRP_SANITIZE AND NOT CHIRP_FUZZ AND CHIRP_BUILD_ART)
    add_test(NAME Install.LayoutValidatorsAndInstalledRun
        COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-install.sh ${CMAKE_BINARY_DIR})
    add_test(NAME Install.DebianPackage
        COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-package.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(Install.LayoutValidatorsAndInstalledRun Install.DebianPackage
        PROPERTIES LABELS install RUN_SERIAL FALSE)
endif()
