// A Linux-only header: a Mac has no <sys/vfs.h>.
#error "<sys/vfs.h> is Linux only"
