# The resources a Windows user expects of a program: its icon (named IDI_ICON1, the name Qt loads
# for its windows' class icon, so a window without an icon of its own shows it too) and the
# version information that Explorer's properties and the installer's uninstall entry show, and
# the signature when a certificate is given (scripts/sign-windows.sh).
#
#   vildaro_windows_resources(TARGET DESCRIPTION)
#
# The icon is drawn once from src/app/Vildaro.svg (cmake/svg_to_ico.py); the texts stay ASCII so
# that windres reads them the same whatever its code page.
set(VILDARO_ICONA_WINDOWS ${CMAKE_BINARY_DIR}/Vildaro.ico)
find_program(VILDARO_PYTHON python3 REQUIRED)
add_custom_command(OUTPUT ${VILDARO_ICONA_WINDOWS}
  COMMAND ${VILDARO_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/svg_to_ico.py
          ${PROJECT_SOURCE_DIR}/src/app/Vildaro.svg ${VILDARO_ICONA_WINDOWS}
  DEPENDS ${PROJECT_SOURCE_DIR}/src/app/Vildaro.svg ${PROJECT_SOURCE_DIR}/cmake/svg_to_ico.py
  VERBATIM)
add_custom_target(vildaro_icona_windows DEPENDS ${VILDARO_ICONA_WINDOWS})

function(vildaro_windows_resources target description)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_risorse.rc)
  set(v ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  # 0x0410 is Italian, 1200 (0x04B0) UTF-16: the language of every text the program shows.
  file(GENERATE OUTPUT ${rc} CONTENT "#include <windows.h>
LANGUAGE LANG_ITALIAN, SUBLANG_ITALIAN
IDI_ICON1 ICON \"${VILDARO_ICONA_WINDOWS}\"
VS_VERSION_INFO VERSIONINFO
FILEVERSION ${v}
PRODUCTVERSION ${v}
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"041004B0\"
    BEGIN
      VALUE \"CompanyName\", \"${VILDARO_EDITORE}\"
      VALUE \"FileDescription\", \"${description}\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"InternalName\", \"${target}\"
      VALUE \"LegalCopyright\", \"Copyright (c) 2026 ${VILDARO_EDITORE}, licenza MIT\"
      VALUE \"OriginalFilename\", \"${target}.exe\"
      VALUE \"ProductName\", \"Vildaro\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x0410, 1200
  END
END
")
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${VILDARO_ICONA_WINDOWS})
  add_dependencies(${target} vildaro_icona_windows)
  # Signed where it is built, so that the ZIP, the installer and the tests all hold the same
  # program; without a certificate in the environment the script does nothing.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
