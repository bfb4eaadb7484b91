# Sources include each other's headers by folder ("motion/MotionEstimator.h"), yet a target
# may reach only the folders of what it links. Each folder is offered through an include
# root of its own in the build tree, a folder that holds nothing but a link to it, so that
# the source root itself is on no include path: a header of a library that is not linked,
# or that a dependency links privately, is not found and does not compile.

# tarnwick_include_root(<variable> <name> <folder>...)
# Makes the root <name> in which each of the folders (relative to the source root) can be
# reached under its own path, and sets <variable> to the root.
function(tarnwick_include_root variable name)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

# tarnwick_library_folder(<target> <folder>)
# The folder of a library's sources is its interface: the library and whatever links it
# include its headers; nothing else can.
function(tarnwick_library_folder target folder)
  string(REPLACE "/" "_" name ${folder})
  tarnwick_include_root(root ${name} ${folder})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()
