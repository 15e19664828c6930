# One file for several: every library and test binary is compiled as a few
# units, each of which includes about eight of its .cpp files, so that the
# compiler parses the Qt and standard headers and instantiates the shared
# templates once a unit instead of once a file (eight report files took a
# third of their time compiled as one). A cold build on two cores is bound
# by that processor time.
#
# The units are written into the build folder, each naming its files by
# their path under the source root (found through the source root as an
# include folder), so a clone in another folder writes the same units and
# the compiler cache serves it; CMake's own unity build names them by
# absolute path, which no other clone shares. A unit is rewritten only when
# its list changes, so configuring again rebuilds nothing. Debug information
# and compiler messages still name each file itself.
#
# Files of one target joined into one unit share one translation unit: no
# two of them may give a file-local helper (anonymous namespace, `static`)
# the same name, nor leave a macro defined behind them.
# tools/local_names.py lists such names from the lists the build writes.
#
# -DTARVO_UNITY_BUILD=OFF compiles every file alone (and shows a file that
# forgot an #include another file of its unit made for it).
option(TARVO_UNITY_BUILD "Compile the files of each library and test binary a few at a time, as one unit" ON)
set(TARVO_UNITY_BATCH 8 CACHE STRING "About how many files one unit of a target includes")

# tarvo_unity(<target> [BATCH <n>]): compiles the target's own .cpp files
# (those under the source root, with no flags of their own) in units of
# about <n>.
function(tarvo_unity target)
  cmake_parse_arguments(U "" "BATCH" "" ${ARGN})
  if(NOT U_BATCH)
    set(U_BATCH ${TARVO_UNITY_BATCH})
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_source_dir ${target} SOURCE_DIR)
  set(_joined "")
  foreach(_s IN LISTS _sources)
    if(_s MATCHES "\\$<" OR NOT _s MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY "${_source_dir}" NORMALIZE OUTPUT_VARIABLE _abs)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${_abs}" NORMALIZE _ours)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${_abs}" NORMALIZE _generated)
    if(NOT _ours OR _generated OR NOT EXISTS "${_abs}")
      continue()
    endif()
    # A file with flags of its own, or kept out on purpose, compiles alone.
    set(_own "")
    foreach(_p HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS COMPILE_DEFINITIONS
               COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(_v "${_abs}" TARGET_DIRECTORY ${target} ${_p})
      if(_v)
        set(_own TRUE)
      endif()
    endforeach()
    if(NOT _own AND NOT "${_abs}" IN_LIST _joined)
      list(APPEND _joined "${_abs}")
    endif()
  endforeach()
  list(LENGTH _joined _count)
  if(_count LESS 2)
    file(REMOVE "${CMAKE_BINARY_DIR}/unity/${target}.unity_sources")
    return()
  endif()

  # Units of nearly equal size, in the order the target lists its files.
  math(EXPR _units "(${_count} + ${U_BATCH} - 1) / ${U_BATCH}")
  set(_unit_files "")
  set(_list_text "")
  set(_i 0)
  foreach(_u RANGE 1 ${_units})
    math(EXPR _end "(${_count} * ${_u}) / ${_units}")
    set(_content "// Made by the build (cmake/unity.cmake): one unit for several files of ${target}.\n")
    set(_line "")
    while(_i LESS _end)
      list(GET _joined ${_i} _abs)
      cmake_path(RELATIVE_PATH _abs BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE _rel)
      string(APPEND _content "#include \"${_rel}\"\n")
      string(APPEND _line "${_rel} ")
      math(EXPR _i "${_i} + 1")
    endwhile()
    set(_unit "${CMAKE_BINARY_DIR}/unity/${target}_${_u}.cpp")
    file(CONFIGURE OUTPUT "${_unit}" CONTENT "${_content}")
    list(APPEND _unit_files "${_unit}")
    string(STRIP "${_line}" _line)
    string(APPEND _list_text "${_line}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/unity/${target}.unity_sources" CONTENT "${_list_text}")

  # The files stay sources of the target (its moc still reads them and an
  # IDE still lists them) but are compiled only through their units.
  set_source_files_properties(${_joined} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${_unit_files})
  # GCC warns of a class whose base is in an anonymous namespace when the
  # class is declared in an included file, as it would be in a header that
  # several files include; here each included file is compiled exactly once.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${_unit_files} TARGET_DIRECTORY ${target} PROPERTIES
                                COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()

# Every library and executable defined under `dir` and its subfolders.
function(tarvo_unity_where_defined dir)
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  # A file that two targets of one folder compile (the program's set-up, in
  # tarvo and tarvo-setup) compiles alone: whether it is compiled is a
  # property of the file in its folder, not of each target.
  set(_seen "")
  foreach(_t IN LISTS _targets)
    get_target_property(_sources ${_t} SOURCES)
    if(NOT _sources)
      continue()
    endif()
    get_target_property(_source_dir ${_t} SOURCE_DIR)
    set(_own "")
    foreach(_s IN LISTS _sources)
      if(_s MATCHES "\\.cpp$" AND NOT _s MATCHES "\\$<")
        cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY "${_source_dir}" NORMALIZE)
        list(APPEND _own "${_s}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _own)
    foreach(_s IN LISTS _own)
      if("${_s}" IN_LIST _seen)
        set_source_files_properties("${_s}" DIRECTORY "${dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    list(APPEND _seen ${_own})
  endforeach()
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(_type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      get_target_property(_batch ${_t} TARVO_UNITY_BATCH)
      if(_batch)
        tarvo_unity(${_t} BATCH ${_batch})
      else()
        tarvo_unity(${_t})
      endif()
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    tarvo_unity_where_defined("${_sub}")
  endforeach()
endfunction()
