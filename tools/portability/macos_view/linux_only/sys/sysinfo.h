// A Linux-only header: a Mac has no <sys/sysinfo.h>.
#error "<sys/sysinfo.h> is Linux only"
