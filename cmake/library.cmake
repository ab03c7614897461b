# libquon.so: every non-generic function and all process-wide state.
include(GNUInstallDirs)
# Sources are found by directory, so adding a module needs no edit here.
file(GLOB_RECURSE QUON_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/quon/*.cpp ${PROJECT_SOURCE_DIR}/quon/*.S)
file(GLOB_RECURSE QUON_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/quon/*.hpp)

add_library(quon SHARED ${QUON_SOURCES})
add_library(quon::quon ALIAS quon)
target_include_directories(quon PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(quon PUBLIC cxx_std_20)

# The C++ demangler is the one object `cp-demangle.o` out of the toolchain's
# support library: linking the whole archive would hide stray C++ runtime
# imports from the link check.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libsupc++.a
  OUTPUT_VARIABLE QUON_SUPCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
set(QUON_DEMANGLER_DIR ${PROJECT_BINARY_DIR}/demangler)
file(MAKE_DIRECTORY ${QUON_DEMANGLER_DIR})
execute_process(COMMAND ${CMAKE_AR} x ${QUON_SUPCXX} cp-demangle.o
  WORKING_DIRECTORY ${QUON_DEMANGLER_DIR} RESULT_VARIABLE QUON_DEMANGLER_RC)
if(NOT QUON_DEMANGLER_RC EQUAL 0 OR NOT EXISTS ${QUON_DEMANGLER_DIR}/cp-demangle.o)
  message(FATAL_ERROR "cp-demangle.o not found in ${QUON_SUPCXX}")
endif()
target_sources(quon PRIVATE ${QUON_DEMANGLER_DIR}/cp-demangle.o)
# Compressed debug sections are inflated by zlib, linked statically so that
# the library still imports only the C library.
find_library(QUON_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(QUON_ZLIB_INCLUDE zlib.h REQUIRED)
target_include_directories(quon PRIVATE ${QUON_ZLIB_INCLUDE})
target_link_libraries(quon PRIVATE ${QUON_ZLIB_STATIC})
target_compile_definitions(quon PRIVATE QUON_BUILDING_LIBRARY)
# Panic locations name the library's headers as `quon/...` in every program,
# whatever the directory they were compiled from. Only macro expansion is
# remapped: debug information keeps the real paths.
target_compile_options(quon PUBLIC
  $<BUILD_INTERFACE:-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=>
  $<INSTALL_INTERFACE:-fmacro-prefix-map=$<INSTALL_PREFIX>/${CMAKE_INSTALL_INCLUDEDIR}/=>)
# Stack probes: a frame larger than a page touches each page on the way down,
# so an overflow faults in the guard range below the stack instead of
# jumping past it into another mapping. Programs get them too.
target_compile_options(quon PUBLIC $<$<COMPILE_LANGUAGE:C,CXX>:-fstack-clash-protection>)
# The library itself uses no C++ runtime: no exceptions, no RTTI, no libstdc++.
# Its frames still carry unwind tables, since panics unwind through them.
# Initial-exec TLS: the library is linked at start-up, never opened later.
# No speculative devirtualization: the library's only visible sink is the
# Formatter, so every call on a sink would first test for it, several deep.
target_compile_options(quon PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fasynchronous-unwind-tables
  -fvisibility=hidden -fvisibility-inlines-hidden -ftls-model=initial-exec -fno-plt>
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-fno-devirtualize-speculatively>)
# A dropped Result is an error in this project's own programs, and in a
# consumer's when it asks (QUON_STRICT_RESULTS); `[[nodiscard]]` warns always.
if(QUON_STRICT_RESULTS)
  target_compile_options(quon PUBLIC
    $<BUILD_INTERFACE:$<$<COMPILE_LANGUAGE:CXX>:-Werror=unused-result>>)
endif()
# The library's own sources are standard C++20 whatever the parent project sets.
set_target_properties(quon PROPERTIES
  CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
  LINKER_LANGUAGE C OUTPUT_NAME quon
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set(QUON_VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/quon/libquon.map)
set_property(TARGET quon APPEND PROPERTY LINK_DEPENDS ${QUON_VERSION_SCRIPT})
target_link_options(quon PRIVATE -Wl,--version-script=${QUON_VERSION_SCRIPT} -Wl,-z,now)
if(NOT QUON_SANITIZE)
  target_link_options(quon PRIVATE -nodefaultlibs -Wl,--no-undefined)
  target_link_libraries(quon PRIVATE c gcc_s gcc)
endif()

# The std layer's sources share one precompiled header of what most of them
# include (parsing it is about a third of their compile time). The other
# layers must not see it; the fuzz build compiles without it, so that every
# source is still checked to include what it uses.
if(NOT QUON_FUZZ)
  file(GLOB_RECURSE QUON_STD_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/quon/std/*.cpp)
  set(QUON_UNPRECOMPILED_SOURCES ${QUON_SOURCES})
  list(REMOVE_ITEM QUON_UNPRECOMPILED_SOURCES ${QUON_STD_SOURCES})
  set_source_files_properties(${QUON_UNPRECOMPILED_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_precompile_headers(quon PRIVATE
    <errno.h> <fcntl.h> <stdlib.h> <string.h> <sys/stat.h> <unistd.h> <atomic> <utility>
    ${PROJECT_SOURCE_DIR}/quon/prelude.hpp
    ${PROJECT_SOURCE_DIR}/quon/core/panicking/assertion.hpp
    ${PROJECT_SOURCE_DIR}/quon/std/io/error/constants.hpp
    ${PROJECT_SOURCE_DIR}/quon/std/panicking.hpp
    ${PROJECT_SOURCE_DIR}/quon/std/sys/unix/cvt.hpp
    ${PROJECT_SOURCE_DIR}/quon/std/sys_common/rtabort.hpp)
endif()

# Layering: core includes neither alloc, std nor std_detect; alloc does not
# include std; std_detect includes neither alloc nor std.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/layers.stamp
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/layers.stamp
  DEPENDS ${QUON_SOURCES} ${QUON_HEADERS} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking that each layer includes only the layers below it")
add_custom_target(quon_layers ALL DEPENDS ${PROJECT_BINARY_DIR}/layers.stamp)
add_dependencies(quon quon_layers)
