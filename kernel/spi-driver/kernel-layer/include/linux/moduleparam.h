/*
 * Module parameters: module_param(name, type, perm) makes the variable
 * settable as name=value when the module is loaded and readable (and, with a
 * write bit in perm, writable) in sysfs. Each parameter registers itself
 * with the loader before main.
 */
#ifndef KSIM_LINUX_MODULEPARAM_H
#define KSIM_LINUX_MODULEPARAM_H

#include <linux/types.h>

struct kernel_param {
	const char *name;
	unsigned int perm;
	/** 0, or -EINVAL for a value that is not of the parameter's type. */
	int (*set)(const char *value, struct kernel_param *kp);
	/** Writes the value as text, bounded by size; returns the text's length. */
	int (*get)(char *buffer, unsigned int size, struct kernel_param *kp);
	void *arg;
	unsigned int size;
};

int param_set_uint(const char *value, struct kernel_param *kp);
int param_get_uint(char *buffer, unsigned int size, struct kernel_param *kp);

void ksim_register_param(struct kernel_param *kp);

/* The C type of each parameter type; module_param checks the variable's. */
#define __param_type_uint unsigned int

#define module_param(name, type, perm)                                          \
	static inline __param_type_##type *__check_##name(void) { return &(name); } \
	static struct kernel_param __param_##name = {                           \
		#name, (perm), param_set_##type, param_get_##type,              \
		&(name), sizeof(name)};                                         \
	__attribute__((constructor)) static void __register_param_##name(void) \
	{                                                                       \
		ksim_register_param(&__param_##name);                           \
	}

#endif
