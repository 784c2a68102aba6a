/* Calls between the units of the kernel layer; not for the module or tests. */
#ifndef KSIM_INTERNAL_H
#define KSIM_INTERNAL_H

#include <stdint.h>

/* The SoC's clock: a busy-wait of us microseconds, logged on the bus log. */
void ksim_soc_delay(unsigned long us);

/* The SPI device sees the chip-select line change: 1 selected (low). */
void ksim_spidev_chip_select(int selected);
/* The controller clocks one byte out to the device; returns the byte that
 * the device clocks back (0xff, the line's idle level, while deselected). */
uint8_t ksim_spidev_clock(uint8_t byte);

#endif
