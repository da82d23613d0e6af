# The Cocoa backend built on Linux from the Mac's own sources, against
# GNUstep's AppKit and Foundation (clang 16, GCC's Objective-C runtime), so
# that its tests run it under Xvfb. What GNUstep lacks comes from a small layer
# in native/tests/gnustep/: a WebKit double, a main-queue double and a few
# AppKit/CoreGraphics calls, each written from Apple's documentation; the
# declarations are the syntax check's stand-ins. The backend's files carry no
# GNUstep branch of their own.
#
# The C++ around it is built by g++ as everywhere on Linux; clang compiles the
# .mm files against the same libstdc++. Clang 16 implements what libstdc++ 12's
# <expected> needs but still reports the older concepts level, which hides
# std::expected; the feature macro is raised for those files.
if(NOT VANTEL_COCOA_ON_GNUSTEP)
  return()
endif()

set(VANTEL_GNUSTEP_LAYER ${PROJECT_SOURCE_DIR}/native/tests/gnustep)
set(VANTEL_OBJC_STANDINS ${PROJECT_SOURCE_DIR}/native/tests/objcxx_check/standins)
execute_process(COMMAND gcc -print-file-name=include OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
find_library(GNUSTEP_GUI gnustep-gui REQUIRED)
find_library(GNUSTEP_BASE gnustep-base REQUIRED)
find_library(GCC_OBJC objc PATHS ${gcc_include}/.. REQUIRED)
if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()

# How every .mm of this build is compiled, and what it links.
add_library(vantel_gnustep_objc INTERFACE)
target_compile_options(vantel_gnustep_objc INTERFACE
  "$<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-runtime=gcc;-fconstant-string-class=NSConstantString;-fblocks;-fobjc-exceptions;-fno-objc-arc;-U__cpp_concepts;-D__cpp_concepts=202002L;-Wno-builtin-macro-redefined;-DGNUSTEP;-DGNUSTEP_BASE_LIBRARY=1;-DGNU_GUI_LIBRARY=1;-DGNU_RUNTIME=1;-DVANTEL_WEBKIT_DOUBLE>"
  "$<$<COMPILE_LANGUAGE:OBJCXX>:SHELL:-include ${VANTEL_GNUSTEP_LAYER}/webkit_double_ivars.h>"
  "$<$<COMPILE_LANGUAGE:OBJCXX>:SHELL:-include ${VANTEL_OBJC_STANDINS}/appkit_additions.h>"
  "$<$<COMPILE_LANGUAGE:OBJCXX>:SHELL:-idirafter ${gcc_include}>")
target_include_directories(vantel_gnustep_objc INTERFACE
  "$<$<COMPILE_LANGUAGE:OBJCXX>:${VANTEL_OBJC_STANDINS};/usr/include/GNUstep>")
target_link_libraries(vantel_gnustep_objc INTERFACE ${GNUSTEP_GUI} ${GNUSTEP_BASE} ${GCC_OBJC} PkgConfig::X11 Threads::Threads)

# The doubles and shims. Whole: their categories are found by selector, not by symbol.
add_library(vantel_gnustep_layer STATIC
  ${VANTEL_GNUSTEP_LAYER}/appkit_shims.mm
  ${VANTEL_GNUSTEP_LAYER}/main_queue_double.mm
  ${VANTEL_GNUSTEP_LAYER}/webkit_double.mm)
target_include_directories(vantel_gnustep_layer PUBLIC ${PROJECT_SOURCE_DIR}/native/tests)
target_link_libraries(vantel_gnustep_layer PUBLIC vantel_gnustep_objc nlohmann_json::nlohmann_json)

# The backend: the Mac's source list, unchanged.
add_library(vantel_shell_cocoa STATIC ${VANTEL_COCOA_SOURCES})
target_link_libraries(vantel_shell_cocoa PUBLIC vantel_shell vantel_gnustep_objc
                      "$<LINK_LIBRARY:WHOLE_ARCHIVE,vantel_gnustep_layer>")
