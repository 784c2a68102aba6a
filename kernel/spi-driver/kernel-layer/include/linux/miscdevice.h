/*
 * Misc character devices (major 10). A device registered with
 * MISC_DYNAMIC_MINOR gets one of the 64 dynamic minors.
 */
#ifndef KSIM_LINUX_MISCDEVICE_H
#define KSIM_LINUX_MISCDEVICE_H

#include <linux/fs.h>

#define MISC_DYNAMIC_MINOR 255

struct miscdevice {
	int minor;
	const char *name;
	const struct file_operations *fops;
};

/** 0, or -EBUSY when the minor is taken or no dynamic minor is left. */
int misc_register(struct miscdevice *misc);
/** 0, or -EINVAL for a device that is not registered. */
int misc_deregister(struct miscdevice *misc);

#endif
