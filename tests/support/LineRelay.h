#ifndef LINE_RELAY_H
#define LINE_RELAY_H

#include <chrono>
#include <string>
#include <thread>

// Joins the master of a pseudo-terminal (the sender's serial line) to one end
// of a socket pair; a receiving program takes the other end as its standard
// input and output. A thread of its own copies the bytes both ways.
//
// Receivers such as lrzsz's rx drop their own input right after each byte
// they send, and once more on exit; on a pseudo-terminal, which answers
// within microseconds, that throws away the sender's reply. Behind a socket
// those drops do nothing, as on a real line where the reply takes its time.
//
// The receiver's bytes are held back until the sender has dropped its pending
// input (seen in packet mode), so that the receiver's first request is never
// among the bytes dropped. With a settle time, the line changes hands: the
// sender may drop its input several times while it sets the line up, so the
// held bytes wait until it has dropped none for the settle time, and what the
// sender wrote before that belongs to the line's earlier use and is not
// passed on. Owns the socket pair and the thread; the master stays the
// caller's. The destructor stops the thread.
class LineRelay
{
public:
    explicit LineRelay(int masterFd, std::chrono::milliseconds settle = std::chrono::milliseconds(0));
    ~LineRelay();
    LineRelay(const LineRelay&) = delete;
    LineRelay& operator=(const LineRelay&) = delete;

    /// False when the socket pair or the thread could not be made.
    bool isRunning() const { return m_thread.joinable(); }
    /// The descriptor to hand to the receiving program.
    int receiverEnd() const { return m_nReceiverEnd; }

private:
    using Clock = std::chrono::steady_clock;

    void run();
    bool copyFromSender();
    bool copyFromReceiver();
    void passHeldBytes();
    /// The poll time-out: until the settle time after the last drop, or none.
    int pollTimeoutMs() const;
    /// Releases the held bytes once the settle time has passed.
    void releaseWhenSettled();

    int m_nMaster;
    const std::chrono::milliseconds m_settle;
    int m_nRelayEnd = -1;
    int m_nReceiverEnd = -1;
    int m_nStopPipe[2] = {-1, -1};
    bool m_bReleased = false;
    bool m_bDropSeen = false;
    Clock::time_point m_lastDrop;
    std::string m_strHeld;
    std::thread m_thread;
};

#endif
