/*
 * The simulated SoC behind the kernel virtual addresses of its peripheral
 * registers: the system module's pin multiplexing, the SPI controller and
 * GPIO bank 0/1, each a window of 0x800 bytes of 32-bit registers. Every
 * access and busy-wait goes on the bus log; an access outside the windows,
 * or not 32-bit aligned, is a fault that ends the process, as it would be an
 * oops on the camera.
 *
 * SPI controller: held in reset while bit 0 of global control 0 is clear
 * (the reset clears its other registers, which ignore writes meanwhile).
 * It shifts bytes when out of reset, a master with internal clock (global
 * control 1 bits 0-1) and enabled (global control 1 bit 24). A write to
 * transmit data 1 starts shifting its low byte; the byte takes `latency`
 * reads of the flag register, during which the transmit-free flag (bit 9) is
 * clear; then the receive-ready flag (bit 8) rises until the receive buffer
 * is read. The byte reaches the device only while the SPI pins are muxed
 * (pin multiplexing 0 bit 31) and work as SPI pins (pin control 0 bits 9-11);
 * otherwise the data-in line idles high. A transmit while shifting, a
 * transmit over an unread byte and a receive-buffer read with nothing
 * received count as protocol errors.
 *
 * GPIO: the set and clear registers change the output data; the chip-select
 * line is GPIO 29, low (device selected) only while it is an output driven
 * low; an input line is pulled high.
 *
 * soc_lock guards all of it; the SPI device is called with it held.
 */
#include <asm/io.h>

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kernel_sim.h"
#include "ksim_internal.h"

#define WINDOW_SIZE 0x800u
#define WINDOW_WORDS (WINDOW_SIZE / 4)

#define SYSTEM_BASE 0xfbc40000u
#define SPI_BASE 0xfbc66800u
#define GPIO_BASE 0xfbc67000u

#define PINMUX0 0x0cu
#define PINMUX0_SPI 0x80000000u

#define SPI_GCR0 0x00u
#define SPI_GCR1 0x04u
#define SPI_FLG 0x10u
#define SPI_PC0 0x14u
#define SPI_DAT1 0x3cu
#define SPI_BUF 0x40u
#define GCR0_OUT_OF_RESET 0x1u
#define GCR1_MASTER 0x3u
#define GCR1_ENABLE 0x1000000u
#define FLG_TX_FREE 0x200u
#define FLG_RX_READY 0x100u
#define PC0_SPI_PINS 0xe00u
#define BUF_RX_EMPTY 0x80000000u
#define BUF_TX_FULL 0x20000000u

#define GPIO_DIR01 0x10u
#define GPIO_OUT_DATA01 0x14u
#define GPIO_SET_DATA01 0x18u
#define GPIO_CLR_DATA01 0x1cu
#define GPIO_IN_DATA01 0x20u
#define GPIO_CHIP_SELECT 0x20000000u

#define DEFAULT_LATENCY 2u

struct spi_state {
	int shifting;
	unsigned int polls_left;
	uint8_t answer;
	int rx_full;
	uint8_t rx_byte;
	unsigned int latency;
	int dead;
};

static pthread_mutex_t soc_lock = PTHREAD_MUTEX_INITIALIZER;
static uint32_t system_regs[WINDOW_WORDS];
static uint32_t spi_regs[WINDOW_WORDS];
static uint32_t gpio_regs[WINDOW_WORDS] = { [GPIO_DIR01 / 4] = 0xffffffffu };
static struct spi_state spi = { .latency = DEFAULT_LATENCY };
static int chip_selected;
static unsigned int protocol_errors;
static uint64_t clock_us;
static struct ksim_access *bus_log;
static size_t log_count;
static size_t log_capacity;

static void log_access(char kind, uint32_t addr, uint32_t value)
{
	if (log_count == log_capacity) {
		size_t capacity = log_capacity ? log_capacity * 2 : 1024;
		struct ksim_access *grown = realloc(bus_log, capacity * sizeof(*bus_log));
		if (!grown)
			abort();
		bus_log = grown;
		log_capacity = capacity;
	}
	bus_log[log_count].kind = kind;
	bus_log[log_count].addr = addr;
	bus_log[log_count].value = value;
	log_count++;
}

static void power_on(void)
{
	memset(system_regs, 0, sizeof(system_regs));
	memset(spi_regs, 0, sizeof(spi_regs));
	memset(gpio_regs, 0, sizeof(gpio_regs));
	gpio_regs[GPIO_DIR01 / 4] = 0xffffffffu;
	memset(&spi, 0, sizeof(spi));
	spi.latency = DEFAULT_LATENCY;
	chip_selected = 0;
	protocol_errors = 0;
	clock_us = 0;
	log_count = 0;
}

