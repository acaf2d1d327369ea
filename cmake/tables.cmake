# Tables kept as data files are turned into constant C++ arrays at build time
# by tools/tablegen.py.

# zav_table(OUTVAR "data1.tsv;data2.tsv" "header.h" "element type" symbol
#           [--sorted] [--scalar | --shape LAYOUT])  (see tools/tablegen.py)
function(zav_table outvar data header type symbol)
  list(GET data 0 first)
  get_filename_component(stem ${first} NAME_WE)
  set(out ${CMAKE_BINARY_DIR}/generated/${symbol}_table.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/tablegen.py
            --include ${header} --type ${type} --name ${symbol} ${ARGN} --out ${out} ${data}
    DEPENDS ${data} ${CMAKE_SOURCE_DIR}/tools/tablegen.py
    COMMENT "Generating ${symbol} from ${stem}"
    VERBATIM)
  set(${outvar} ${out} PARENT_SCOPE)
endfunction()

# zav_string_table(OUTVAR "strings.tsv;..." symbol): a module's string table.
function(zav_string_table outvar data symbol)
  zav_table(out "${data}" "platform/resources.h" "const ResourceString" ${symbol} --sorted)
  set(${outvar} ${out} PARENT_SCOPE)
endfunction()

# zav_job_columns(OUTVAR --all-list FILE | --names FILE --rows FILE): code
# from the job list's column table (see tools/columngen.py); OUTVAR gets the
# files written.
function(zav_job_columns outvar)
  set(table ${CMAKE_SOURCE_DIR}/ui/job_list_columns.tsv)
  set(outs ${ARGN})
  list(FILTER outs EXCLUDE REGEX "^--")
  add_custom_command(
    OUTPUT ${outs}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/columngen.py ${ARGN} ${table}
    DEPENDS ${table} ${CMAKE_SOURCE_DIR}/tools/columngen.py
    COMMENT "Generating the job list's columns"
    VERBATIM)
  set(${outvar} ${outs} PARENT_SCOPE)
endfunction()

# zav_rpc_interface(OUTVAR description stem [CLIENT_HEADER header]
#                   [IDENTITY [IDENTITY_EXPORT macro] [IDENTITY_INLINE]]): the
# code of an RPC interface description (see tools/rpcgen.py), written under
# generated/ as <stem>_opnums.h, <stem>_rows.h, <stem>_client_types.h,
# <stem>_client_decls.inc, <stem>_client_defs.cpp, <stem>_slots.h and
# <stem>_args.h (the test server's typed views of each procedure's
# arguments); the rows, slots and views stand in the namespaces
# zav_<name>_rows, zav_<name>_slots and zav_<name>_args (<name> the last
# part of stem).  IDENTITY adds the interface's record and tables:
# <stem>_identity.h declaring them (with the macro) and <stem>_identity.cpp
# defining them, or with IDENTITY_INLINE the header alone defining them
# inline.  OUTVAR gets the files written.
function(zav_rpc_interface outvar description stem)
  cmake_parse_arguments(R "IDENTITY;IDENTITY_INLINE" "CLIENT_HEADER;IDENTITY_EXPORT" "" ${ARGN})
  set(base ${CMAKE_BINARY_DIR}/generated/${stem})
  set(outs ${base}_opnums.h ${base}_rows.h ${base}_client_types.h ${base}_client_decls.inc
           ${base}_client_defs.cpp ${base}_slots.h ${base}_args.h)
  file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${description})
  get_filename_component(symbol ${stem} NAME)
  set(identity)
  if(R_IDENTITY)
    list(APPEND outs ${base}_identity.h)
    set(identity --identity-header ${base}_identity.h --identity-include ${stem}_identity.h
                 --rows-header ${stem}_rows.h)
    if(R_IDENTITY_EXPORT)
      list(APPEND identity --identity-export ${R_IDENTITY_EXPORT})
    endif()
    if(R_IDENTITY_INLINE)
      list(APPEND identity --identity-inline)
    else()
      list(APPEND outs ${base}_identity.cpp)
      list(APPEND identity --identity-source ${base}_identity.cpp)
    endif()
  endif()
  zav_rpc_description_uses(uses ${description})
  add_custom_command(
    OUTPUT ${outs}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/rpcgen.py ${description} --name ${name}
            --opnums ${base}_opnums.h --opnums-header ${stem}_opnums.h --rows ${base}_rows.h --client-types ${base}_client_types.h
            --client-decls ${base}_client_decls.inc --client-defs ${base}_client_defs.cpp
            --client-header "${R_CLIENT_HEADER}" --slots ${base}_slots.h --args ${base}_args.h
            --rows-namespace zav_${symbol}_rows --slots-namespace zav_${symbol}_slots
            --args-namespace zav_${symbol}_args ${identity}
    DEPENDS ${description} ${uses} ${CMAKE_SOURCE_DIR}/tools/rpcgen.py ${CMAKE_SOURCE_DIR}/tools/generated_file.py
    COMMENT "Generating the code of ${name}"
    VERBATIM)
  set(${outvar} ${outs} PARENT_SCOPE)
endfunction()

# zav_rpc_description_uses(OUTVAR description): the files that the
# description's use and methods statements read (CMake runs again when it
# changes).
function(zav_rpc_description_uses outvar description)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${description})
  file(STRINGS ${description} lines REGEX "^(use|methods)\t")
  get_filename_component(dir ${description} DIRECTORY)
  set(uses)
  foreach(line ${lines})
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 1 file)
    list(APPEND uses ${dir}/${file})
  endforeach()
  set(${outvar} ${uses} PARENT_SCOPE)
endfunction()
