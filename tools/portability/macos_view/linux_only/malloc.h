// A Linux-only header: a Mac has no <malloc.h>.
#error "<malloc.h> is Linux only"
