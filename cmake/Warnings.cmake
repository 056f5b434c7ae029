option(BUMPER_WERROR "Treat warnings as errors (scripts/test, and so CI, turns it on)" OFF)

# Warnings for our own targets only; third-party headers come in as SYSTEM includes.
function(bumper_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
    -Wformat=2 -Wimplicit-fallthrough)
  if(EMSCRIPTEN)
    # EM_ASM names its arguments $0, $1...; the browser build's libc++ has only the older coroutines.
    target_compile_options(${target} PRIVATE -Wno-dollar-in-identifier-extension -Wno-deprecated-experimental-coroutine)
  endif()
  if(BUMPER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
