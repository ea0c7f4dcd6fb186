# tidax_layer(TARGET [BELOW libraries...] [EXCLUDE files...])
#
# Makes TARGET a static library of the .cpp and .h files of the calling folder (less EXCLUDE),
# linked to the libraries BELOW it. Its headers are seen as "folder/Name.h" (the folder relative
# to src/) by itself and by the layers above it, and by nothing else: each layer reads headers
# from an include tree of its own in the build folder, holding a link to its own folder only,
# and gets those of the layers below through their libraries. An include of a layer above fails
# to compile ("No such file or directory").
function(tidax_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "BELOW;EXCLUDE")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded IN LISTS LAYER_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${LAYER_BELOW})

  file(RELATIVE_PATH folder ${TIDAX_SOURCE_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  set(tree ${CMAKE_BINARY_DIR}/include-layers/${target})
  get_filename_component(parent ${tree}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${tree}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${tree})
endfunction()
