/*
 * The SPI device on the bus: it records every byte clocked to it with the
 * chip-select state, as a transcript, and answers scripted read commands.
 * A select opens a frame; when a frame of exactly five bytes matches a
 * script's command, the device answers the next frame with the script's
 * reply, then zeros. While deselected it leaves the data-in line idle high.
 *
 * device_lock guards the transcript and the scripts; the SoC calls in with
 * its own lock held (lock order: SoC, then device).
 */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kernel_sim.h"
#include "ksim_internal.h"

#define COMMAND_SIZE 5
#define MAX_SCRIPTS 16
#define MAX_REPLY 16
#define IDLE_LINE 0xff

struct script {
	uint8_t command[COMMAND_SIZE];
	uint8_t reply[MAX_REPLY];
	size_t size;
};

static pthread_mutex_t device_lock = PTHREAD_MUTEX_INITIALIZER;
static struct script scripts[MAX_SCRIPTS];
static size_t script_count;
static int selected;
static uint8_t frame[COMMAND_SIZE];
static size_t frame_length;
static const struct script *pending; /* answers the next frame */
static const struct script *answering; /* answers this frame */
static char *transcript;
static size_t transcript_length;
static size_t transcript_capacity;

static void note(const char *token)
{
	size_t length = strlen(token) + 1;

	if (transcript_length + length + 1 > transcript_capacity) {
		size_t capacity = (transcript_length + length + 1) * 2;
		char *grown = realloc(transcript, capacity);
		if (!grown)
			abort();
		transcript = grown;
		transcript_capacity = capacity;
	}
	if (transcript_length > 0)
		transcript[transcript_length++] = ' ';
	memcpy(transcript + transcript_length, token, length);
	transcript_length += length - 1;
}

static const struct script *matching_script(void)
{
	size_t i;

	if (frame_length != COMMAND_SIZE)
		return NULL;
	for (i = 0; i < script_count; i++)
		if (memcmp(scripts[i].command, frame, COMMAND_SIZE) == 0)
			return &scripts[i];
	return NULL;
}

void ksim_spidev_chip_select(int now_selected)
{
	pthread_mutex_lock(&device_lock);
	selected = now_selected;
	if (selected) {
		note("[");
		frame_length = 0;
		answering = pending;
		pending = NULL;
	} else {
		note("]");
		pending = matching_script();
		answering = NULL;
	}
	pthread_mutex_unlock(&device_lock);
}

uint8_t ksim_spidev_clock(uint8_t byte)
{
	char token[8];
	uint8_t answer = IDLE_LINE;

	pthread_mutex_lock(&device_lock);
	snprintf(token, sizeof(token), "%s%02x", selected ? "" : "!", byte);
	note(token);
	if (selected) {
		size_t index = frame_length++;
		if (index < COMMAND_SIZE)
			frame[index] = byte;
		answer = answering && index < answering->size ? answering->reply[index] : 0;
	}
	pthread_mutex_unlock(&device_lock);
	return answer;
}

void ksim_spidev_reset(void)
{
	pthread_mutex_lock(&device_lock);
	script_count = 0;
	selected = 0;
	pending = NULL;
	answering = NULL;
	frame_length = 0;
	transcript_length = 0;
	if (transcript)
		transcript[0] = '\0';
	pthread_mutex_unlock(&device_lock);
}

int ksim_spidev_script(const uint8_t command[5], const uint8_t *reply, size_t size)
{
	int added;

	pthread_mutex_lock(&device_lock);
	added = script_count < MAX_SCRIPTS && size <= MAX_REPLY;
	if (added) {
		memcpy(scripts[script_count].command, command, COMMAND_SIZE);
		if (size > 0)
			memcpy(scripts[script_count].reply, reply, size);
		scripts[script_count].size = size;
		script_count++;
	}
	pthread_mutex_unlock(&device_lock);
	return added;
}

size_t ksim_spidev_transcript(char *buffer, size_t size)
{
	size_t length;

	pthread_mutex_lock(&device_lock);
	length = ksim_copy_text(buffer, size, transcript, transcript_length);
	pthread_mutex_unlock(&device_lock);
	return length;
}
