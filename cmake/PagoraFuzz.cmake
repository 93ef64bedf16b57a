# libFuzzer builds: -DPAGORA_FUZZ=ON with clang (scripts/fuzz makes one in
# build-fuzz). Every library is instrumented for coverage and built with the
# address and undefined-behaviour sanitizers; tests/fuzz adds one executable
# per target and `fuzz_targets` builds them all. Nothing else is meant to be
# built in such a tree.
#
# The fuzzing compiler's standard library has no std::expected, so the few
# files of a library that answer one are left out of it there
# (pagora_fuzz_leave_out); each library keeps the rest of its code free of
# <expected> for that reason.
option(PAGORA_FUZZ "Build the libFuzzer targets instead of the program (clang only)" OFF)

if(PAGORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PAGORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(PAGORA_SANITIZE)
    message(FATAL_ERROR "PAGORA_FUZZ brings its own sanitizers; leave PAGORA_SANITIZE empty")
  endif()
  # -O1: fast enough to fuzz, and asserts stay in (no NDEBUG).
  add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# pagora_fuzz_leave_out(TARGET FILE...): in a fuzz build, TARGET without FILEs.
function(pagora_fuzz_leave_out target)
  if(PAGORA_FUZZ)
    get_target_property(sources ${target} SOURCES)
    list(REMOVE_ITEM sources ${ARGN})
    set_property(TARGET ${target} PROPERTY SOURCES ${sources})
  endif()
endfunction()
