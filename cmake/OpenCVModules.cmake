# tarnwick_opencv_modules(<module>...)
# OpenCV's modules as the imported targets opencv_<module>: from OpenCV's own package
# configuration when it is installed (it comes with the whole library), otherwise made from
# the modules' development files alone, which is all that Debian's per-module packages
# install. Used by the build and by the installed package's configuration.
function(tarnwick_opencv_modules)
  find_package(OpenCV QUIET CONFIG COMPONENTS ${ARGN})
  if(OpenCV_FOUND)
    # Where its data files are, the face cascade among them.
    set(OpenCV_INSTALL_PATH ${OpenCV_INSTALL_PATH} PARENT_SCOPE)
    return()
  endif()
  # What each module calls of the others, for linkers that want them named.
  set(uses_imgproc core)
  set(uses_objdetect core imgproc)
  set(uses_imgcodecs core imgproc)
  find_path(TARNWICK_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
  foreach(module IN LISTS ARGN)
    if(NOT TARGET opencv_${module})
      find_library(TARNWICK_OPENCV_${module} opencv_${module} REQUIRED)
      add_library(opencv_${module} UNKNOWN IMPORTED)
      set_target_properties(opencv_${module} PROPERTIES
        IMPORTED_LOCATION ${TARNWICK_OPENCV_${module}}
        INTERFACE_INCLUDE_DIRECTORIES ${TARNWICK_OPENCV_INCLUDE_DIR})
      list(TRANSFORM uses_${module} PREPEND opencv_ OUTPUT_VARIABLE uses)
      target_link_libraries(opencv_${module} INTERFACE ${uses})
    endif()
  endforeach()
endfunction()
