#ifndef THREAD_INTERRUPTER_H
#define THREAD_INTERRUPTER_H

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

// Interrupts a thread's blocking system calls: from a delay on, it sends the
// thread SIGUSR1 (caught without SA_RESTART, so the call fails with EINTR)
// every 50 ms until it is destroyed. The no-op handler stays installed, as a
// signal sent last may still be on its way.
class ThreadInterrupter
{
public:
    ThreadInterrupter(pthread_t target, std::chrono::milliseconds delay)
    {
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, nullptr);
        m_sender = std::thread([this, target, delay] {
            std::this_thread::sleep_for(delay);
            while (!m_bStop) {
                pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }

    ~ThreadInterrupter()
    {
        m_bStop = true;
        m_sender.join();
    }

    ThreadInterrupter(const ThreadInterrupter&) = delete;
    ThreadInterrupter& operator=(const ThreadInterrupter&) = delete;

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_sender;
};

#endif
