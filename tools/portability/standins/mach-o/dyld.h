// Stand-in for the macOS SDK header, for the syntax check on Linux only.
#pragma once
#include <stdint.h>

extern "C" int _NSGetExecutablePath(char* buf, uint32_t* bufsize);
