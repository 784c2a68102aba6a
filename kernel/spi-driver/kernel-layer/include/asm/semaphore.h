/*
 * Counting semaphores. down sleeps until the count is positive and takes one;
 * up gives one back and wakes the sleepers.
 */
#ifndef KSIM_ASM_SEMAPHORE_H
#define KSIM_ASM_SEMAPHORE_H

struct semaphore {
	int count;
	int sleepers;
};

void sema_init(struct semaphore *sem, int count);
void down(struct semaphore *sem);
void up(struct semaphore *sem);

#endif