/* The register word behind a bus address, or a fault. */
static uint32_t *register_at(uint32_t addr, uint32_t *offset)
{
	static const struct {
		uint32_t base;
		uint32_t *words;
	} windows[] = { { SYSTEM_BASE, system_regs }, { SPI_BASE, spi_regs }, { GPIO_BASE, gpio_regs } };
	size_t i;

	for (i = 0; i < sizeof(windows) / sizeof(windows[0]); i++) {
		if (addr - windows[i].base < WINDOW_SIZE && addr % 4 == 0) {
			*offset = addr - windows[i].base;
			return &windows[i].words[*offset / 4];
		}
	}
	fprintf(stderr, "kernel layer: bus fault at 0x%08lx\n", (unsigned long)addr);
	abort();
}

static uint32_t bus_address(const volatile void *addr)
{
	uintptr_t value = (uintptr_t)addr;

	if (value > 0xffffffffu) {
		fprintf(stderr, "kernel layer: bus fault at 0x%lx\n", (unsigned long)value);
		abort();
	}
	return (uint32_t)value;
}

/* ---- SPI controller ---- */

static int spi_ready(void)
{
	return (spi_regs[SPI_GCR0 / 4] & GCR0_OUT_OF_RESET) &&
	       (spi_regs[SPI_GCR1 / 4] & GCR1_MASTER) == GCR1_MASTER &&
	       (spi_regs[SPI_GCR1 / 4] & GCR1_ENABLE) && !spi.dead;
}

static int spi_routed(void)
{
	return (system_regs[PINMUX0 / 4] & PINMUX0_SPI) &&
	       (spi_regs[SPI_PC0 / 4] & PC0_SPI_PINS) == PC0_SPI_PINS;
}

static void spi_finish_shift(void)
{
	if (spi.rx_full)
		protocol_errors++;
	spi.shifting = 0;
	spi.rx_full = 1;
	spi.rx_byte = spi.answer;
}

static void spi_transmit(uint32_t value)
{
	if (!spi_ready())
		return;
	if (spi.shifting) {
		protocol_errors++;
		return;
	}
	spi.answer = spi_routed() ? ksim_spidev_clock((uint8_t)value) : 0xff;
	spi.shifting = 1;
	spi.polls_left = spi.latency;
	if (spi.polls_left == 0)
		spi_finish_shift();
}

static uint32_t spi_flags(void)
{
	if (spi.shifting && spi_ready() && --spi.polls_left == 0)
		spi_finish_shift();
	return (spi_ready() && !spi.shifting ? FLG_TX_FREE : 0) | (spi.rx_full ? FLG_RX_READY : 0);
}

static uint32_t spi_receive(void)
{
	uint32_t value = spi.rx_byte | (spi.shifting ? BUF_TX_FULL : 0);

	if (!spi.rx_full) {
		protocol_errors++;
		value |= BUF_RX_EMPTY;
	}
	spi.rx_full = 0;
	return value;
}

static void spi_reset(uint32_t gcr0)
{
	memset(spi_regs, 0, sizeof(spi_regs));
	spi_regs[SPI_GCR0 / 4] = gcr0;
	spi.shifting = 0;
	spi.rx_full = 0;
}

static uint32_t spi_read(uint32_t offset, uint32_t stored)
{
	switch (offset) {
	case SPI_FLG:
		return spi_flags();
	case SPI_BUF:
		return spi_receive();
	default:
		return stored;
	}
}

static void spi_write(uint32_t offset, uint32_t *reg, uint32_t value)
{
	if (offset == SPI_GCR0) {
		if (value & GCR0_OUT_OF_RESET)
			*reg = value;
		else
			spi_reset(value);
		return;
	}
	if (!(spi_regs[SPI_GCR0 / 4] & GCR0_OUT_OF_RESET))
		return;
	if (offset != SPI_FLG && offset != SPI_BUF)
		*reg = value;
	if (offset == SPI_DAT1)
		spi_transmit(value);
}

/* ---- GPIO and the chip-select line ---- */

static void gpio_follow_chip_select(void)
{
	int selected = !(gpio_regs[GPIO_DIR01 / 4] & GPIO_CHIP_SELECT) &&
		       !(gpio_regs[GPIO_OUT_DATA01 / 4] & GPIO_CHIP_SELECT);

	if (selected != chip_selected) {
		chip_selected = selected;
		ksim_spidev_chip_select(selected);
	}
}

