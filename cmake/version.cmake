# The version record built into every binary: platform/version_data.cpp.in
# filled from the project's version.  ZAV_VERSION_DATA names the generated
# source; a target adds it with zav_version_data(target).
set(ZAV_COMPANY_NAME "Orvanta")
set(ZAV_PRODUCT_NAME "Orvanta ZAV")
# File versions have four numbers, as the upgrade server's items do.
if(PROJECT_VERSION_TWEAK STREQUAL "")
  set(ZAV_FILE_VERSION "${PROJECT_VERSION}.0")
else()
  set(ZAV_FILE_VERSION "${PROJECT_VERSION}")
endif()
set(ZAV_PRODUCT_VERSION "${PROJECT_VERSION}")
set(ZAV_LEGAL_COPYRIGHT "Copyright (C) Orvanta")
set(ZAV_VERSION_DATA ${CMAKE_BINARY_DIR}/generated/version_data.cpp)
configure_file(${CMAKE_SOURCE_DIR}/platform/version_data.cpp.in ${ZAV_VERSION_DATA} @ONLY)

function(zav_version_data target)
  target_sources(${target} PRIVATE ${ZAV_VERSION_DATA})
endfunction()
