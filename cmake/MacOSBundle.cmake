# The macOS application bundle "Vantel Installer.app". The Info.plist is
# generated on every system, so that `./dev package --dry-run` can stage the
# bundle tree on Linux; the bundle itself is built only on macOS.

set(VANTEL_BUNDLE_NAME "Vantel Installer")
# CFBundleName: Apple allows at most 15 characters; Finder and the Dock show the display name.
set(VANTEL_BUNDLE_SHORT_NAME "VantelInstaller")
set(VANTEL_BUNDLE_EXECUTABLE "Vantel Installer")

# The bundle's identifier and version are the program's own, read from its
# fixed configuration so that the two cannot disagree.
file(STRINGS ${VANTEL_SRC}/app/fixed_config.cpp identity_lines REGEX "\\.(identifier|version) = \"")
# Both may stand on one line.
foreach(line IN LISTS identity_lines)
  if(line MATCHES "\\.identifier = \"([^\"]+)\"")
    set(VANTEL_BUNDLE_ID "${CMAKE_MATCH_1}")
  endif()
  if(line MATCHES "\\.version = \"([^\"]+)\"")
    set(VANTEL_BUNDLE_VERSION "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT VANTEL_BUNDLE_ID OR NOT VANTEL_BUNDLE_VERSION)
  message(FATAL_ERROR "The application identity (.identifier and .version) was not found in app/fixed_config.cpp")
endif()

set(VANTEL_MACOS_MINIMUM "${CMAKE_OSX_DEPLOYMENT_TARGET}")
set(VANTEL_INFO_PLIST ${CMAKE_BINARY_DIR}/macos/Info.plist)
configure_file(${CMAKE_CURRENT_LIST_DIR}/macos/Info.plist.in ${VANTEL_INFO_PLIST} @ONLY)

# The AppKit + WKWebView backend's sources: the Mac's, and the same files in the
# GNUstep build that runs them on Linux (cmake/GNUstepCocoa.cmake).
set(VANTEL_COCOA_SOURCES
  app_delegate.mm
  app_menu.mm
  asset_scheme.mm
  cocoa_backend.mm
  gui_session.mm
  main_loop.mm
  navigation.mm
  page_bridge.mm
  web_window.mm)
list(TRANSFORM VANTEL_COCOA_SOURCES PREPEND ${VANTEL_SRC}/shell/cocoa/)

if(APPLE)
  # Turns the executable `target` into the bundle: Contents/Info.plist,
  # Resources/icon.icns, and the channel marker and campaign table in
  # Resources/assets/ (the packaging rewrites the marker per channel).
  function(vantel_macos_bundle target)
    set(icon ${PROJECT_SOURCE_DIR}/native/icons/icon.icns)
    set(marker ${PROJECT_SOURCE_DIR}/native/assets/.campaign)
    set(table ${PROJECT_SOURCE_DIR}/native/assets/campaigns.json)
    target_sources(${target} PRIVATE ${icon} ${marker} ${table})
    set_source_files_properties(${icon} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
    set_source_files_properties(${marker} ${table} PROPERTIES MACOSX_PACKAGE_LOCATION Resources/assets)
    set_target_properties(${target} PROPERTIES
      MACOSX_BUNDLE TRUE
      OUTPUT_NAME "${VANTEL_BUNDLE_EXECUTABLE}"
      MACOSX_BUNDLE_INFO_PLIST ${VANTEL_INFO_PLIST})
  endfunction()

  # AppKit + WKWebView backend, built without ARC (manual retain/release).
  function(vantel_cocoa_backend target)
    target_sources(${target} PRIVATE ${VANTEL_COCOA_SOURCES})
    set_source_files_properties(${VANTEL_COCOA_SOURCES} PROPERTIES COMPILE_OPTIONS "-fno-objc-arc")
    target_link_libraries(${target} PUBLIC "-framework Cocoa" "-framework WebKit" "-framework CoreGraphics")
  endfunction()
endif()
