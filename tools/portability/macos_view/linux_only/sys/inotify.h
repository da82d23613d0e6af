// A Linux-only header: a Mac has no <sys/inotify.h>.
#error "<sys/inotify.h> is Linux only"
