/*
 * Supplies NULL as a null void pointer unless already defined.
 */
#ifndef KSIM_LINUX_STDDEF_H
#define KSIM_LINUX_STDDEF_H

#ifndef NULL
#define NULL ((void *)0)
#endif

#endif
