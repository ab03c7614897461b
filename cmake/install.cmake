# `cmake --install`: the headers, libquon.so with its soname, a CMake package
# (`find_package(quon CONFIG)` gives `quon::quon`) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS quon EXPORT quonTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/quon DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.hpp")

set(QUON_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quon)
install(EXPORT quonTargets NAMESPACE quon:: DESTINATION ${QUON_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quonConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quonConfig.cmake INSTALL_DESTINATION ${QUON_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quonConfig.cmake ${PROJECT_BINARY_DIR}/quonConfigVersion.cmake
  DESTINATION ${QUON_CMAKE_DIR})

# The prefix is written when installing, so the file is right for any
# --prefix: the first pass keeps "@prefix@" for the second.
set(prefix "@prefix@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quon.pc.in ${PROJECT_BINARY_DIR}/quon.pc.in @ONLY)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/quon.pc.in\" \"${PROJECT_BINARY_DIR}/quon.pc\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/quon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
