# Include roots per layer. Every include names its folder from the project
# root ("engine/Fft.h", "platform/graphics/IRECT.h"), but no target sees the
# project root: each layer's folder is reachable only through a root of its
# own, <build>/include-roots/<target>/<folder>, a link to the source folder.
# A target sees its own root and the roots of what it links, so an include
# against the arrows (the engine including the plug-in, the drawing layer
# including the editor) finds no file and fails to compile.

# spectrine_layer_root(<target> <folder>...): <target> owns <folder>s and
# hands their root to whoever links it.
function(spectrine_layer_root target)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "spectrine_layer_root: no folder ${folder}")
    endif()
    set(link ${root}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
