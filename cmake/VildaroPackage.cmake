# The Windows package, two ways of installing the same files: a ZIP for portable use
# (`cpack -G ZIP` in the Windows build dir: the user unzips it into a folder of their own, runs
# "VildaroDb.exe create ." there, then Setup.exe) and a per-user installer made with NSIS
# (packaging/windows/Vildaro.nsi), built with the programs when makensis is there.
# scripts/test-windows.sh makes both and checks them. The programs link Qt, OpenSSL and
# SQLCipher statically, VildaroDb.exe libical too (with its time zones in zoneinfo/ beside it):
# their licence texts come from the folders that built them, the
# notices of what Qt carries in and of mingw-w64's run time from scripts/windows-notices.sh, and
# SORGENTI.txt with the sources' archive says which commit and which Debian sources they were
# built from.
#
# With VILDARO_CERTIFICATO naming a PKCS#12 certificate in the environment, the three programs,
# the installer and its uninstaller are signed (scripts/sign-windows.sh); without it nothing is.
set(VILDARO_PACCHETTO_FILE ${CMAKE_BINARY_DIR}/pacchetto)
file(MAKE_DIRECTORY ${VILDARO_PACCHETTO_FILE})

# LEGGIMI.txt as Notepad shows it right: UTF-8 with a byte-order mark, Windows line ends.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/windows/LEGGIMI.txt)
file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/LEGGIMI.txt leggimi)
string(REPLACE "\r\n" "\n" leggimi "${leggimi}")
string(REPLACE "\n" "\r\n" leggimi "${leggimi}")
string(ASCII 239 187 191 bom)
file(WRITE ${VILDARO_PACCHETTO_FILE}/LEGGIMI.txt "${bom}${leggimi}")

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${VILDARO_PACCHETTO_FILE}/LEGGIMI.txt DESTINATION .)

if(VILDARO_WINDOWS_TOOLCHAIN_DIR)
  install(DIRECTORY ${VILDARO_WINDOWS_TOOLCHAIN_DIR}/licenses/ DESTINATION licenze)
  execute_process(
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/windows-notices.sh ${VILDARO_WINDOWS_TOOLCHAIN_DIR}
    OUTPUT_VARIABLE avvisi OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE esito)
  if(NOT esito EQUAL 0)
    message(FATAL_ERROR "scripts/windows-notices.sh failed")
  endif()
  string(REGEX REPLACE ".*\n" "" avvisi "${avvisi}")
  set(VILDARO_AVVISI_DIR ${avvisi} CACHE INTERNAL "The notices of the Windows package")
  install(DIRECTORY ${VILDARO_AVVISI_DIR}/licenze/ DESTINATION licenze)

  add_custom_target(vildaro_sorgenti ALL
    COMMAND ${CMAKE_COMMAND} -DSORGENTE=${PROJECT_SOURCE_DIR} -DUSCITA=${VILDARO_PACCHETTO_FILE}
            -DVERSIONE=${PROJECT_VERSION} -DTOOLCHAIN=${VILDARO_WINDOWS_TOOLCHAIN_DIR}
            -DAVVISI=${VILDARO_AVVISI_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/VildaroSorgenti.cmake
    BYPRODUCTS ${VILDARO_PACCHETTO_FILE}/SORGENTI.txt
    VERBATIM)
  install(FILES ${VILDARO_PACCHETTO_FILE}/SORGENTI.txt DESTINATION .)
  install(DIRECTORY ${VILDARO_PACCHETTO_FILE}/sorgenti/ DESTINATION sorgenti)
endif()
# VildaroDb.exe links libical statically too (MPL 2.0).
if(VILDARO_WINDOWS_LIBICAL_DIR)
  install(DIRECTORY ${VILDARO_WINDOWS_LIBICAL_DIR}/licenses/ DESTINATION licenze)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Vildaro)
set(CPACK_PACKAGE_VENDOR "${VILDARO_EDITORE}")
set(CPACK_PACKAGE_FILE_NAME "Vildaro-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The installer: the files the ZIP holds, installed into a folder of their own, put together by
# makensis (64-bit stub, Italian pages), which signs it and its uninstaller like the programs.
find_program(VILDARO_MAKENSIS makensis)
if(VILDARO_MAKENSIS AND VILDARO_WINDOWS_TOOLCHAIN_DIR)
  set(installatore
    ${CMAKE_BINARY_DIR}/package/Vildaro-${PROJECT_VERSION}-windows-x64-installazione.exe)
  set(contenuto ${CMAKE_BINARY_DIR}/installatore/file)
  add_custom_command(OUTPUT ${installatore}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${contenuto}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${contenuto}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND ${VILDARO_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSIONE=${PROJECT_VERSION}
            -DFILE=${contenuto} -DUSCITA=${installatore}
            -DFIRMA=${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh
            ${PROJECT_SOURCE_DIR}/packaging/windows/Vildaro.nsi
    DEPENDS Vildaro VildaroDb Setup vildaro_sorgenti ${VILDARO_ICONA_WINDOWS}
            ${PROJECT_SOURCE_DIR}/packaging/windows/Vildaro.nsi
            ${VILDARO_PACCHETTO_FILE}/LEGGIMI.txt ${VILDARO_PACCHETTO_FILE}/SORGENTI.txt
    VERBATIM)
  add_custom_target(vildaro_installatore ALL DEPENDS ${installatore})
  set(VILDARO_INSTALLATORE ${installatore} CACHE INTERNAL "The Windows installer")
endif()
