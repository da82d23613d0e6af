// A Linux-only header: a Mac has no <sys/prctl.h>.
#error "<sys/prctl.h> is Linux only"
