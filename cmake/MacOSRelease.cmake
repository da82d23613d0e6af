# A macOS release build pins the publisher: the Team ID that the downloaded
# package's signature must carry has to be known when the program is built.
option(VANTEL_MACOS_RELEASE "Refuse to configure a macOS release without the publisher's Team ID" OFF)
if(VANTEL_MACOS_RELEASE AND "${VANTEL_TEAM_ID}" STREQUAL "")
  message(FATAL_ERROR "VANTEL_TEAM_ID must be given for a macOS release build")
endif()
