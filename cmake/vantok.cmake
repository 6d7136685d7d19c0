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
  # render/tests: test support shared by every library (the tmux server).
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/render/tests)
  target_link_libraries(${target} PRIVATE vantok::${library} ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  # Parameterised cases are named by their name generator, never by their bytes.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 180 ${properties})
endfunction()
