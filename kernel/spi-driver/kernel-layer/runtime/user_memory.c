/*
 * The calling process's memory as the kernel sees it: a 32-bit user address
 * space in which the tests map their buffers. A user address is readable and
 * writable exactly when it lies in a mapped range; every other address,
 * null included, faults, so a test makes an unreadable argument by passing
 * an address it never mapped. Ranges are laid out 64 KiB apart from
 * 0x00010000, with unmapped gaps between them so that a copy running past
 * the end of one range faults rather than reaching the next.
 *
 * map_lock guards the range table; copies hold it while they run.
 */
#include <asm/uaccess.h>
#include <linux/errno.h>

#include <pthread.h>
#include <stdint.h>
#include <string.h>

#include "kernel_sim.h"

#define MAX_RANGES 64
#define FIRST_ADDRESS 0x00010000u
#define RANGE_ALIGN 0x10000u

struct user_range {
	uint32_t start;
	size_t size;
	unsigned char *memory;
};

static pthread_mutex_t map_lock = PTHREAD_MUTEX_INITIALIZER;
static struct user_range ranges[MAX_RANGES];
static int range_count;
static uint64_t next_address = FIRST_ADDRESS;
static void (*fault_hook)(void *context);
static void *fault_context;

uint32_t ksim_user_map(void *memory, size_t size)
{
	uint32_t start = 0;
	uint64_t span = ((uint64_t)size / RANGE_ALIGN + 2) * RANGE_ALIGN;

	pthread_mutex_lock(&map_lock);
	if (range_count < MAX_RANGES && next_address + span <= KSIM_USER_LIMIT) {
		start = (uint32_t)next_address;
		ranges[range_count].start = start;
		ranges[range_count].size = size;
		ranges[range_count].memory = memory;
		range_count++;
		next_address += span;
	}
	pthread_mutex_unlock(&map_lock);
	return start;
}

void ksim_user_unmap_all(void)
{
	pthread_mutex_lock(&map_lock);
	range_count = 0;
	next_address = FIRST_ADDRESS;
	fault_hook = NULL;
	pthread_mutex_unlock(&map_lock);
}

void ksim_user_fault_once(void (*hook)(void *context), void *context)
{
	pthread_mutex_lock(&map_lock);
	fault_hook = hook;
	fault_context = context;
	pthread_mutex_unlock(&map_lock);
}

/* Runs a pending page-fault hook, outside map_lock. */
static void take_page_fault(void)
{
	void (*hook)(void *context);
	void *context;

	pthread_mutex_lock(&map_lock);
	hook = fault_hook;
	context = fault_context;
	fault_hook = NULL;
	pthread_mutex_unlock(&map_lock);
	if (hook)
		hook(context);
}

int access_ok(int type, const void __user *addr, unsigned long size)
{
	uint64_t start = (uintptr_t)addr;

	(void)type;
	return start <= KSIM_USER_LIMIT && size <= KSIM_USER_LIMIT - start;
}

/* The test's memory behind user address addr and how many of n bytes from
 * there are mapped; null when addr is not mapped. Under map_lock. */
static unsigned char *resolve(uintptr_t addr, unsigned long n, unsigned long *mapped)
{
	int i;

	for (i = 0; i < range_count; i++) {
		const struct user_range *range = &ranges[i];
		if (addr >= range->start && addr - range->start < range->size) {
			size_t offset = addr - range->start;
			size_t left = range->size - offset;
			*mapped = n < left ? n : left;
			return range->memory + offset;
		}
	}
	*mapped = 0;
	return NULL;
}

unsigned long copy_from_user(void *to, const void __user *from, unsigned long n)
{
	unsigned long mapped = 0;
	unsigned char *source;

	pthread_mutex_lock(&map_lock);
	if (access_ok(VERIFY_READ, from, n)) {
		source = resolve((uintptr_t)from, n, &mapped);
		if (source)
			memcpy(to, source, mapped);
	}
	pthread_mutex_unlock(&map_lock);
	memset((unsigned char *)to + mapped, 0, n - mapped);
	return n - mapped;
}

unsigned long copy_to_user(void __user *to, const void *from, unsigned long n)
{
	unsigned long mapped = 0;
	unsigned char *target;

	take_page_fault();
	pthread_mutex_lock(&map_lock);
	if (access_ok(VERIFY_WRITE, to, n)) {
		target = resolve((uintptr_t)to, n, &mapped);
		if (target)
			memcpy(target, from, mapped);
	}
	pthread_mutex_unlock(&map_lock);
	return n - mapped;
}
