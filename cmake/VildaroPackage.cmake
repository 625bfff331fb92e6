# The Windows package: a ZIP with the three programs, the icon, the licences and LEGGIMI.txt,
# made by `cpack -G ZIP` in the Windows build dir (scripts/test-windows.sh makes and checks it).
# A user unzips it into a folder of their own, runs "VildaroDb.exe create ." there, then
# Setup.exe. The programs link Qt, OpenSSL and SQLCipher statically; their licence texts come
# from the toolchain folder that built them.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/LEGGIMI.txt DESTINATION .)
if(VILDARO_WINDOWS_TOOLCHAIN_DIR)
  install(DIRECTORY ${VILDARO_WINDOWS_TOOLCHAIN_DIR}/licenses/ DESTINATION licenze)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Vildaro)
set(CPACK_PACKAGE_VENDOR "The Vildaro developers")
set(CPACK_PACKAGE_FILE_NAME "Vildaro-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
