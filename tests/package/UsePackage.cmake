# One step of the package tests (tests/package/CMakeLists.txt):
#   -DSTEP=install -DBUILD=<build tree> -DPREFIX=<folder>
#       installs the build's runtime and development components into a new folder
#   -DSTEP=project -DPREFIX=<folder> -DSOURCE=<project> -DBINARY=<folder> -DGENERATOR=<name>
#       -DCXX=<compiler> -DLINKER_FLAGS=<flags> -DPROGRAM=<name> -DEXPECTED=<line>
#       configures and builds the project against the installed package alone, runs its
#       program and compares the program's output with the line
#   -DSTEP=command -DPREFIX=<folder> -DBUILT=<lumetra of the build tree> -DWORK=<folder>
#       analyses a clip with the installed lumetra and with the built one
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\nexited with ${status}:\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  foreach(component runtime development)
    run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component ${component})
  endforeach()
elseif(STEP STREQUAL "project")
  file(REMOVE_RECURSE ${BINARY})
  # Only the installed package is to be found, not one of the user's.
  run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
      -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  run(${CMAKE_COMMAND} --build ${BINARY})
  run(${BINARY}/${PROGRAM})
  string(STRIP "${output}" output)
  if(NOT output STREQUAL EXPECTED)
    message(FATAL_ERROR "${PROGRAM} printed\n  ${output}\ninstead of\n  ${EXPECTED}")
  endif()
elseif(STEP STREQUAL "command")
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  set(clip ${WORK}/clip.mp4)
  run(ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=160x120:rate=25
      -frames:v 50 -pix_fmt yuv420p ${clip})
  run(${PREFIX}/bin/lumetra analyze ${clip} --json -)
  set(installed "${output}")
  run(${BUILT} analyze ${clip} --json -)
  if(NOT installed STREQUAL output)
    message(FATAL_ERROR "the installed lumetra wrote\n${installed}\nthe built one\n${output}")
  endif()
else()
  message(FATAL_ERROR "no step ${STEP}")
endif()
