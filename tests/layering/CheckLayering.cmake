# Compiles each case of PROBES/cases.txt ("library|header|reached or refused") as a source of
# one line, #include "header", with the library's response file PROBES/<library>.rsp.
#   cmake -DCOMPILER=<c++> -DFLAGS=<flags> -DPROBES=<folder> -P CheckLayering.cmake
separate_arguments(flags NATIVE_COMMAND "${FLAGS}")
file(STRINGS ${PROBES}/cases.txt cases)
set(failures 0)
set(number 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 library)
  list(GET fields 1 header)
  list(GET fields 2 expected)
  math(EXPR number "${number} + 1")
  set(source ${PROBES}/probe-${number}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  execute_process(
    COMMAND ${COMPILER} ${flags} -std=c++20 -fsyntax-only @${PROBES}/${library}.rsp ${source}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  # Refused means not found, and the header itself: one that is found but fails further in
  # proves nothing about the layering.
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${header}")
  if(output MATCHES "fatal error: '?${pattern}'?:? (No such file or directory|file not found)")
    set(actual refused)
  elseif(status EQUAL 0)
    set(actual reached)
  else()
    set(actual "not compiled")
  endif()
  if(actual STREQUAL expected)
    message(STATUS "ok: ${library} ${actual} ${header}")
  else()
    math(EXPR failures "${failures} + 1")
    message(STATUS "FAILED: ${library} should have ${expected} ${header}; it was ${actual}:\n${output}")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${number} layering cases failed")
endif()
