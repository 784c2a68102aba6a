/*
 * Annotations of the kernel's address spaces. The module builds in user space
 * against this layer, so the annotations mark intent only.
 */
#ifndef KSIM_LINUX_COMPILER_H
#define KSIM_LINUX_COMPILER_H

#define __user
#define __iomem
#define __force
#define __init
#define __exit

#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)

#endif
