# vildaro_add_library(NAME <vildaro_x> [SOURCES <files...>] [LIBS <targets...>])
#
# One static library per folder of src/, declared in that folder's CMakeLists.txt. Headers are
# included by their path under src/ ("store/database.h"). LIBS are the targets the folder uses,
# all of them below it: a folder never links one above it.
function(vildaro_add_library)
  cmake_parse_arguments(L "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${L_NAME} PUBLIC ${L_LIBS})
endfunction()
