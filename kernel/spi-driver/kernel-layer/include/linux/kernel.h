/* printk: a message carries its log level, if any, as a "<n>" prefix. */
#ifndef KSIM_LINUX_KERNEL_H
#define KSIM_LINUX_KERNEL_H

#include <linux/types.h>

#define ARRAY_SIZE(array) (sizeof(array) / sizeof((array)[0]))

/** Appends the formatted text to the kernel log; returns its length. */
int printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

#endif
