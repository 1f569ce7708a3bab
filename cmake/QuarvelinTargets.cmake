# Compile settings shared by every target of ours: strict warnings, and the sanitizer or fuzzer
# instrumentation when those options are on. Third-party code never sees these flags.

set(QUARVELIN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Werror)

set(QUARVELIN_INSTRUMENT_FLAGS "")
if(QUARVELIN_SANITIZE)
  list(APPEND QUARVELIN_INSTRUMENT_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer)
endif()
if(QUARVELIN_TSAN)
  # ThreadSanitizer cannot share a process with AddressSanitizer, so it gets a build tree of its own.
  if(QUARVELIN_SANITIZE OR QUARVELIN_FUZZ)
    message(FATAL_ERROR "QUARVELIN_TSAN excludes QUARVELIN_SANITIZE and QUARVELIN_FUZZ: configure a separate build tree")
  endif()
  list(APPEND QUARVELIN_INSTRUMENT_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  # GCC's flow analysis loses track of instrumented code and warns of uninitialized values in the
  # standard library's shared_ptr inside std::variant; the plain and ASan builds keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QUARVELIN_WARNINGS -Wno-maybe-uninitialized)
  endif()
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

# The static library of the folder whose CMakeLists.txt calls this, from every .cpp and .h in that
# folder (not its subfolders), found again whenever a source file comes or goes:
#   quarvelin_folder_library(<target> [EXCLUDE <file>...] [PUBLIC <library>...] [PRIVATE <library>...])
# EXCLUDE leaves out files of the folder that belong to another target (an executable's main.cpp).
# Headers are included by their path from the project root ("core/IP_Range.h").
function(quarvelin_folder_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quarvelin_folder_library(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(file IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  add_library(${target} STATIC ${sources})
  quarvelin_target_defaults(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()
