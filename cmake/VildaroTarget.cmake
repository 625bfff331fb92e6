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

# The compiler's warnings on everything built: src/, tests/, bench/ and fuzz/. Warnings stay
# warnings in an ordinary build; the test command (scripts/test.sh) turns them into errors with
# VILDARO_WERROR=ON.
option(VILDARO_WERROR "Treat compiler warnings as errors" OFF)
add_library(vildaro_warnings INTERFACE)
target_compile_options(vildaro_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion>
  $<$<AND:$<BOOL:${VILDARO_WERROR}>,$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>>:-Werror>)

# Links vildaro_warnings into every compiled target declared in `dir` and the folders below it,
# so that a new folder or program gets the warnings without asking.
function(vildaro_apply_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE vildaro_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vildaro_apply_warnings(${subdir})
  endforeach()
endfunction()
