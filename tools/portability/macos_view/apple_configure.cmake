# A toolchain file that makes CMake configure the project as it would on a Mac
# (APPLE true, the macOS branches taken) with this machine's compilers and
# libraries. Only configured, never built: its compile_commands.json is the list
# of what a Mac compiles, with the flags a Mac compiles it with.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 23.0)
find_program(VANTEL_VIEW_CLANGXX NAMES clang++-16 clang++ REQUIRED)
find_program(VANTEL_VIEW_CLANG NAMES clang-16 clang REQUIRED)
set(CMAKE_C_COMPILER ${VANTEL_VIEW_CLANG})
set(CMAKE_CXX_COMPILER ${VANTEL_VIEW_CLANGXX})
set(CMAKE_OBJCXX_COMPILER ${VANTEL_VIEW_CLANGXX})
# Nothing is linked: the compiler checks stop at a static library, and the
# Mach-O tools CMake asks for are never run.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_INSTALL_NAME_TOOL /bin/true)
set(CMAKE_OSX_SYSROOT /)
# This machine's libraries stand in for Homebrew's.
execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE CMAKE_LIBRARY_ARCHITECTURE
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
