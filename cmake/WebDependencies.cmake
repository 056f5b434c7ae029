# The browser build's libraries: built for wasm by scripts/web from Debian's source packages into
# BUMPER_WEB_PREFIX, named here as the same targets the desktop build finds. The header-only
# ones are Debian's own, reached through links so that the host's other headers stay out.
if(NOT BUMPER_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs BUMPER_WEB_PREFIX, the folder of the wasm libraries (scripts/web)")
endif()

function(bumper_web_library target)
  cmake_parse_arguments(ARG "" "" "FILES;INCLUDES;LINKS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  list(TRANSFORM ARG_FILES PREPEND ${BUMPER_WEB_PREFIX}/lib/)
  list(TRANSFORM ARG_INCLUDES PREPEND ${BUMPER_WEB_PREFIX}/include)
  target_include_directories(${target} SYSTEM INTERFACE ${ARG_INCLUDES})
  target_link_libraries(${target} INTERFACE ${ARG_FILES} ${ARG_LINKS})
endfunction()

bumper_web_library(ZLIB::ZLIB FILES libz.a INCLUDES /)
bumper_web_library(PNG::PNG FILES libpng16.a INCLUDES / LINKS ZLIB::ZLIB)
bumper_web_library(Freetype::Freetype FILES libfreetype.a INCLUDES /freetype2 LINKS PNG::PNG)
bumper_web_library(SDL2::SDL2 FILES libSDL2.a INCLUDES /SDL2)
bumper_web_library(SDL2_ttf::SDL2_ttf FILES libSDL2_ttf.a INCLUDES /SDL2 LINKS Freetype::Freetype SDL2::SDL2)
bumper_web_library(Bullet::Bullet FILES libBulletDynamics.a libBulletCollision.a libLinearMath.a INCLUDES /bullet)
# WebGL needs no function loader, and the page runs on one thread.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)

set(BUMPER_WEB_HEADERS ${CMAKE_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${BUMPER_WEB_HEADERS})
foreach(folder glm nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install libglm-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${BUMPER_WEB_HEADERS}/${folder} SYMBOLIC)
endforeach()
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${BUMPER_WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${BUMPER_WEB_HEADERS})

# The prebuilt C++ library of Debian's emscripten has no wasm exceptions: the JS ones, everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(BUMPER_JNI OFF)

# CMake knows no whole-archive link for Emscripten; its linker is wasm-ld, which takes GNU's flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
