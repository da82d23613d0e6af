// Forced first into every file the macOS syntax check reads: the C library's
// headers as Darwin shapes them, then every Linux-only name poisoned, so that
// code a Mac cannot compile fails here. Never part of a build.
#pragma once

// Darwin's struct stat names its times st_atimespec, st_mtimespec and
// st_ctimespec; glibc's members take those names here.
#define st_atim st_atimespec
#define st_mtim st_mtimespec
#define st_ctim st_ctimespec

// The system headers the sources use, read before the names are poisoned
// (a header read later that declares a poisoned name would fail on its own).
#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#undef st_atim
#undef st_mtim
#undef st_ctim
#undef st_atime
#undef st_mtime
#undef st_ctime
#define st_atime st_atimespec.tv_sec
#define st_mtime st_mtimespec.tv_sec
#define st_ctime st_ctimespec.tv_sec

// Darwin's sendfile: file to socket, the length in and out through a pointer.
struct sf_hdtr;
int sendfile(int fd, int socket, off_t offset, off_t* length, struct sf_hdtr* headers, int flags);

// Darwin's spawn attribute that closes every descriptor not named by an
// action, and the action that names one to keep as it is.
#define POSIX_SPAWN_CLOEXEC_DEFAULT 0x4000
int posix_spawn_file_actions_addinherit_np(posix_spawn_file_actions_t* actions, int fd);

// Linux-only macros: gone, then poisoned.
#undef MSG_NOSIGNAL
#undef SOCK_CLOEXEC
#undef SOCK_NONBLOCK
#undef O_PATH
#undef O_TMPFILE
#undef O_DIRECT
#undef O_NOATIME

#pragma GCC poison st_atim st_mtim st_ctim
#pragma GCC poison pipe2 accept4 dup3
#pragma GCC poison MSG_NOSIGNAL SOCK_CLOEXEC SOCK_NONBLOCK
#pragma GCC poison O_PATH O_TMPFILE O_DIRECT O_NOATIME
#pragma GCC poison prctl getrandom renameat2 copy_file_range statx
#pragma GCC poison epoll_create epoll_create1 epoll_ctl epoll_wait epoll_pwait
#pragma GCC poison inotify_init inotify_init1 inotify_add_watch inotify_rm_watch
#pragma GCC poison memfd_create eventfd signalfd timerfd_create fallocate
#pragma GCC poison sched_getaffinity gettid
