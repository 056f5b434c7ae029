# `cpack` in the build tree makes the .deb of what `cmake --install` puts in /usr. Its shared
# libraries' packages come from dpkg-shlibdeps; the font is data, named by hand.
set(BUMPER_PACKAGE_VERSION ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --short=7 HEAD
    OUTPUT_VARIABLE _bumper_commit
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_bumper_commit)
    set(BUMPER_PACKAGE_VERSION ${PROJECT_VERSION}+g${_bumper_commit})
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bumper)
set(CPACK_PACKAGE_VERSION ${BUMPER_PACKAGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Bumper Island developers <bumper-island@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game of bumper cars on a floating island that shrinks")
set(CPACK_PACKAGE_DESCRIPTION
    "You and eleven computer cars ram each other on a floating island. A car pushed\n\
into the water is out, and its weight goes to whoever hit it last. Chickens,\n\
oil buckets, ice, fog and doors change the match, and after thirty seconds the\n\
island starts to shrink. In Chinese and English.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei")
include(CPack)
