/*
 * Misc devices and the files a user program opens on them. misc_register
 * hands out dynamic minors from 63 downwards, as there are 64 of them; an
 * open takes a reference on the driver's module for the file's lifetime, so
 * the module cannot be removed under an open file.
 *
 * misc_lock guards the device table and the file table; the driver's open,
 * ioctl and release run outside it, so a sleeping driver blocks no other
 * caller of the layer.
 */
#include <linux/errno.h>
#include <linux/miscdevice.h>
#include <linux/module.h>

#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "kernel_sim.h"

#define DYNAMIC_MINORS 64
#define MAX_DEVICES 128
#define MAX_FILES 32
#define MAX_OTHERS DYNAMIC_MINORS

struct open_file {
	int used;
	struct file file;
	struct inode inode;
};

static pthread_mutex_t misc_lock = PTHREAD_MUTEX_INITIALIZER;
static struct miscdevice *devices[MAX_DEVICES];
static struct open_file files[MAX_FILES];
static struct miscdevice others[MAX_OTHERS];
static char other_names[MAX_OTHERS][32];

static int minor_taken(int minor)
{
	int i;

	for (i = 0; i < MAX_DEVICES; i++)
		if (devices[i] && devices[i]->minor == minor)
			return 1;
	return 0;
}

static int free_dynamic_minor(void)
{
	int minor;

	for (minor = DYNAMIC_MINORS - 1; minor >= 0; minor--)
		if (!minor_taken(minor))
			return minor;
	return -EBUSY;
}

static int free_device_slot(void)
{
	int i;

	for (i = 0; i < MAX_DEVICES; i++)
		if (!devices[i])
			return i;
	return -EBUSY;
}

int misc_register(struct miscdevice *misc)
{
	int slot;
	int minor = misc->minor;

	pthread_mutex_lock(&misc_lock);
	slot = free_device_slot();
	if (slot >= 0 && minor == MISC_DYNAMIC_MINOR)
		minor = free_dynamic_minor();
	else if (slot >= 0 && minor_taken(minor))
		minor = -EBUSY;
	if (slot >= 0 && minor >= 0) {
		misc->minor = minor;
		devices[slot] = misc;
	}
	pthread_mutex_unlock(&misc_lock);
	return slot < 0 ? slot : minor < 0 ? minor : 0;
}

int misc_deregister(struct miscdevice *misc)
{
	int i;
	int ret = -EINVAL;

	pthread_mutex_lock(&misc_lock);
	for (i = 0; i < MAX_DEVICES; i++) {
		if (devices[i] == misc) {
			devices[i] = NULL;
			ret = 0;
		}
	}
	pthread_mutex_unlock(&misc_lock);
	return ret;
}

static struct miscdevice *find_device(const char *name)
{
	int i;

	for (i = 0; i < MAX_DEVICES; i++)
		if (devices[i] && strcmp(devices[i]->name, name) == 0)
			return devices[i];
	return NULL;
}

int ksim_misc_minor(const char *name)
{
	struct miscdevice *misc;
	int minor;

	pthread_mutex_lock(&misc_lock);
	misc = find_device(name);
	minor = misc ? misc->minor : -ENODEV;
	pthread_mutex_unlock(&misc_lock);
	return minor;
}

/* A free slot of the other drivers' devices, or null; under misc_lock. */
static struct miscdevice *claim_other(const char *name)
{
	int i;

	for (i = 0; i < MAX_OTHERS; i++) {
		if (!others[i].name) {
			snprintf(other_names[i], sizeof(other_names[i]), "%s", name);
			others[i].name = other_names[i];
			others[i].minor = MISC_DYNAMIC_MINOR;
			others[i].fops = NULL;
			return &others[i];
		}
	}
	return NULL;
}

int ksim_misc_register_other(const char *name)
{
	struct miscdevice *misc;
	int ret;

	pthread_mutex_lock(&misc_lock);
	misc = claim_other(name);
	pthread_mutex_unlock(&misc_lock);
	if (!misc)
		return -EBUSY;
	ret = misc_register(misc);
	if (ret == 0)
		return misc->minor;
	pthread_mutex_lock(&misc_lock);
	misc->name = NULL;
	pthread_mutex_unlock(&misc_lock);
	return ret;
}

void ksim_misc_deregister_others(void)
{
	int i;

	for (i = 0; i < MAX_OTHERS; i++) {
		misc_deregister(&others[i]);
		pthread_mutex_lock(&misc_lock);
		others[i].name = NULL;
		pthread_mutex_unlock(&misc_lock);
	}
}

/* Takes a free file slot for the device: the descriptor, or -EMFILE. */
static int claim_file(struct miscdevice *misc)
{
	int fd;

	for (fd = 0; fd < MAX_FILES; fd++) {
		if (!files[fd].used) {
			memset(&files[fd], 0, sizeof(files[fd]));
			files[fd].used = 1;
			files[fd].file.f_op = misc->fops;
			files[fd].inode.i_rdev = MKDEV(MISC_MAJOR, (unsigned int)misc->minor);
			return fd;
		}
	}
	return -EMFILE;
}

int ksim_open(const char *name)
{
	struct miscdevice *misc;
	struct open_file *open_file;
	const struct file_operations *fops;
	int fd;
	int ret = 0;

	pthread_mutex_lock(&misc_lock);
	misc = find_device(name);
	fd = misc && misc->fops ? claim_file(misc) : -ENODEV;
	pthread_mutex_unlock(&misc_lock);
	if (fd < 0)
		return fd;

	open_file = &files[fd];
	fops = open_file->file.f_op;
	if (fops->owner && !try_module_get(fops->owner)) {
		ret = -ENODEV;
	} else if (fops->open) {
		ret = fops->open(&open_file->inode, &open_file->file);
		if (ret && fops->owner)
			module_put(fops->owner);
	}
	if (ret == 0)
		return fd;

	pthread_mutex_lock(&misc_lock);
	open_file->used = 0;
	pthread_mutex_unlock(&misc_lock);
	return ret;
}

/* The open file behind a descriptor, or null. */
static struct open_file *lookup_file(int fd)
{
	struct open_file *open_file = NULL;

	pthread_mutex_lock(&misc_lock);
	if (fd >= 0 && fd < MAX_FILES && files[fd].used)
		open_file = &files[fd];
	pthread_mutex_unlock(&misc_lock);
	return open_file;
}

int ksim_ioctl(int fd, unsigned int cmd, uint32_t arg)
{
	struct open_file *open_file = lookup_file(fd);

	if (!open_file)
		return -EBADF;
	if (!open_file->file.f_op->ioctl)
		return -ENOTTY;
	return open_file->file.f_op->ioctl(&open_file->inode, &open_file->file, cmd,
					   (unsigned long)arg);
}

int ksim_close(int fd)
{
	struct open_file *open_file = lookup_file(fd);
	const struct file_operations *fops;

	if (!open_file)
		return -EBADF;
	fops = open_file->file.f_op;
	if (fops->release)
		fops->release(&open_file->inode, &open_file->file);
	if (fops->owner)
		module_put(fops->owner);
	pthread_mutex_lock(&misc_lock);
	open_file->used = 0;
	pthread_mutex_unlock(&misc_lock);
	return 0;
}
