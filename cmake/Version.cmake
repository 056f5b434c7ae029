# Writes the game's version into a header at every build: the project's version, and the commit
# when the sources are a git checkout ("1.0.0+g5f15321"). The header is rewritten only when the
# text changes, so a build without a new commit compiles nothing again.
#
#     cmake -DSOURCE_DIR=... -DVERSION=1.0.0 -DOUTPUT=.../BumperVersion.h -P Version.cmake
set(text "${VERSION}")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
    OUTPUT_VARIABLE commit
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE failed)
  if(NOT failed AND commit)
    set(text "${VERSION}+g${commit}")
  endif()
endif()
set(content "#pragma once\n\n// Written by cmake/Version.cmake at every build.\n#define BUMPER_VERSION_TEXT \"${text}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
