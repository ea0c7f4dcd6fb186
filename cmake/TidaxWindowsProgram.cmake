# What a Windows program carries besides its code: the icon, drawn from the logo at build time,
# and a version record, both in a resource script configured per program.
#
# tidax_windows_program(TARGET DESCRIPTION text [GUI])
#
# GUI makes TARGET a window program (no console opens with it); without it TARGET is a console
# program. The names in the version record are the ones the project gives itself everywhere
# else: the product "Tidax 2013" by "The Tidax 2013 developers".
set(TIDAX_PRODUCT "Tidax 2013")
set(TIDAX_COMPANY "The Tidax 2013 developers")
set(TIDAX_COPYRIGHT "Copyright 2026 The Tidax 2013 developers. GNU GPL version 3 or later.")

find_program(RSVG_CONVERT_PROGRAM rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT_PROGRAM convert REQUIRED)

# The sizes Explorer and the taskbar ask for at 100 to 200 percent scale; 256 is kept as PNG
# inside the icon file, as Windows expects of that size.
set(TIDAX_ICON_SIZES 16 20 24 32 40 48 64 256)
set(TIDAX_ICON_FILE ${CMAKE_BINARY_DIR}/windows/tidax.ico)
set(_logo ${CMAKE_CURRENT_LIST_DIR}/../resources/icons/tidax-logo.svg)
set(TIDAX_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/tidax-program.rc.in)
set(_pictures)
set(_render)
foreach(size IN LISTS TIDAX_ICON_SIZES)
  set(picture ${CMAKE_BINARY_DIR}/windows/icon/logo-${size}.png)
  list(APPEND _pictures ${picture})
  list(APPEND _render COMMAND ${RSVG_CONVERT_PROGRAM} -w ${size} -h ${size} -o ${picture} ${_logo})
endforeach()
add_custom_command(
  OUTPUT ${TIDAX_ICON_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows/icon
  ${_render}
  COMMAND ${IMAGEMAGICK_CONVERT_PROGRAM} ${_pictures} ${TIDAX_ICON_FILE}
  DEPENDS ${_logo}
  COMMENT "Drawing the program icon from the logo" VERBATIM)
add_custom_target(tidax_windows_icon DEPENDS ${TIDAX_ICON_FILE})

function(tidax_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 PROGRAM "GUI" "DESCRIPTION" "")
  set(TIDAX_RC_NAME ${target})
  set(TIDAX_RC_DESCRIPTION ${PROGRAM_DESCRIPTION})
  if(TIDAX_PRERELEASE)
    set(TIDAX_RC_FILE_FLAGS VS_FF_PRERELEASE)
  else()
    set(TIDAX_RC_FILE_FLAGS 0)
  endif()
  set(script ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${TIDAX_RC_TEMPLATE} ${script} @ONLY)
  target_sources(${target} PRIVATE ${script})
  # The resource compiler does not report the icon as an input: a new icon must still rebuild
  # the resource. The property belongs to the folder that made the target.
  set_source_files_properties(${script} TARGET_DIRECTORY ${target} PROPERTIES
                              OBJECT_DEPENDS ${TIDAX_ICON_FILE})
  add_dependencies(${target} tidax_windows_icon)
  if(PROGRAM_GUI)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()
