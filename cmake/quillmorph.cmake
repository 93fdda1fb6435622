# Helpers shared by the area libraries, the embedded data and the tests.

# Every area library registers itself here; qm_core links them all as one
# group so that areas may call each other in either direction.
set_property(GLOBAL PROPERTY QM_AREA_LIBRARIES "")

# qm_area(<name>): a static library of every .cpp in the calling directory.
function(qm_area name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC PkgConfig::RE2 PkgConfig::ICU PkgConfig::LIBCRYPTO PkgConfig::ZLIB Threads::Threads)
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

# qm_test(<name> <sources...>): one GoogleTest program linked against every area.
function(qm_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qm_core GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_CROSSPROBE="$<TARGET_FILE:crossprobe>")
  add_dependencies(${name} crossprobe)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# qm_bench(<name> <sources...>): one Google Benchmark program.
function(qm_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qm_core benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()
