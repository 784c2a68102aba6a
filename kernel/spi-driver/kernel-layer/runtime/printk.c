/*
 * The kernel log: printk appends each message as formatted, log-level
 * prefix included, to one growing buffer that the tests read like dmesg.
 * log_lock guards the buffer.
 */
#include <linux/kernel.h>

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kernel_sim.h"
#include "ksim_internal.h"

static pthread_mutex_t log_lock = PTHREAD_MUTEX_INITIALIZER;
static char *log_text;
static size_t log_length;
static size_t log_capacity;

static void log_append(const char *text, size_t length)
{
	/* The +1 leaves room for the NUL, and doubling the needed size keeps appends cheap: 100 logged
	   bytes plus 20 new ones on a capacity of 110 grow it to 242. */
	if (log_length + length + 1 > log_capacity) {
		size_t capacity = (log_length + length + 1) * 2;
		char *grown = realloc(log_text, capacity);
		if (!grown)
			abort();
		log_text = grown;
		log_capacity = capacity;
	}
	memcpy(log_text + log_length, text, length);
	log_length += length;
	log_text[log_length] = '\0';
}

int printk(const char *fmt, ...)
{
	char message[1024];
	va_list args;
	int length;

	va_start(args, fmt);
	/* vsnprintf returns the untruncated length, so longer messages are cut to the 1023 characters
	   kept: a 1500 gives 1023. */
	length = vsnprintf(message, sizeof(message), fmt, args);
	va_end(args);
	if (length < 0)
		return 0;
	if ((size_t)length >= sizeof(message))
		length = sizeof(message) - 1;

	pthread_mutex_lock(&log_lock);
	log_append(message, (size_t)length);
	pthread_mutex_unlock(&log_lock);
	return length;
}

size_t ksim_printk_read(char *buffer, size_t size)
{
	size_t length;

	pthread_mutex_lock(&log_lock);
	/* Before the first printk the text is null with length 0, so only a NUL is written; the
	   returned length may exceed size. */
	length = ksim_copy_text(buffer, size, log_text, log_length);
	pthread_mutex_unlock(&log_lock);
	return length;
}

void ksim_printk_clear(void)
{
	pthread_mutex_lock(&log_lock);
	/* Keeps the allocation, so later messages reuse its capacity. */
	log_length = 0;
	if (log_text)
		log_text[0] = '\0';
	pthread_mutex_unlock(&log_lock);
}
