# Every third-party library comes from Debian's packages (scripts/setup installs them).
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
# Pictures: libpng reads them and zlib packs screenshots. The font library loads both anyway,
# where SDL_image would bring a dozen image codecs for our PNGs.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
# Debian's BulletConfig.cmake has a broken include path; CMake's own find module works.
find_package(Bullet REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(Threads REQUIRED)
# The font is found as the desktop finds its fonts; a browser has no fontconfig.
if(NOT EMSCRIPTEN)
  find_package(Fontconfig REQUIRED)
endif()

if(NOT TARGET Bullet::Bullet)
  add_library(Bullet::Bullet INTERFACE IMPORTED)
  target_include_directories(Bullet::Bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(Bullet::Bullet INTERFACE ${BULLET_LIBRARIES})
endif()

# The host bridge over JNI, for a game that runs inside a Java VM (the phone). With a JDK it is
# built and tested against a real VM here; the desktop game never links the VM.
# CMake's module knows no JDK newer than 11 by its folder: without JAVA_HOME, take the JDK of
# the javac on the PATH (Debian's openjdk-17-jdk-headless).
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  find_program(BUMPER_JAVAC_ON_PATH javac)
  if(BUMPER_JAVAC_ON_PATH)
    file(REAL_PATH "${BUMPER_JAVAC_ON_PATH}" _bumper_javac)
    get_filename_component(_bumper_jdk_bin "${_bumper_javac}" DIRECTORY)
    get_filename_component(JAVA_HOME "${_bumper_jdk_bin}" DIRECTORY)
  endif()
endif()
find_package(JNI QUIET COMPONENTS JVM)
option(BUMPER_JNI "Build the JNI host bridge and its test (needs a JDK)" ${JNI_FOUND})
if(BUMPER_JNI AND NOT JNI_FOUND)
  message(WARNING "BUMPER_JNI is on but no JDK was found (set JAVA_HOME): the JNI host bridge is left out")
  set(BUMPER_JNI OFF)
elseif(NOT BUMPER_JNI)
  message(STATUS "No JDK: the JNI host bridge and its test are left out")
endif()
