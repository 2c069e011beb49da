# tansel_warnings(<target>): the project's warning set on one target.
function(tansel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Wnon-virtual-dtor)
  if(TANSEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tansel_library(<name> SOURCES ... [DEPS ...]): a feature library tansel_<name>.
function(tansel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(tansel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(tansel_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(tansel_${name} PUBLIC ${ARG_DEPS})
  tansel_warnings(tansel_${name})
endfunction()

# tansel_test(<name> SOURCES ... [DEPS ...]): a GoogleTest executable whose cases
# each become one CTest test.
function(tansel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TANSEL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  tansel_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
