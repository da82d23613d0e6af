# Service settings compiled into the program. Values come from the cache (presets,
# -D, or the environment for the secret) and are never printed.
set(VANTEL_API_BASE "" CACHE STRING "Scheme and host of the vendor's web API")
set(VANTEL_COLLECT_ENDPOINT "" CACHE STRING "Scheme and host of the analytics collection service")
set(VANTEL_MEASUREMENT_ID "" CACHE STRING "Analytics measurement id")
set(VANTEL_API_SECRET "" CACHE STRING "Analytics API secret (take it from the environment)")
set(VANTEL_TEAM_ID "" CACHE STRING
    "Apple Team ID the installed application and installer package must be signed by")
# Empty (the release presets): the development location is not tried at all.
set(VANTEL_DEV_RESOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/native" CACHE PATH
    "Directory whose assets/ folder is the development location of the resource files; empty: none")
# Only for the macOS end-to-end run of a development build: where a disk image's
# application is copied instead of /Applications, and an ad-hoc signature
# accepted in place of the team's. A release refuses both.
set(VANTEL_DEV_APPLICATIONS_DIR "" CACHE PATH
    "Development builds only: the folder a disk image's application is copied to (empty: /Applications)")
option(VANTEL_DEV_ACCEPT_AD_HOC "Development builds only: accept an ad-hoc signed application (no team check)" OFF)
# Only for benchmarks and tests over https against a local server: the one CA the
# installer's downloads trust, in place of the system's. A release refuses it.
set(VANTEL_DEV_CA_FILE "" CACHE FILEPATH
    "Development builds only: PEM file of the only CA the installer trusts (empty: the system's)")
mark_as_advanced(VANTEL_API_SECRET)

if(VANTEL_API_SECRET STREQUAL "" AND DEFINED ENV{VANTEL_API_SECRET})
  set(VANTEL_API_SECRET "$ENV{VANTEL_API_SECRET}" CACHE STRING "" FORCE)
endif()

if(NOT VANTEL_TEAM_ID STREQUAL "" AND NOT VANTEL_TEAM_ID MATCHES "^[A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9]$")
  message(FATAL_ERROR "VANTEL_TEAM_ID must be a Team ID: ten upper-case letters and digits")
endif()

if(VANTEL_RELEASE_CHECK)
  foreach(setting VANTEL_API_BASE VANTEL_COLLECT_ENDPOINT VANTEL_MEASUREMENT_ID VANTEL_API_SECRET VANTEL_TEAM_ID)
    if("${${setting}}" STREQUAL "")
      message(FATAL_ERROR "${setting} must be given for a release build"
                          " (VANTEL_API_SECRET through the environment variable of that name)")
    endif()
  endforeach()
  if(NOT VANTEL_DEV_APPLICATIONS_DIR STREQUAL "" OR VANTEL_DEV_ACCEPT_AD_HOC)
    message(FATAL_ERROR "VANTEL_DEV_APPLICATIONS_DIR and VANTEL_DEV_ACCEPT_AD_HOC are for development builds;"
                        " a release build installs into /Applications and checks the team's signature")
  endif()
  if(NOT VANTEL_DEV_CA_FILE STREQUAL "")
    message(FATAL_ERROR "VANTEL_DEV_CA_FILE is for development builds; a release build trusts the system's roots")
  endif()
endif()

# The values go into the header as C++ raw string literals so that no character
# of a setting can end the literal.
function(vantel_raw_literal out value)
  set(${out} "R\"vantel_setting(${value})vantel_setting\"" PARENT_SCOPE)
endfunction()
vantel_raw_literal(VANTEL_API_BASE_LITERAL "${VANTEL_API_BASE}")
vantel_raw_literal(VANTEL_COLLECT_ENDPOINT_LITERAL "${VANTEL_COLLECT_ENDPOINT}")
vantel_raw_literal(VANTEL_MEASUREMENT_ID_LITERAL "${VANTEL_MEASUREMENT_ID}")
vantel_raw_literal(VANTEL_API_SECRET_LITERAL "${VANTEL_API_SECRET}")
vantel_raw_literal(VANTEL_TEAM_ID_LITERAL "${VANTEL_TEAM_ID}")
vantel_raw_literal(VANTEL_DEV_RESOURCE_DIR_LITERAL "${VANTEL_DEV_RESOURCE_DIR}")
vantel_raw_literal(VANTEL_DEV_APPLICATIONS_DIR_LITERAL "${VANTEL_DEV_APPLICATIONS_DIR}")
vantel_raw_literal(VANTEL_DEV_CA_FILE_LITERAL "${VANTEL_DEV_CA_FILE}")
if(VANTEL_DEV_ACCEPT_AD_HOC)
  set(VANTEL_DEV_ACCEPT_AD_HOC_LITERAL true)
else()
  set(VANTEL_DEV_ACCEPT_AD_HOC_LITERAL false)
endif()

set(VANTEL_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/native/src/app/build_settings.hpp.in
               ${VANTEL_GENERATED_DIR}/app/build_settings.hpp @ONLY)
