# The libraries' files are compiled a batch at a time (a unity build): at -O2 -g
# a file spends about half its time on the Qt and standard headers, which a batch
# reads once. A batch holds files of one folder, which share most headers, and
# is filled evenly up to MUSEUM_UNITY_BATCH_SIZE files. The files of a batch
# share one translation unit: what a file keeps to itself (anonymous namespace,
# static) needs a name no other file of its folder uses. MUSEUM_UNITY_BUILD=OFF
# compiles every file on its own, e.g. to check that each includes what it uses.
option(MUSEUM_UNITY_BUILD "Compile the libraries' files in batches" ON)
set(MUSEUM_UNITY_BATCH_SIZE 8 CACHE STRING "Library files compiled together")
function(museum_unity_batches target)
  if(NOT MUSEUM_UNITY_BUILD)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  set(_folders)
  foreach(_file ${_sources})
    if(_file MATCHES "\\.cpp$")
      get_filename_component(_file ${_file} ABSOLUTE)
      get_filename_component(_dir ${_file} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${_dir}" _key)
      list(APPEND _files_${_key} ${_file})
      list(APPEND _folders ${_dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _folders)
  foreach(_dir ${_folders})
    string(MAKE_C_IDENTIFIER "${_dir}" _key)
    list(LENGTH _files_${_key} _count)
    # Even batches: 27 files at 8 make four batches of 6 or 7, not 8, 8, 8, 3.
    math(EXPR _batches "(${_count} + ${MUSEUM_UNITY_BATCH_SIZE} - 1) / ${MUSEUM_UNITY_BATCH_SIZE}")
    get_filename_component(_folder ${_dir} NAME)
    set(_index 0)
    foreach(_file ${_files_${_key}})
      math(EXPR _batch "${_index} * ${_batches} / ${_count}")
      set_source_files_properties(${_file} PROPERTIES UNITY_GROUP "${_folder}_${_batch}")
      math(EXPR _index "${_index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Every source folder is one static library made of the .cpp files it holds, so
# that new files are picked up without touching the build files.
function(museum_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  museum_unity_batches(${name})
endfunction()

# Test programs and the test-only libraries check behaviour, not speed: they
# are compiled without optimisation or debug information.
# MUSEUM_TEST_CODE_FLAGS puts other flags in (e.g. "-O0;-g" to step through a
# test).
set(MUSEUM_TEST_CODE_FLAGS "-O0;-g0" CACHE STRING "Compile flags of the test programs")
function(museum_test_code target)
  target_compile_options(${target} PRIVATE ${MUSEUM_TEST_CODE_FLAGS}
    # A fixture in a test file's anonymous namespace stays that file's own,
    # also when the file is compiled in a batch (museum_test_batches).
    -Wno-subobject-linkage)
endfunction()

# A folder's test files (*Test.cpp) are compiled a batch at a time: the headers,
# most of a file's cost, are then read once per batch. A batch first includes
# every header its files include, then each file inside a namespace of its own,
# so that the files' helpers keep apart as they do in files of their own (their
# headers, already read, add nothing there). A file that declares a Qt object
# (moc) is compiled on its own. The batches are written when CMake runs, which
# it does again whenever a test file changes.
set(MUSEUM_TEST_BATCH_SIZE 8 CACHE STRING "Test files compiled together")
function(museum_test_batches target)
  set(_batched)
  set(_alone)
  foreach(_file ${ARGN})
    get_filename_component(_file_name ${_file} NAME)
    file(STRINGS ${_file} _moc REGEX "Q_OBJECT|Q_GADGET|\\.moc\"")
    if(_file_name MATCHES "Test\\.cpp$" AND NOT _moc)
      list(APPEND _batched ${_file})
    else()
      list(APPEND _alone ${_file})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_batched})

  set(_sources ${_alone})
  set(_batch 0)
  list(LENGTH _batched _left)
  while(_left GREATER 0)
    set(_headers "")
    set(_bodies "")
    set(_index 0)
    while(_index LESS MUSEUM_TEST_BATCH_SIZE AND _left GREATER 0)
      list(POP_FRONT _batched _file)
      math(EXPR _left "${_left} - 1")
      get_filename_component(_dir ${_file} DIRECTORY)
      file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(_line IN LISTS _includes)
        if(_line MATCHES "\"([^\"]+)\"")
          # Quoted names are found beside the file first.
          set(_name ${CMAKE_MATCH_1})
          if(EXISTS ${_dir}/${_name})
            get_filename_component(_name ${_dir}/${_name} ABSOLUTE)
          endif()
          set(_line "#include \"${_name}\"")
        endif()
        string(FIND "${_headers}" "${_line}\n" _seen)
        if(_seen EQUAL -1)
          string(APPEND _headers "${_line}\n")
        endif()
      endforeach()
      string(APPEND _bodies "namespace test_file_${_batch}_${_index} {\n#include \"${_file}\"\n}\n")
      math(EXPR _index "${_index} + 1")
    endwhile()
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_batch_${_batch}.cpp)
    file(CONFIGURE OUTPUT ${_out} CONTENT "// Written by CMake (museum_test_batches).\n${_headers}${_bodies}" @ONLY)
    list(APPEND _sources ${_out})
    math(EXPR _batch "${_batch} + 1")
  endwhile()
  target_sources(${target} PRIVATE ${_sources})
endfunction()

# One test program per tests/ folder. Its tests are registered with CTest once
# it is linked (cmake/ListTests.cmake): one process per test suite, one entry
# per test.
function(museum_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name})
  museum_test_batches(${name} ${_sources})
  target_link_libraries(${name} PRIVATE test_support ${ARG_DEPENDS} GTest::gmock)
  museum_test_code(${name})

  set(_ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  set(_environment "QT_QPA_PLATFORM=offscreen" "MUSEUM_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  # A list would split into several arguments on the command line.
  string(REPLACE ";" "|" _environment "${_environment}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D PROGRAM=$<TARGET_FILE:${name}>
      -D OUT=${_ctest_file}
      -D RUN_SUITE=${PROJECT_SOURCE_DIR}/tests/support/run-suite.sh
      -D REPORT_TEST=${PROJECT_SOURCE_DIR}/tests/support/report-test.sh
      -D RESULTS=${PROJECT_BINARY_DIR}/test-logs
      -D ENVIRONMENT=${_environment}
      -P ${PROJECT_SOURCE_DIR}/cmake/ListTests.cmake
    BYPRODUCTS ${_ctest_file}
    VERBATIM)
  set(_include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${_include_file}
    "if(EXISTS \"${_ctest_file}\")\n"
    "  include(\"${_ctest_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include_file})
endfunction()
