# Compile settings shared by every target of ours: strict warnings, and the sanitizer or fuzzer
# instrumentation when those options are on. Third-party code never sees these flags.

set(QUARVELIN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Werror)

# In a unity build every source file is included into a batch file, so GCC takes it for a header
# and warns of each test fixture in an anonymous namespace (-Wsubobject-linkage, meant for types
# that headers share between files). The builds without unity batches keep the warning.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QUARVELIN_WARNINGS -Wno-subobject-linkage)
endif()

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

# Link with mold when it is installed and the compiler can drive it: it links the test executables
# several times faster than the default linker. Without it the default linker is used.
option(QUARVELIN_MOLD "Link with mold when it is installed" ON)
if(QUARVELIN_MOLD)
  find_program(QUARVELIN_MOLD_PROGRAM NAMES mold ld.mold)
  if(QUARVELIN_MOLD_PROGRAM)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=mold QUARVELIN_LINKER_MOLD_WORKS)
    if(QUARVELIN_LINKER_MOLD_WORKS)
      add_link_options(-fuse-ld=mold)
    endif()
  endif()
endif()

# Precompiled headers: the standard, Qt and GoogleTest headers most files include are parsed once
# per build tree instead of once per file. Each target of ours takes them from one of two host
# targets (cmake/pch/Library.h for the program's code, cmake/pch/Tests.h for the tests), which
# share our compile options; GCC refuses a precompiled header whose flags disagree (-Winvalid-pch,
# an error here). The header's own dependencies are tracked like any source's, so changing a Qt
# header, or one of the two lists, rebuilds it.
# Off unless asked for (scripts/test turns it on with the unity batches): GCC 12 sees false
# out-of-bounds copies in some files compiled alone after the precompiled header (-Warray-bounds in
# tests/support/Lab.cpp), so a developer's build keeps the plain headers.
option(QUARVELIN_PCH "Precompile the common standard, Qt and GoogleTest headers" OFF)

# Unity builds (CMAKE_UNITY_BUILD, off unless asked for; scripts/test turns it on) compile the files
# of a target in batches. A file that cannot share a batch is marked SKIP_UNITY_BUILD_INCLUSION in
# its folder's CMakeLists.txt, with the reason.
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8 CACHE STRING "Files per unity batch: small enough to keep errors readable")

# quarvelin_pch_host(<host> <header> <library>...): the target that compiles <header> for the
# targets whose code links <library>... (quarvelin_use_pch).
function(quarvelin_pch_host host header)
  if(NOT QUARVELIN_PCH)
    return()
  endif()
  add_library(${host} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/Host.cpp)
  set_target_properties(${host} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  quarvelin_target_defaults(${host})
  target_link_libraries(${host} PRIVATE ${ARGN})
  target_precompile_headers(${host} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
endfunction()

# quarvelin_use_pch(<target> <host>): <target> includes the header <host> precompiled.
function(quarvelin_use_pch target host)
  if(QUARVELIN_PCH)
    target_precompile_headers(${target} REUSE_FROM ${host})
  endif()
endfunction()

function(quarvelin_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUARVELIN_WARNINGS} ${QUARVELIN_INSTRUMENT_FLAGS})
  target_link_options(${target} PRIVATE ${QUARVELIN_INSTRUMENT_FLAGS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    quarvelin_stamp_build_time(${target})
  endif()
endfunction()

# ELF files carry no link time stamp, so each executable of ours gets one of its own
# (BuildInfo::BuildEpochSeconds): just before the link, cmake/StampBuildTime.cmake compiles the
# time into an object that the link takes with the target's own. The step is part of the link, which
# runs only when one of its inputs changed: an unchanged tree keeps its time and builds nothing, and
# every relink after an edit gets the new time. The object is no input the build tool tracks, so
# it never asks for a link by itself.
function(quarvelin_stamp_build_time target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/build-time/${target})
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/StampBuildTime.cmake
    VERBATIM)
  target_link_options(${target} PRIVATE ${stamp}.o)
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${stamp}.cpp ${stamp}.o)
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
  # The tests' folders (tests/CMakeLists.txt) set QUARVELIN_PCH_HOST to the tests' host.
  if(NOT QUARVELIN_PCH_HOST)
    set(QUARVELIN_PCH_HOST quarvelin_pch_library)
  endif()
  quarvelin_use_pch(${target} ${QUARVELIN_PCH_HOST})
endfunction()
