# OpenCV's libraries as the imported targets opencv_<module>, for the modules listed in
# TARNWICK_OPENCV_MODULES. OpenCV's own package configuration is used when it is installed
# (it comes with the whole library); otherwise the targets are made from the modules'
# development files alone, which is all that Debian's per-module packages install.
set(TARNWICK_OPENCV_MODULES core imgproc objdetect imgcodecs)

# Debian ships no OpenCV for mingw-w64: the Windows build uses the static libraries that
# scripts/build-opencv-windows cross-builds from Debian's sources, once, into the build
# tree. They hold the modules the filter links; imgcodecs, which only tests use to read
# photographs, is not among them.
if(WIN32)
  set(TARNWICK_WINDOWS_DEPS ${PROJECT_SOURCE_DIR}/build/windows-deps CACHE PATH
      "Folder of the OpenCV and zlib cross-built for Windows")
  if(NOT EXISTS ${TARNWICK_WINDOWS_DEPS}/opencv/.complete)
    message(STATUS "Cross-building OpenCV for Windows into ${TARNWICK_WINDOWS_DEPS} (once)")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-opencv-windows ${TARNWICK_WINDOWS_DEPS}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "scripts/build-opencv-windows failed; its logs are in ${TARNWICK_WINDOWS_DEPS}/build")
    endif()
  endif()
  find_package(OpenCV REQUIRED CONFIG COMPONENTS core imgproc objdetect
               PATHS ${TARNWICK_WINDOWS_DEPS}/opencv NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  return()
endif()
# What each module calls of the others, for linkers that want them named.
set(TARNWICK_OPENCV_USES_imgproc core)
set(TARNWICK_OPENCV_USES_objdetect core imgproc)
set(TARNWICK_OPENCV_USES_imgcodecs core imgproc)

find_package(OpenCV QUIET CONFIG COMPONENTS ${TARNWICK_OPENCV_MODULES})
if(NOT OpenCV_FOUND)
  find_path(TARNWICK_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
  foreach(module IN LISTS TARNWICK_OPENCV_MODULES)
    if(NOT TARGET opencv_${module})
      find_library(TARNWICK_OPENCV_${module} opencv_${module} REQUIRED)
      add_library(opencv_${module} UNKNOWN IMPORTED)
      set_target_properties(opencv_${module} PROPERTIES
        IMPORTED_LOCATION ${TARNWICK_OPENCV_${module}}
        INTERFACE_INCLUDE_DIRECTORIES ${TARNWICK_OPENCV_INCLUDE_DIR})
      list(TRANSFORM TARNWICK_OPENCV_USES_${module} PREPEND opencv_ OUTPUT_VARIABLE uses)
      target_link_libraries(opencv_${module} INTERFACE ${uses})
    endif()
  endforeach()
endif()
