/*
 * Counting semaphores over one process-wide lock and wait queue: the count
 * and the sleepers of every semaphore change only under sem_lock, and up
 * wakes every sleeper to look at its own count again.
 */
#include <asm/semaphore.h>

#include <pthread.h>

#include "kernel_sim.h"

static pthread_mutex_t sem_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t sem_wait = PTHREAD_COND_INITIALIZER;

void sema_init(struct semaphore *sem, int count)
{
	pthread_mutex_lock(&sem_lock);
	sem->count = count;
	sem->sleepers = 0;
	pthread_mutex_unlock(&sem_lock);
}

void down(struct semaphore *sem)
{
	pthread_mutex_lock(&sem_lock);
	while (sem->count <= 0) {
		sem->sleepers++;
		pthread_cond_wait(&sem_wait, &sem_lock);
		sem->sleepers--;
	}
	sem->count--;
	pthread_mutex_unlock(&sem_lock);
}

void up(struct semaphore *sem)
{
	pthread_mutex_lock(&sem_lock);
	sem->count++;
	if (sem->sleepers > 0)
		pthread_cond_broadcast(&sem_wait);
	pthread_mutex_unlock(&sem_lock);
}

int ksim_sem_sleepers(struct semaphore *sem)
{
	int sleepers;

	pthread_mutex_lock(&sem_lock);
	sleepers = sem->sleepers;
	pthread_mutex_unlock(&sem_lock);
	return sleepers;
}
