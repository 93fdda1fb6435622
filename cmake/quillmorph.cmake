# Helpers shared by the area libraries, the embedded data and the tests.

# Every area library registers itself here; qm_core links them all.
set_property(GLOBAL PROPERTY QM_AREA_LIBRARIES "")

# The library of an area: "backend/uast" -> qm_backend_uast.
function(qm_area_target area out)
  string(REPLACE "/" "_" _t "qm_${area}")
  set(${out} ${_t} PARENT_SCOPE)
endfunction()

# qm_read_layers(<file>): reads the area table (src/layers.txt). Sets the
# global QM_LAYER_AREAS (table order, bottom up) and, per area,
# QM_LAYER_REACH_<area>: every area reachable from its row.
function(qm_read_layers file)
  file(STRINGS ${file} _lines)
  set(_areas "")
  foreach(_line ${_lines})
    if(_line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT _line MATCHES "^([a-z_/]+):(.*)$")
      message(FATAL_ERROR "${file}: malformed row: ${_line}")
    endif()
    set(_area ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" _uses)
    separate_arguments(_uses UNIX_COMMAND "${_uses}")
    set(_reach "")
    foreach(_u ${_uses})
      if(NOT _u IN_LIST _areas)
        message(FATAL_ERROR "${file}: ${_area} builds on ${_u}, which is not listed above it")
      endif()
      get_property(_below GLOBAL PROPERTY QM_LAYER_REACH_${_u})
      list(APPEND _reach ${_u} ${_below})
    endforeach()
    list(REMOVE_DUPLICATES _reach)
    set_property(GLOBAL PROPERTY QM_LAYER_REACH_${_area} "${_reach}")
    list(APPEND _areas ${_area})
  endforeach()
  set_property(GLOBAL PROPERTY QM_LAYER_AREAS "${_areas}")
endfunction()

# qm_area(<name>): the library of the calling area directory: a static (or,
# with QM_SHARED_LIBS, shared) library
# of every .cpp there and in its subfolders (an interface library when there
# is none), linked to
# the libraries of every area its row in src/layers.txt reaches.
function(qm_area name)
  file(RELATIVE_PATH _area ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(_known GLOBAL PROPERTY QM_LAYER_AREAS)
  if(NOT _area IN_LIST _known)
    message(FATAL_ERROR "area ${_area} has no row in src/layers.txt")
  endif()
  # An area's files may sit in subfolders of its directory (a folder per
  # stage); a subfolder with a CMakeLists.txt of its own is not part of it.
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_src ${_srcs})
    get_filename_component(_dir ${_src} DIRECTORY)
    while(NOT _dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      if(EXISTS ${_dir}/CMakeLists.txt)
        list(REMOVE_ITEM _srcs ${_src})
        break()
      endif()
      get_filename_component(_dir ${_dir} DIRECTORY)
    endwhile()
  endforeach()
  if(_srcs)
    add_library(${name} ${QM_LIBRARY_KIND} ${_srcs})
    set(_scope PUBLIC)
    if(QM_UNITY_BUILD)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
    endif()
  else()
    add_library(${name} INTERFACE)
    set(_scope INTERFACE)
  endif()
  # data/ holds the generated X-macro lists ("generated/languages.def").
  target_include_directories(${name} ${_scope} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/data)
  get_property(_reach GLOBAL PROPERTY QM_LAYER_REACH_${_area})
  foreach(_u ${_reach})
    qm_area_target(${_u} _t)
    if(TARGET ${_t})
      target_link_libraries(${name} ${_scope} ${_t})
    endif()
  endforeach()
  target_link_libraries(${name} ${_scope} qm_embedded PkgConfig::RE2 PkgConfig::ICU PkgConfig::LIBCRYPTO
    PkgConfig::ZLIB PkgConfig::XXHASH Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY QM_AREA_LIBRARIES ${name})
endfunction()

# qm_embed(<name> <file>): compiles <file> into the program; C++ code reads it
# through `std::string_view qm::embedded::<name>()`.
function(qm_embed name file)
  get_filename_component(_abs ${file} ABSOLUTE)
  set(_out ${CMAKE_BINARY_DIR}/embedded/${name}.cpp)
  file(WRITE ${_out}.in
"// Generated: embeds ${file}.
#include <cstddef>
#include <string_view>
__asm__(\".section .rodata\\n\"
        \".balign 16\\n\"
        \"qm_embedded_${name}_begin:\\n\"
        \".incbin \\\"${_abs}\\\"\\n\"
        \"qm_embedded_${name}_end:\\n\"
        \".byte 0\\n\"
        \".previous\\n\");
extern \"C\" const char qm_embedded_${name}_begin[];
extern \"C\" const char qm_embedded_${name}_end[];
namespace qm::embedded {
std::string_view ${name}() {
  return std::string_view(qm_embedded_${name}_begin,
                          static_cast<std::size_t>(qm_embedded_${name}_end - qm_embedded_${name}_begin));
}
}  // namespace qm::embedded
")
  configure_file(${_out}.in ${_out} COPYONLY)
  # Source properties are scoped to a directory; src/CMakeLists.txt, which makes
  # the library, reads this to rebuild the object whenever the data file changes.
  set_property(GLOBAL PROPERTY QM_EMBED_DATA_${name} ${_abs})
  set_property(GLOBAL APPEND PROPERTY QM_EMBEDDED_SOURCES ${_out})
endfunction()

# The settings every test program compiles with.
function(qm_test_settings name)
  target_link_libraries(${name} PRIVATE qm_core GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_CROSSPROBE="$<TARGET_FILE:crossprobe>"
    QM_GO_HELPER="${QM_GO_HELPER}")
  add_dependencies(${name} crossprobe)
  # GoogleTest and the standard headers the tests use are compiled once for
  # every test program (they compile with the same flags): each test object
  # spent three of its seconds reading them.
  get_property(_first GLOBAL PROPERTY QM_TEST_PCH_OWNER)
  if(NOT _first)
    set_property(GLOBAL PROPERTY QM_TEST_PCH_OWNER ${name})
    target_precompile_headers(${name} PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <set> <filesystem> <fstream> <sstream>
      <functional> <algorithm> <cmath> <optional>)
  else()
    target_precompile_headers(${name} REUSE_FROM ${_first})
  endif()
endfunction()

# The ctest entries of one test program: one entry per program. A sanitizer
# build spends most of a second starting a process, so running each case in a
# process of its own would double the time of the suite. A failing case is
# named in the program's output ("[  FAILED  ] Suite.Case").
#
# A long program named in QM_TEST_SHARDS_<name> is split into that many
# entries by GoogleTest's own sharding (each entry runs every Nth case), so
# that ctest spreads it over the cores; QM_TEST_COST_<name> starts the long
# entries first.
function(qm_test_entries name)
  set(_shards 1)
  if(DEFINED QM_TEST_SHARDS_${name})
    set(_shards ${QM_TEST_SHARDS_${name}})
  endif()
  set(_cost 0)
  if(DEFINED QM_TEST_COST_${name})
    set(_cost ${QM_TEST_COST_${name}})
  endif()
  if(_shards GREATER 1)
    math(EXPR _last "${_shards} - 1")
    foreach(_i RANGE ${_last})
      add_test(NAME ${name}_shard${_i} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name}_shard${_i} PROPERTIES TIMEOUT 3600 COST ${_cost}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 3600 COST ${_cost})
  endif()
endfunction()

# qm_test(<name> <source>): a test file that is a program of its own (the
# long ones, which compile and run translated programs, sharded or started
# first).
function(qm_test name)
  add_executable(${name} ${ARGN})
  qm_test_settings(${name})
  qm_test_entries(${name})
endfunction()

# qm_test_group(<name> <sources...>): the short test files of one folder in
# one program. Each file alone spends seconds reading GoogleTest, the standard
# library and the model headers before its own few hundred lines; the files
# are compiled a batch to an object, so those headers are read once a batch.
# The files of a batch share one translation unit: a file whose file-local
# helpers share a name with another file's of its folder keeps them in a
# namespace named after the file, inside its anonymous one.
function(qm_test_group name)
  add_executable(${name} ${ARGN})
  qm_test_settings(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
  qm_test_entries(${name})
endfunction()

# qm_bench(<name> <sources...>): one Google Benchmark program.
function(qm_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qm_core benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QM_GO_HELPER="${QM_GO_HELPER}")
  if(TARGET quillmorph_go_helper)
    add_dependencies(${name} quillmorph_go_helper)
  endif()
endfunction()
