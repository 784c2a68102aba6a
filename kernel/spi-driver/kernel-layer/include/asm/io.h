/*
 * Direct 32-bit access to the SoC's peripheral registers at their kernel
 * virtual addresses.
 */
#ifndef KSIM_ASM_IO_H
#define KSIM_ASM_IO_H

#include <linux/types.h>

u32 __raw_readl(const volatile void __iomem *addr);
void __raw_writel(u32 value, volatile void __iomem *addr);

#endif
