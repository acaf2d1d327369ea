# The layers as libraries.  A layer is an object library of one folder's
# sources; its links name the layers below it (and the outside libraries
# it calls), so a target that links a layer gets the include paths and
# outside libraries of everything under it.  Object libraries hand their
# objects only to a target that links them directly: a deliverable names
# every layer it is built from, and a missing one fails to link.

# zav_layer(name [FOLDER dir] [EXCLUDE files...] [SOURCES files...]
#           [LINKS targets...] [PRIVATE_COPY])
# FOLDER adds dir/*.cpp but the EXCLUDE files.  PRIVATE_COPY also makes
# name_private: a static library of the same sources compiled with
# ZAV_PRIVATE_COPY (every symbol hidden), linking the private copies of
# the layers it names, for Patchwell and the watcher, which carry their own
# copy of what they use (a static library: only the objects they need).
function(zav_layer name)
  cmake_parse_arguments(L "PRIVATE_COPY" "FOLDER" "EXCLUDE;SOURCES;LINKS" ${ARGN})
  set(sources)
  if(L_FOLDER)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${L_FOLDER}/*.cpp)
    if(L_EXCLUDE)
      list(REMOVE_ITEM sources ${L_EXCLUDE})
    endif()
  endif()
  list(APPEND sources ${L_SOURCES})
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  if(L_PRIVATE_COPY)
    set(links)
    foreach(link ${L_LINKS})
      if(TARGET ${link}_private)
        list(APPEND links ${link}_private)
      else()
        list(APPEND links ${link})
      endif()
    endforeach()
    add_library(${name}_private STATIC EXCLUDE_FROM_ALL ${sources})
    target_include_directories(${name}_private PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${name}_private PRIVATE ZAV_PRIVATE_COPY)
    target_link_libraries(${name}_private PUBLIC ${links})
  endif()
endfunction()

# zav_layer_objects(name layers...): an interface library that gives a
# target the objects of the layers named (and their links), for the tests,
# the fuzz targets and the benchmarks, which link one such set beside their
# own objects.  Objects come once however many sets a target links.
function(zav_layer_objects name)
  add_library(${name} INTERFACE)
  foreach(layer ${ARGN})
    target_link_libraries(${name} INTERFACE ${layer} $<TARGET_OBJECTS:${layer}>)
  endforeach()
endfunction()
