# Installs the console side: the libraries of KIV_EXPORTED_LIBRARIES, the public
# headers, the linker script, the hand-link header and the CMake package (kiv_add_rom
# and the toolchain file), found by a game with find_package(kiv).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The CMake modules a game's project gets from find_package(kiv), each included by
# the package file; a new helper (kiv_add_...) is one more name here.
set(KIV_PACKAGE_MODULES KivRom.cmake KivAssets.cmake KivTest.cmake)

set(KIV_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/kiv")
set(KIV_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/kiv")

install(TARGETS ${KIV_EXPORTED_LIBRARIES} ${KIV_TEST_LIBRARY} EXPORT kivTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES ${KIV_PUBLIC_HEADERS} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES platform/gba.ld platform/rom_header.S fonts/kiv_font.png DESTINATION "${KIV_INSTALL_DATADIR}")
if(KIV_TEST_LIBRARY)
  install(FILES "${KIV_DOCTEST_DIR}/doctest/doctest.h" DESTINATION "${KIV_INSTALL_DATADIR}/doctest/doctest")
endif()
install(EXPORT kivTargets NAMESPACE kiv:: DESTINATION "${KIV_INSTALL_CMAKEDIR}")

configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/kivConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/kivConfig.cmake"
  INSTALL_DESTINATION "${KIV_INSTALL_CMAKEDIR}"
  PATH_VARS KIV_INSTALL_DATADIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/kivConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
list(TRANSFORM KIV_PACKAGE_MODULES PREPEND "${CMAKE_CURRENT_LIST_DIR}/" OUTPUT_VARIABLE modules)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/kivConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/kivConfigVersion.cmake"
  ${modules}
  "${CMAKE_CURRENT_LIST_DIR}/rom_header.S.in"
  "${CMAKE_CURRENT_LIST_DIR}/check_rom_header.cmake"
  "${CMAKE_CURRENT_LIST_DIR}/gba.toolchain.cmake"
  DESTINATION "${KIV_INSTALL_CMAKEDIR}")
