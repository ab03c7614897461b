# libquon.so: every non-generic function and all process-wide state.
# Sources are found by directory, so adding a module needs no edit here.
file(GLOB_RECURSE QUON_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/quon/*.cpp ${CMAKE_SOURCE_DIR}/quon/*.S)
file(GLOB_RECURSE QUON_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/quon/*.hpp)

add_library(quon SHARED ${QUON_SOURCES})
target_include_directories(quon PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_features(quon PUBLIC cxx_std_20)
target_compile_definitions(quon PRIVATE QUON_BUILDING_LIBRARY)
# The library itself uses no C++ runtime: no exceptions, no RTTI, no libstdc++.
# Its frames still carry unwind tables, since panics unwind through them.
# Initial-exec TLS: the library is linked at start-up, never opened later.
target_compile_options(quon PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fasynchronous-unwind-tables
  -fvisibility=hidden -fvisibility-inlines-hidden -ftls-model=initial-exec -fno-plt>)
# A dropped Result is an error in every program that uses the library.
target_compile_options(quon PUBLIC $<$<COMPILE_LANGUAGE:CXX>:-Werror=unused-result>)
set_target_properties(quon PROPERTIES LINKER_LANGUAGE C OUTPUT_NAME quon)
set(QUON_VERSION_SCRIPT ${CMAKE_SOURCE_DIR}/quon/libquon.map)
set_property(TARGET quon APPEND PROPERTY LINK_DEPENDS ${QUON_VERSION_SCRIPT})
target_link_options(quon PRIVATE -Wl,--version-script=${QUON_VERSION_SCRIPT} -Wl,-z,now)
if(NOT QUON_SANITIZE)
  target_link_options(quon PRIVATE -nodefaultlibs -Wl,--no-undefined)
  target_link_libraries(quon PRIVATE c gcc_s gcc)
endif()

# Layering: core includes neither alloc, std nor std_detect; alloc does not
# include std; std_detect includes neither alloc nor std.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layers.stamp
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.stamp
  DEPENDS ${QUON_SOURCES} ${QUON_HEADERS} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking that each layer includes only the layers below it")
add_custom_target(quon_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.stamp)
add_dependencies(quon quon_layers)
