#ifndef KSIM_LINUX_DELAY_H
#define KSIM_LINUX_DELAY_H

/** Busy-waits for the given number of microseconds. */
void udelay(unsigned long usecs);

#endif
