# The compile commands hand no file a definition that holds the clone's own
# path (the source or the build folder): such a file is a compiler-cache miss
# in every other clone. ccache makes the paths of -I, -o, -c and the like
# relative to the source root, but not a path inside a macro's value.
# Files allowed one are named after the commands file.
#   cmake -P tools/check_clone_paths.cmake <compile_commands.json> <clone root> [allowed file…]
cmake_minimum_required(VERSION 3.25)
set(commands_file "${CMAKE_ARGV3}")
set(root "${CMAKE_ARGV4}")
if(NOT EXISTS "${commands_file}" OR NOT root)
  message(FATAL_ERROR "usage: cmake -P check_clone_paths.cmake <compile_commands.json> <clone root> [allowed file…]")
endif()
set(allowed "")
foreach(i RANGE 5 ${CMAKE_ARGC})
  if(DEFINED CMAKE_ARGV${i})
    list(APPEND allowed "${CMAKE_ARGV${i}}")
  endif()
endforeach()

file(READ "${commands_file}" json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" root_re "${root}")
set(found "")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  string(JSON command GET "${json}" ${i} command)
  get_filename_component(name "${file}" NAME)
  # The benchmarks name the source tree's scripts and templates by path.
  if(name IN_LIST allowed OR file MATCHES "^${root_re}/bench/")
    continue()
  endif()
  # A definition's value that holds the root, quoted or not.
  if(command MATCHES "-D[A-Za-z_0-9]+=[^ ]*${root_re}")
    list(APPEND found "${file}: ${CMAKE_MATCH_0}")
  endif()
endforeach()
if(found)
  list(JOIN found "\n" text)
  message(FATAL_ERROR "definitions holding the clone's path:\n${text}")
endif()
message(STATUS "${count} compile commands, none with the clone's path in a definition")
