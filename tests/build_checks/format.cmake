# Every C++ source of the project is formatted by the committed .clang-format
# (cmake -DROOT=<source dir> -DCLANG_FORMAT=<tool> -P this file). Fix a failure
# with: clang-format -i FILE (or the whole tree, see the README).
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -DCLANG_FORMAT=<tool> -P format.cmake")
endif()
file(GLOB_RECURSE sources
  "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp" "${ROOT}/game/*.h" "${ROOT}/game/*.cpp"
  "${ROOT}/app/*.h" "${ROOT}/app/*.cpp" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp"
  "${ROOT}/bench/*.h" "${ROOT}/bench/*.cpp" "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp"
  "${ROOT}/fuzz/*.h" "${ROOT}/fuzz/*.cpp")
list(LENGTH sources n)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
  WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  string(REGEX MATCHALL "[^\n]*(warning|error): code should be clang-formatted[^\n]*" lines "${out}")
  set(files "")
  foreach(l IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: (warning|error).*" "" f "${l}")
    list(APPEND files "${f}")
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(JOIN files "\n  " shown)
  message(FATAL_ERROR "not formatted by .clang-format:\n  ${shown}")
endif()
message(STATUS "${n} sources formatted")
