# macOS parts of the portable libraries, Objective-C++ with manual
# retain/release, each standing in for a *_linux.cpp counterpart (which the
# libraries already leave out on macOS).
if(APPLE)
  # The platform layer: the system's proxy settings and trusted roots for
  # libcurl instead of the default that leaves libcurl's own choices, the
  # user's preferred languages, and bringing the running installer forward.
  function(vantel_macos_platform target)
    set(sources ${VANTEL_SRC}/platform/system_network_macos.mm ${VANTEL_SRC}/platform/preferred_languages_macos.mm
      ${VANTEL_SRC}/platform/running_apps_macos.mm
      ${VANTEL_SRC}/platform/bring_forward_macos.mm)
    target_sources(${target} PRIVATE ${sources})
    set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-fno-objc-arc")
    target_link_libraries(${target} PUBLIC "-framework Foundation" "-framework AppKit" "-framework CFNetwork" "-framework Security")
  endfunction()

  # The portable shell: the embedded assets decoded by the system's Compression
  # library instead of libbrotlidec, so the universal bundle carries no decoder of
  # its own. Compression is a plain library in the SDK (libcompression), not a framework.
  function(vantel_macos_shell target)
    target_sources(${target} PRIVATE ${VANTEL_SRC}/shell/brotli_decode_macos.mm)
    target_link_libraries(${target} PUBLIC compression)
  endfunction()

  # Build-time tools run on the build machine: its own architecture only,
  # whatever the program's (Homebrew's Brotli is single-architecture).
  function(vantel_host_tool target)
    set_target_properties(${target} PROPERTIES OSX_ARCHITECTURES ${CMAKE_HOST_SYSTEM_PROCESSOR})
  endfunction()
endif()
