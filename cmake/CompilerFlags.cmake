# Warnings and sanitizers shared by every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(TARNWICK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot share a process with AddressSanitizer.
if(TARNWICK_TSAN)
  if(TARNWICK_SANITIZE OR TARNWICK_FUZZ)
    message(FATAL_ERROR "TARNWICK_TSAN cannot be combined with TARNWICK_SANITIZE or TARNWICK_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Fuzz builds (clang only): every library is instrumented for coverage, but for what
# fuzz/CoverageIgnore.txt leaves out, and for both sanitizers; only the fuzz programs link
# libFuzzer's driver.
if(TARNWICK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer
                      -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/CoverageIgnore.txt)
  add_link_options(-fsanitize=address,undefined)
endif()
