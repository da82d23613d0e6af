// A Linux-only header: a Mac has no <mntent.h>.
#error "<mntent.h> is Linux only"
