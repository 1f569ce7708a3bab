# Compile settings shared by every target of ours: strict warnings, and the sanitizer or fuzzer
# instrumentation when those options are on. Third-party code never sees these flags.

set(QUARVELIN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Werror)

set(QUARVELIN_INSTRUMENT_FLAGS "")
if(QUARVELIN_SANITIZE)
  list(APPEND QUARVELIN_INSTRUMENT_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer)
endif()
if(QUARVELIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUARVELIN_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  list(APPEND QUARVELIN_INSTRUMENT_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
endif()

function(quarvelin_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUARVELIN_WARNINGS} ${QUARVELIN_INSTRUMENT_FLAGS})
  target_link_options(${target} PRIVATE ${QUARVELIN_INSTRUMENT_FLAGS})
endfunction()

# One static library per source folder, from every .cpp in it.
function(quarvelin_folder_library target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  add_library(${target} STATIC ${sources})
  quarvelin_target_defaults(${target})
endfunction()
