/*
 * A loadable module as the loader sees it: its licence, its reference count
 * (taken by every open file of its devices) and its entry points. A module
 * without module_init/module_exit names its entry points init_module and
 * cleanup_module itself.
 */
#ifndef KSIM_LINUX_MODULE_H
#define KSIM_LINUX_MODULE_H

#include <linux/init.h>
#include <linux/moduleparam.h>
#include <linux/types.h>

struct module {
	const char *name;
	int refcount;
};

extern struct module __this_module;
#define THIS_MODULE (&__this_module)

/** Called by the loader; 0 or a negative code that fails the load. */
int init_module(void);
/** Called by the loader when the module is removed. */
void cleanup_module(void);

#define MODULE_LICENSE(licence) const char ksim_declared_license[] = licence

/** 1 and a reference taken while the module is loaded, else 0. */
int try_module_get(struct module *module);
void module_put(struct module *module);

#endif
