# What `cmake --install` ships, and the package through which other projects use it:
# find_package(Tarnwick) gives
#   Tarnwick::engine   the analysis engine, a static library whose parts (the kernels, the
#                      motion estimator, the face detector, the processor identification)
#                      come with it as link-only dependencies; its header is
#                      engine/AnalysisEngine.h, with the result model and the parameter
#                      block in tarnwick/
#   Tarnwick::module   the in-process server (libTarnwick.so, Tarnwick.dll): hosts load it
#                      and create the filter by its class
#   Tarnwick::headers  the headers hosts include (tarnwick/), and Tarnwick::platform the
#                      operating-system interfaces the control interface is declared with
# Installed in two components: runtime, lumetra in bin/ and the module with the platform's
# library in lib/ (on Windows the module in bin/); development, the static libraries in
# lib/, the headers in include/ and the package in lib/cmake/Tarnwick/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_targets tarnwick_headers tarnwick_platform tarnwick_cpu tarnwick_motion tarnwick_pixel
    tarnwick_faces tarnwick_engine Tarnwick)
foreach(target IN LISTS package_targets)
  string(REGEX REPLACE "^tarnwick_" "" name ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
endforeach()
set_target_properties(Tarnwick PROPERTIES EXPORT_NAME module)

# Installed programs find the platform's library beside the module, or in lib/ beside bin/.
set_target_properties(Tarnwick PROPERTIES INSTALL_RPATH "$ORIGIN")
if(TARGET lumetra)
  set_target_properties(lumetra PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS lumetra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

install(TARGETS ${package_targets} EXPORT TarnwickTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The engine's header and what it and the hosts' headers include; on Windows the
# platform's headers that map to the system's take the place of the stand-in's.
install(DIRECTORY include/tarnwick DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(FILES engine/AnalysisEngine.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/engine
  COMPONENT development)
set(stand_in_only PATTERN windows EXCLUDE)
if(WIN32)
  file(GLOB mapped RELATIVE ${PROJECT_SOURCE_DIR}/platform/windows/platform
       ${PROJECT_SOURCE_DIR}/platform/windows/platform/*.h)
  foreach(header IN LISTS mapped)
    list(APPEND stand_in_only PATTERN ${header} EXCLUDE)
  endforeach()
  install(DIRECTORY platform/windows/platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/platform
    COMPONENT development)
endif()
install(DIRECTORY platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/platform COMPONENT development
  FILES_MATCHING PATTERN "*.h" ${stand_in_only})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnwick)
install(EXPORT TarnwickTargets NAMESPACE Tarnwick:: DESTINATION ${package_dir} COMPONENT development)
configure_package_config_file(cmake/TarnwickConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarnwickConfig.cmake INSTALL_DESTINATION ${package_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarnwickConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarnwickConfig.cmake ${PROJECT_BINARY_DIR}/TarnwickConfigVersion.cmake
  cmake/OpenCVModules.cmake DESTINATION ${package_dir} COMPONENT development)
