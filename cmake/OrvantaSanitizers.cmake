# Sanitizers apply to everything built in this tree, so that the library and
# the tests that link it agree on instrumentation.
if(ORVANTA_SANITIZE AND ORVANTA_TSAN)
  message(FATAL_ERROR "ORVANTA_SANITIZE and ORVANTA_TSAN cannot be combined")
endif()
if(ORVANTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVANTA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ORVANTA_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with CXX=clang++")
  endif()
endif()

# The fuzzers' coverage feedback is needed only in what they link (the
# library, the IMAP kit and the targets themselves). Its comparison hooks
# slow every instrumented function, so the application and the tests are
# built without it. Called at the top of those folders' lists.
macro(orvanta_fuzz_coverage)
  if(ORVANTA_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endmacro()
