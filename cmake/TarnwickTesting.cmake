# Adds base/<dir> for every listed dir that has a CMakeLists.txt, so folders join the
# build as they are written.
function(tarnwick_add_subdirs base)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${base}/${dir}/CMakeLists.txt)
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${base}/${dir})
      add_subdirectory(${base}/${dir} ${CMAKE_CURRENT_BINARY_DIR}/${rel})
    endif()
  endforeach()
endfunction()

# The sources that only tests, fuzz targets and benchmarks build ("tests/host/TestMedia.h",
# "fuzz/FilterHarness.h"). What they test they link, as any dependent does.
tarnwick_include_root(tarnwick_test_root testing tests fuzz)
add_library(tarnwick_test_tree INTERFACE)
target_include_directories(tarnwick_test_tree INTERFACE ${tarnwick_test_root})

# tarnwick_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest program; its cases are listed by ctest when the tests run. A program that
# runs under an emulator (Wine, for the Windows build) is one test that runs all its cases,
# so that each program starts once.
function(tarnwick_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tarnwick_test_tree GTest::gmock GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TARNWICK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "TARNWICK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
