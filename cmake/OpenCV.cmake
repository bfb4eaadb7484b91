# OpenCV's libraries as the imported targets opencv_<module>, for the modules listed in
# TARNWICK_OPENCV_MODULES.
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
include(${CMAKE_CURRENT_LIST_DIR}/OpenCVModules.cmake)
tarnwick_opencv_modules(${TARNWICK_OPENCV_MODULES})
