# `cmake --install` into any prefix: the game in bin/, its data (the assets and the generated
# pictures and music, in one folder) in share/bumper/assets, found from the binary's own place;
# the desktop entry, the icons, the AppStream metainfo, the man page and the documents beside.
include(GNUInstallDirs)

install(TARGETS bumper RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/bumper/assets)
install(DIRECTORY ${BUMPER_GENERATED_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/bumper/assets
        PATTERN .generated EXCLUDE PATTERN icons EXCLUDE)
install(DIRECTORY ${BUMPER_GENERATED_ASSET_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${BUMPER_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${BUMPER_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The man page is the game's --help, written by help2man; without help2man there is none.
find_program(BUMPER_HELP2MAN help2man)
if(BUMPER_HELP2MAN)
  set(BUMPER_MAN_PAGE ${CMAKE_BINARY_DIR}/man/bumper.6.gz)
  add_custom_command(
    OUTPUT ${BUMPER_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # The help names the language it would choose: the default's, not the builder's locale.
    COMMAND ${CMAKE_COMMAND} -E env LANGUAGE= LC_ALL= LC_MESSAGES= LANG= SDL_VIDEODRIVER=offscreen
            ${BUMPER_HELP2MAN} --no-info --section=6 --name "bumper cars on a floating island that shrinks"
            --output ${CMAKE_BINARY_DIR}/man/bumper.6 $<TARGET_FILE:bumper>
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/bumper.6
    DEPENDS bumper
    COMMENT "Writing the man page")
  add_custom_target(man_page ALL DEPENDS ${BUMPER_MAN_PAGE})
  install(FILES ${BUMPER_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  message(STATUS "No help2man: the man page is left out")
endif()

# The package's documents: the copyright, and the changelog in Debian's form.
string(TIMESTAMP BUMPER_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(BUMPER_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${BUMPER_DEBIAN_CHANGELOG} @ONLY)
add_custom_command(
  OUTPUT ${BUMPER_DEBIAN_CHANGELOG}.gz
  COMMAND gzip -9nkf ${BUMPER_DEBIAN_CHANGELOG}
  DEPENDS ${BUMPER_DEBIAN_CHANGELOG}
  COMMENT "")
add_custom_target(debian_changelog ALL DEPENDS ${BUMPER_DEBIAN_CHANGELOG}.gz)
install(FILES ${BUMPER_DEBIAN_CHANGELOG}.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
