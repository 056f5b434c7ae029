# Every third-party library comes from Debian's packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
# Debian's BulletConfig.cmake has a broken include path; CMake's own find module works.
find_package(Bullet REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(Threads REQUIRED)

if(NOT TARGET Bullet::Bullet)
  add_library(Bullet::Bullet INTERFACE IMPORTED)
  target_include_directories(Bullet::Bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(Bullet::Bullet INTERFACE ${BULLET_LIBRARIES})
endif()
