# What CI pays for is a clean build on two cores, so every target compiles its
# sources in batches (unity builds): headers are parsed and inline code is
# compiled once per batch instead of once per file. (Precompiled headers saved
# nothing more on top of that.) VANTOK_UNITY_BUILD=OFF compiles every file
# alone, which shows a file that misses an include of its own.
option(VANTOK_UNITY_BUILD "Compile each target's sources in batches" ON)
set(VANTOK_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a library in a unity build")
set(VANTOK_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a test binary in a unity build")

# vantok_unity(TARGET BATCH_SIZE): batches TARGET's sources. Every source
# shares its batch: file-local names are unique within a target.
function(vantok_unity target batch)
  if(VANTOK_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# vantok_library(NAME DEPS...): a static library from <folder>/src, headers in
# <folder>/include, tests from <folder>/tests/*_test.cpp.
function(vantok_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(vantok_${name} STATIC ${sources})
  add_library(vantok::${name} ALIAS vantok_${name})
  target_include_directories(vantok_${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(vantok_${name} PUBLIC ${ARGN})
  vantok_unity(vantok_${name} ${VANTOK_UNITY_BATCH_SIZE})
  set_property(GLOBAL APPEND PROPERTY VANTOK_LIBRARIES vantok::${name})
endfunction()

# vantok_tests(NAME DEPS...): one test binary for a library, every TEST a ctest case.
function(vantok_tests name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  # *_serial_test.cpp: tests that start real programs (terminal emulators on
  # a virtual display) and must not compete with the rest for the machine.
  set(serial ${tests})
  list(FILTER tests EXCLUDE REGEX "_serial_test\\.cpp$")
  list(FILTER serial INCLUDE REGEX "_serial_test\\.cpp$")
  if(tests)
    vantok_test_binary(${name} ${name}_tests "${tests}" "" ${ARGN})
  endif()
  if(serial)
    vantok_test_binary(${name} ${name}_serial_tests "${serial}" "RUN_SERIAL;TRUE" ${ARGN})
  endif()
endfunction()

function(vantok_test_binary library target sources properties)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE vantok::${library} ${ARGN} vantok::test_support GTest::gtest GTest::gtest_main
    GTest::gmock)
  vantok_test_setup(${target})
  # Parameterised cases are named by their name generator, never by their bytes.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED test_processes ${properties})
endfunction()

# vantok_test_setup(TARGET): what every gtest binary shares.
function(vantok_test_setup target)
  vantok_unity(${target} ${VANTOK_TEST_UNITY_BATCH_SIZE})
endfunction()

# vantok_readme_example(TARGET README SUITE EXPECTED): the README's example
# (its first ```cpp block, which defines `std::string readme_example()`) is
# compiled into the test binary TARGET and run as SUITE.ReadmeExample, which
# expects EXPECTED back: the README cannot drift from the code it shows.
function(vantok_readme_example target readme suite expected)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
  file(READ ${readme} text)
  string(FIND "${text}" "```cpp\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${readme}: no ```cpp example")
  endif()
  math(EXPR start "${start} + 7")
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "```" end)
  string(SUBSTRING "${rest}" 0 ${end} example)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${suite}_readme_example.cpp)
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${readme})
  set(content "// Made by vantok_readme_example from ${shown}: edit the README.\n${example}
#include <gtest/gtest.h>

TEST(${suite}, ReadmeExample) { EXPECT_EQ(readme_example(), \"${expected}\"); }
")
  # Written only when it changed, so a configure rebuilds nothing.
  if(EXISTS ${source})
    file(READ ${source} old)
  endif()
  if(NOT "${old}" STREQUAL "${content}")
    file(WRITE ${source} "${content}")
  endif()
  target_sources(${target} PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
