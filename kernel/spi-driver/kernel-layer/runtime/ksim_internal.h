/* Calls between the units of the kernel layer; not for the module or tests. */
#ifndef KSIM_INTERNAL_H
#define KSIM_INTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* The SoC's clock: a busy-wait of us microseconds, logged on the bus log. */
void ksim_soc_delay(unsigned long us);

/* The SPI device sees the chip-select line change: 1 selected (low). */
void ksim_spidev_chip_select(int selected);
/* The controller clocks one byte out to the device; returns the byte that
 * the device clocks back (0xff, the line's idle level, while deselected). */
uint8_t ksim_spidev_clock(uint8_t byte);

/* Copies a recorded text into a caller's buffer of size bytes, cut to fit
 * and NUL-terminated (nothing is written when size is 0); returns the whole
 * text's length. The caller holds the lock that guards the text. */
static inline size_t ksim_copy_text(char *buffer, size_t size, const char *text, size_t length)
{
	if (size > 0) {
		size_t copied = length < size - 1 ? length : size - 1;
		if (copied > 0)
			memcpy(buffer, text, copied);
		buffer[copied] = '\0';
	}
	return length;
}

#endif