static uint32_t gpio_read(uint32_t offset, uint32_t stored)
{
	uint32_t out = gpio_regs[GPIO_OUT_DATA01 / 4];
	uint32_t dir = gpio_regs[GPIO_DIR01 / 4];

	switch (offset) {
	case GPIO_SET_DATA01:
	case GPIO_CLR_DATA01:
		return out;
	case GPIO_IN_DATA01:
		return (out & ~dir) | dir;
	default:
		return stored;
	}
}

static void gpio_write(uint32_t offset, uint32_t *reg, uint32_t value)
{
	uint32_t *out = &gpio_regs[GPIO_OUT_DATA01 / 4];

	switch (offset) {
	case GPIO_SET_DATA01:
		*out |= value;
		break;
	case GPIO_CLR_DATA01:
		*out &= ~value;
		break;
	case GPIO_IN_DATA01:
		break;
	default:
		*reg = value;
		break;
	}
	gpio_follow_chip_select();
}

/* ---- the bus ---- */

u32 __raw_readl(const volatile void __iomem *addr)
{
	uint32_t bus = bus_address(addr);
	uint32_t offset;
	uint32_t *reg;
	uint32_t value;

	pthread_mutex_lock(&soc_lock);
	reg = register_at(bus, &offset);
	if (reg >= spi_regs && reg < spi_regs + WINDOW_WORDS)
		value = spi_read(offset, *reg);
	else if (reg >= gpio_regs && reg < gpio_regs + WINDOW_WORDS)
		value = gpio_read(offset, *reg);
	else
		value = *reg;
	log_access('R', bus, value);
	pthread_mutex_unlock(&soc_lock);
	return value;
}

void __raw_writel(u32 value, volatile void __iomem *addr)
{
	uint32_t bus = bus_address(addr);
	uint32_t offset;
	uint32_t *reg;

	pthread_mutex_lock(&soc_lock);
	reg = register_at(bus, &offset);
	log_access('W', bus, value);
	if (reg >= spi_regs && reg < spi_regs + WINDOW_WORDS)
		spi_write(offset, reg, value);
	else if (reg >= gpio_regs && reg < gpio_regs + WINDOW_WORDS)
		gpio_write(offset, reg, value);
	else
		*reg = value;
	pthread_mutex_unlock(&soc_lock);
}

void ksim_soc_delay(unsigned long us)
{
	pthread_mutex_lock(&soc_lock);
	clock_us += us;
	log_access('D', 0, us > 0xffffffffUL ? 0xffffffffu : (uint32_t)us);
	pthread_mutex_unlock(&soc_lock);
}

/* ---- the test side ---- */

void ksim_soc_reset(void)
{
	pthread_mutex_lock(&soc_lock);
	power_on();
	pthread_mutex_unlock(&soc_lock);
}

uint32_t ksim_soc_peek(uint32_t addr)
{
	uint32_t offset;
	uint32_t value;

	pthread_mutex_lock(&soc_lock);
	value = *register_at(addr, &offset);
	pthread_mutex_unlock(&soc_lock);
	return value;
}

void ksim_soc_poke(uint32_t addr, uint32_t value)
{
	uint32_t offset;

	pthread_mutex_lock(&soc_lock);
	*register_at(addr, &offset) = value;
	gpio_follow_chip_select();
	pthread_mutex_unlock(&soc_lock);
}

size_t ksim_soc_log_count(void)
{
	size_t count;

	pthread_mutex_lock(&soc_lock);
	count = log_count;
	pthread_mutex_unlock(&soc_lock);
	return count;
}

int ksim_soc_log_entry(size_t index, struct ksim_access *entry)
{
	int found;

	pthread_mutex_lock(&soc_lock);
	found = index < log_count;
	if (found)
		*entry = bus_log[index];
	pthread_mutex_unlock(&soc_lock);
	return found;
}

void ksim_soc_log_clear(void)
{
	pthread_mutex_lock(&soc_lock);
	log_count = 0;
	pthread_mutex_unlock(&soc_lock);
}

void ksim_soc_spi_set_latency(unsigned int polls)
{
	pthread_mutex_lock(&soc_lock);
	spi.latency = polls;
	pthread_mutex_unlock(&soc_lock);
}

void ksim_soc_spi_set_dead(int dead)
{
	pthread_mutex_lock(&soc_lock);
	spi.dead = dead != 0;
	pthread_mutex_unlock(&soc_lock);
}

unsigned int ksim_soc_protocol_errors(void)
{
	unsigned int count;

	pthread_mutex_lock(&soc_lock);
	count = protocol_errors;
	pthread_mutex_unlock(&soc_lock);
	return count;
}

uint64_t ksim_soc_clock_us(void)
{
	uint64_t now;

	pthread_mutex_lock(&soc_lock);
	now = clock_us;
	pthread_mutex_unlock(&soc_lock);
	return now;
}
