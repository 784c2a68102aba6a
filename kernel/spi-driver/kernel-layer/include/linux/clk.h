/* Clock handles of the SoC's clock tree. */
#ifndef KSIM_LINUX_CLK_H
#define KSIM_LINUX_CLK_H

struct clk;

void clk_disable(struct clk *clk);

#endif
