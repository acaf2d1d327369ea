# The layers as libraries.  A layer is an object library of one folder's
# sources; it links the layers its row of the layer table names
# (ZAV_LAYER_TABLE, tools/layers.tsv) and the outside libraries it calls,
# so a target that links a layer gets the include paths and outside
# libraries of everything under it.  Object libraries hand their
# objects only to a target that links them directly: a deliverable names
# every layer it is built from, and a missing one fails to link.

# With ZAV_LAYER_CHECK a layer is a shared library instead, linked with
# --no-undefined against only its links: a layer that calls what it does
# not link (a layer above it, or one it forgot to name) fails to link.  The
# target zav_layers builds every layer so (and nothing else).

# zav_layer_uses(name outvar): the libraries the row of name in the layer
# table lets it link (a NAME(headers) entry only lets it include); a name
# without a row fails the configure.
if(NOT ZAV_LAYER_TABLE)
  set(ZAV_LAYER_TABLE ${CMAKE_SOURCE_DIR}/tools/layers.tsv)
endif()
function(zav_layer_uses name outvar)
  file(STRINGS ${ZAV_LAYER_TABLE} rows REGEX "^${name}\t")
  if(NOT rows)
    message(FATAL_ERROR "${ZAV_LAYER_TABLE}: ${name} has no row")
  endif()
  string(REGEX REPLACE "^[^\t]*\t[^\t]*\t?" "" uses "${rows}")
  string(REGEX REPLACE "[^ ]*[(]headers[)]" "" uses "${uses}")
  separate_arguments(uses UNIX_COMMAND "${uses}")
  set(${outvar} ${uses} PARENT_SCOPE)
endfunction()

# zav_layer(name [FOLDER dir] [EXCLUDE files...] [SOURCES files...]
#           [LINKS targets...] [PRIVATE_COPY])
# The layers of its row come first among the links; LINKS adds outside
# libraries (a layer named there must be in the row, else the configure
# fails).  FOLDER adds dir/*.cpp but the EXCLUDE files.  PRIVATE_COPY also makes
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
  zav_layer_uses(${name} uses)
  file(STRINGS ${ZAV_LAYER_TABLE} names REGEX "^[^#\t ][^\t]*")
  list(TRANSFORM names REPLACE "\t.*" "")
  foreach(link ${L_LINKS})
    if(link IN_LIST names AND NOT link IN_LIST uses)
      message(FATAL_ERROR "${name} links ${link}, which its row of ${ZAV_LAYER_TABLE} does not name")
    endif()
  endforeach()
  list(REMOVE_ITEM L_LINKS ${uses})
  set(L_LINKS ${uses} ${L_LINKS})
  if(ZAV_LAYER_CHECK)
    add_library(${name} SHARED ${sources})
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    set_property(GLOBAL APPEND PROPERTY ZAV_LAYER_LIBRARIES ${name})
  else()
    add_library(${name} OBJECT ${sources})
  endif()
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

# zav_layer_table(table): the targets the include table (tools/layers.tsv)
# names, each with its sources, written to layers_sources.tsv in the build
# folder for the include check (one line a target: name, source folder,
# sources), and, with ZAV_LAYER_CHECK, the target zav_layers.  It also
# writes layers_links.tsv: each target the rows reach through their links,
# with its type and what it links (its link libraries and the objects of
# other targets it compiles in), for the links check.  Called once every
# target is defined; a row that names no target fails the configure.
function(zav_layer_table table)
  file(STRINGS ${table} rows REGEX "^[^#\t ][^\t]*")
  set(content)
  foreach(row ${rows})
    string(REGEX REPLACE "\t.*" "" target "${row}")
    if(NOT TARGET ${target})
      message(FATAL_ERROR "${table}: ${target} is no target of the build")
    endif()
    # What the build generates (or takes from other targets) is not the tree's.
    set(sources "$<FILTER:$<TARGET_PROPERTY:${target},SOURCES>,EXCLUDE,^${CMAKE_BINARY_DIR}/>")
    string(APPEND content "${target}\t$<TARGET_PROPERTY:${target},SOURCE_DIR>\t${sources}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers_sources.tsv CONTENT "${content}")
  set(pending ${rows})
  list(TRANSFORM pending REPLACE "\t.*" "")
  set(done)
  set(links_content)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST done OR NOT TARGET ${target})
      continue()
    endif()
    list(APPEND done ${target})
    get_target_property(type ${target} TYPE)
    set(items)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES SOURCES)
      get_target_property(values ${target} ${property})
      if(NOT values)
        continue()
      endif()
      foreach(value ${values})
        # $<TARGET_OBJECTS:x>, $<LINK_LIBRARY:feature,x>, or a plain name.
        string(REGEX REPLACE "^\\$<(TARGET_OBJECTS:|LINK_LIBRARY:[^,]*,)([^>]*)>$" "\\2" value "${value}")
        if(TARGET "${value}" AND NOT value STREQUAL target)
          list(APPEND items ${value})
          list(APPEND pending ${value})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES items)
    list(JOIN items " " items)
    string(APPEND links_content "${target}\t${type}\t${items}\n")
  endwhile()
  file(WRITE ${CMAKE_BINARY_DIR}/layers_links.tsv "${links_content}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  if(ZAV_LAYER_CHECK)
    get_property(layers GLOBAL PROPERTY ZAV_LAYER_LIBRARIES)
    add_custom_target(zav_layers)
    add_dependencies(zav_layers ${layers})
  endif()
endfunction()
