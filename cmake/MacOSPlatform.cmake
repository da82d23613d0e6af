# macOS parts of the platform layer: the system's proxy settings and trusted
# roots for libcurl (Objective-C++, manual retain/release) instead of the
# default that leaves libcurl's own choices.
if(APPLE)
  function(vantel_macos_platform target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources EXCLUDE REGEX "/platform/system_network_default\\.cpp$")
    set_property(TARGET ${target} PROPERTY SOURCES ${sources})
    set(network ${VANTEL_SRC}/platform/system_network_macos.mm)
    target_sources(${target} PRIVATE ${network})
    set_source_files_properties(${network} PROPERTIES COMPILE_OPTIONS "-fno-objc-arc")
    target_link_libraries(${target} PUBLIC "-framework Foundation" "-framework CFNetwork" "-framework Security")
  endfunction()
endif()
