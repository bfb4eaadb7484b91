# What the Windows build (preset windows, cmake/MingwI686.cmake) needs beyond the sources:
# the resource compiler, Wine to run its programs, and GoogleTest, which Debian ships for
# mingw-w64 only as source.
enable_language(RC)

# The system's headers take the platform stand-in's place (platform/CMakeLists.txt). No min
# and max macros from them: the sources use std::min.
add_compile_definitions(NOMINMAX)

# Every program of the build runs in one Wine prefix of the build tree, made on first use.
set(TARNWICK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${TARNWICK_WINE_PREFIX})

if(TARNWICK_TESTS)
  find_path(TARNWICK_GOOGLETEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its targets come with the names find_package(GTest) gives them (GTest::gtest, ...).
  add_subdirectory(${TARNWICK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
