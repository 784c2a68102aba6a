/*
 * Checked copies between the kernel and the calling process's memory.
 * access_ok checks only that a range lies below the user address limit;
 * the copies also fail on addresses the process has not mapped.
 */
#ifndef KSIM_ASM_UACCESS_H
#define KSIM_ASM_UACCESS_H

#include <linux/types.h>

#define VERIFY_READ 0
#define VERIFY_WRITE 1

/** 1 when [addr, addr + size) lies in the user address range, else 0. */
int access_ok(int type, const void __user *addr, unsigned long size);

/** The number of bytes not copied (0 on success); the uncopied tail of
 *  the destination is zeroed. */
unsigned long copy_from_user(void *to, const void __user *from, unsigned long n);
/** The number of bytes not copied (0 on success). */
unsigned long copy_to_user(void __user *to, const void *from, unsigned long n);

#endif
