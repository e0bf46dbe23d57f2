# The engine's boundary, checked over the sources (cmake -DROOT=<source dir> -P this file):
#  - engine/<module>/detail/ headers are included only by that module (and by tests,
#    which may poke internals); never by game/, app/, bench/, tools/, fuzz/ or
#    another engine module;
#  - a public engine header (engine/<module>/*.h) includes no detail header and no
#    third-party header whose types must stay inside the engine (SDL, GL, OpenAL,
#    Bullet, tinygltf, stb).
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -P engine_boundary.cmake")
endif()
# The one seam between two modules' insides: the platform loop hands SDL events
# to the input module.
set(seams "engine/platform/platform.cpp>engine/input/detail/input_sdl.h")
set(faults "")
file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp"
  "${ROOT}/game/*.h" "${ROOT}/game/*.cpp"
  "${ROOT}/app/*.h" "${ROOT}/app/*.cpp"
  "${ROOT}/bench/*.h" "${ROOT}/bench/*.cpp"
  "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp"
  "${ROOT}/fuzz/*.h" "${ROOT}/fuzz/*.cpp")
foreach(src IN LISTS sources)
  file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(module "")
  if(src MATCHES "^engine/([a-z_]+)/")
    set(module "${CMAKE_MATCH_1}")
  endif()
  set(public_header OFF)
  if(src MATCHES "^engine/[a-z_]+/[^/]+\\.h$")
    set(public_header ON)
  endif()
  foreach(line IN LISTS includes)
    if(line MATCHES "(engine/([a-z_]+)/detail/[^\">]+)")
      set(owner "${CMAKE_MATCH_2}")
      set(edge "${src}>${CMAKE_MATCH_1}")
      if(public_header)
        string(APPEND faults "  ${src}: public header includes a private one: ${line}\n")
      elseif(NOT owner STREQUAL module AND NOT edge IN_LIST seams)
        string(APPEND faults "  ${src}: includes engine/${owner}'s private header: ${line}\n")
      endif()
    endif()
    if(public_header AND line MATCHES "<(SDL|epoxy/|GL/|AL/|bt[A-Z]|Bullet|tiny_gltf|stb)")
      string(APPEND faults "  ${src}: public header includes a third-party header: ${line}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "engine boundary broken:\n${faults}")
endif()
list(LENGTH sources n)
message(STATUS "engine boundary holds over ${n} files")
