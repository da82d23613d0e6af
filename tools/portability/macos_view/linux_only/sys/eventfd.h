// A Linux-only header: a Mac has no <sys/eventfd.h>.
#error "<sys/eventfd.h> is Linux only"
