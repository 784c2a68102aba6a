/*
 * Fixed-width types of the kernel. They come from the compiler's own type
 * names so that the layer needs no libc header.
 */
#ifndef KSIM_LINUX_TYPES_H
#define KSIM_LINUX_TYPES_H

#include <linux/compiler.h>
#include <linux/stddef.h>

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef signed int s32;
typedef unsigned long long u64;

typedef __SIZE_TYPE__ __kernel_size_t;
typedef __kernel_size_t size_t;

typedef unsigned int __kernel_dev_t;
typedef unsigned int umode_t;

#endif
