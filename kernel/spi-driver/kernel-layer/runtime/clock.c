/*
 * Delays and clocks. A busy-wait advances the simulated SoC's clock instead
 * of spinning, so waits cost the tests nothing and show on the bus log; it
 * gives up the processor once, as a preemptible kernel may take it from a
 * spinning caller, so that other callers run in between.
 */
#include <linux/clk.h>
#include <linux/delay.h>

#include <sched.h>

#include "ksim_internal.h"

void udelay(unsigned long usecs)
{
	ksim_soc_delay(usecs);
	sched_yield();
}

void clk_disable(struct clk *clk)
{
	/* The simulated SoC has no clock tree to gate. */
	(void)clk;
}
