/*
 * The module loader: one module is linked with the layer, as one .ko is
 * loaded into a kernel. Loading sets its parameters from "name=value" words
 * over fresh default values (each load starts from the module image, as
 * insmod does) and calls init_module; unloading refuses while a file of the
 * module's devices holds a reference, then calls cleanup_module.
 *
 * loader_lock guards the loaded state, the reference count and the
 * parameter table; the module's entry points run outside it.
 */
#include <linux/errno.h>
#include <linux/module.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kernel_sim.h"

#ifndef KSIM_MODULE_NAME
#define KSIM_MODULE_NAME "module"
#endif

#define MAX_PARAMS 8
#define MAX_PARAM_SIZE 16
#define MAX_PARAM_WORD 128

struct module __this_module = { KSIM_MODULE_NAME, 0 };

/* The licence is a symbol the module may define with MODULE_LICENSE. */
extern const char ksim_declared_license[] __attribute__((weak));

struct param_slot {
	struct kernel_param *kp;
	unsigned char defaults[MAX_PARAM_SIZE];
};

static pthread_mutex_t loader_lock = PTHREAD_MUTEX_INITIALIZER;
static struct param_slot params[MAX_PARAMS];
static int param_count;
static int loaded;
static int loading; /* set while init_module or cleanup_module runs */

void ksim_register_param(struct kernel_param *kp)
{
	/* Runs before main: a module with more or larger parameters than the
	 * table holds is a build fault of the layer, not a load failure. */
	if (param_count == MAX_PARAMS || kp->size > MAX_PARAM_SIZE) {
		fprintf(stderr, "kernel layer: parameter %s does not fit\n", kp->name);
		abort();
	}
	params[param_count].kp = kp;
	memcpy(params[param_count].defaults, kp->arg, kp->size);
	param_count++;
}

int param_set_uint(const char *value, struct kernel_param *kp)
{
	char *end;
	unsigned long number;

	if (value[0] == '\0' || value[0] == '-')
		return -EINVAL;
	number = strtoul(value, &end, 0);
	if (*end != '\0' || number > 0xffffffffUL)
		return -EINVAL;
	*(unsigned int *)kp->arg = (unsigned int)number;
	return 0;
}

int param_get_uint(char *buffer, unsigned int size, struct kernel_param *kp)
{
	return snprintf(buffer, size, "%u", *(unsigned int *)kp->arg);
}

static struct param_slot *find_param(const char *name, size_t length)
{
	int i;

	for (i = 0; i < param_count; i++) {
		const char *own = params[i].kp->name;
		if (strlen(own) == length && strncmp(own, name, length) == 0)
			return &params[i];
	}
	return NULL;
}

static void restore_defaults(void)
{
	int i;

	for (i = 0; i < param_count; i++)
		memcpy(params[i].kp->arg, params[i].defaults, params[i].kp->size);
}

/* Sets one "name=value" word: 0, -ENOENT or -EINVAL. */
static int set_param_word(const char *word, size_t length)
{
	char value[MAX_PARAM_WORD];
	const char *equals = memchr(word, '=', length);
	size_t name_length = equals ? (size_t)(equals - word) : length;
	size_t value_length = equals ? length - name_length - 1 : 0;
	struct param_slot *slot = find_param(word, name_length);

	if (!slot)
		return -ENOENT;
	if (!equals || value_length >= sizeof(value))
		return -EINVAL;
	memcpy(value, equals + 1, value_length);
	value[value_length] = '\0';
	return slot->kp->set(value, slot->kp);
}

static int set_params(const char *text)
{
	while (text && *text) {
		size_t length;
		int ret;

		text += strspn(text, " ");
		length = strcspn(text, " ");
		if (length == 0)
			break;
		ret = set_param_word(text, length);
		if (ret)
			return ret;
		text += length;
	}
	return 0;
}

int ksim_module_load(const char *text)
{
	int ret;

	pthread_mutex_lock(&loader_lock);
	if (loaded || loading) {
		pthread_mutex_unlock(&loader_lock);
		return -EEXIST;
	}
	restore_defaults();
	ret = set_params(text);
	if (ret) {
		pthread_mutex_unlock(&loader_lock);
		return ret;
	}
	loading = 1;
	__this_module.refcount = 0;
	pthread_mutex_unlock(&loader_lock);

	ret = init_module();

	pthread_mutex_lock(&loader_lock);
	loading = 0;
	loaded = ret == 0;
	pthread_mutex_unlock(&loader_lock);
	return ret;
}

int ksim_module_unload(void)
{
	pthread_mutex_lock(&loader_lock);
	if (!loaded) {
		pthread_mutex_unlock(&loader_lock);
		return -ENOENT;
	}
	if (__this_module.refcount > 0) {
		pthread_mutex_unlock(&loader_lock);
		return -EBUSY;
	}
	loaded = 0;
	loading = 1;
	pthread_mutex_unlock(&loader_lock);

	cleanup_module();

	pthread_mutex_lock(&loader_lock);
	loading = 0;
	pthread_mutex_unlock(&loader_lock);
	return 0;
}

int ksim_module_loaded(void)
{
	int state;

	pthread_mutex_lock(&loader_lock);
	state = loaded;
	pthread_mutex_unlock(&loader_lock);
	return state;
}

const char *ksim_module_license(void)
{
	return ksim_declared_license ? ksim_declared_license : "";
}

int try_module_get(struct module *module)
{
	int taken;

	pthread_mutex_lock(&loader_lock);
	taken = module == &__this_module && loaded;
	if (taken)
		module->refcount++;
	pthread_mutex_unlock(&loader_lock);
	return taken;
}

void module_put(struct module *module)
{
	pthread_mutex_lock(&loader_lock);
	if (module == &__this_module && module->refcount > 0)
		module->refcount--;
	pthread_mutex_unlock(&loader_lock);
}

int ksim_param_perm(const char *name)
{
	struct param_slot *slot;
	int perm;

	pthread_mutex_lock(&loader_lock);
	slot = find_param(name, strlen(name));
	perm = slot ? (int)slot->kp->perm : -ENOENT;
	pthread_mutex_unlock(&loader_lock);
	return perm;
}

int ksim_param_show(const char *name, char *buffer, size_t size)
{
	char value[64];
	struct param_slot *slot;
	int length = -ENOENT;

	pthread_mutex_lock(&loader_lock);
	slot = find_param(name, strlen(name));
	if (slot) {
		slot->kp->get(value, sizeof(value), slot->kp);
		length = snprintf(buffer, size, "%s\n", value);
	}
	pthread_mutex_unlock(&loader_lock);
	return length;
}
