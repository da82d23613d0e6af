// A Linux-only header: a Mac has no <sys/sendfile.h>.
#error "<sys/sendfile.h> is Linux only"
