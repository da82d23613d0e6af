// Stand-ins for the few macOS declarations the macOS-only sources use that
// Linux's headers lack, so the syntax check can read those sources here.
// Forced into macOS-only files only; never part of a build.
#pragma once
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#define F_FULLFSYNC 51
#define _CS_DARWIN_USER_TEMP_DIR 65537

// macOS names only the calling thread.
int pthread_setname_np(const char* name);

// macOS's <stdio.h> (sys/stdio.h): rename with flags.
#define RENAME_SWAP 0x00000002
#define RENAME_EXCL 0x00000004
int renamex_np(const char* from, const char* to, unsigned int flags);
