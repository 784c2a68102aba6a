/*
 * Files and their operations, as a character device sees them. Absent
 * operations are null.
 */
#ifndef KSIM_LINUX_FS_H
#define KSIM_LINUX_FS_H

#include <linux/types.h>

struct module;

struct inode {
	__kernel_dev_t i_rdev;
};

struct file {
	const struct file_operations *f_op;
	unsigned int f_flags;
	void *private_data;
};

struct file_operations {
	struct module *owner;
	/** 0 or a negative code that fails the open. */
	int (*open)(struct inode *inode, struct file *file);
	/** 0; the file is gone either way. */
	int (*release)(struct inode *inode, struct file *file);
	/** The request's result: 0 or more, or a negative code. */
	int (*ioctl)(struct inode *inode, struct file *file, unsigned int cmd,
		     unsigned long arg);
};

#define MISC_MAJOR 10
#define MKDEV(major, minor) (((major) << 20) | (minor))
#define MINOR(dev) ((unsigned int)((dev) & 0xfffff))

#endif
