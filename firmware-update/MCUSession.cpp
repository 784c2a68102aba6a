/*
 * Wraps one serial port with its stored device name, line settings and read time-out. open applies
 * them, and close, SendCommand and RecvCommand each take the session mutex for exactly one call,
 * so frames from two threads never interleave, while each write and read is traced to the note
 * log.
 */
#include "MCUSession.h"

#include <cstdio>

#include "NoteLog.h"
#include "core/KwMutexGuard.h"

namespace
{
constexpr const char SESSION_SOURCE[] = "MCUSession";
constexpr int SEND_LOCK_LINE = 71;
constexpr int RECV_LOCK_LINE = 99;
// The send trace shows this many bytes; positions past the frame show 00.
constexpr int TRACED_BYTES = 9;
} // namespace

MCUSession::~MCUSession()
{
    close();
}

void MCUSession::setSerialParams(int baudRate, int dataBits, int stopBits, int parity)
{
    m_nBaudrate = baudRate;
    m_nDatabits = dataBits;
    m_nStopbits = stopBits;
    m_nParity = parity;
}

int MCUSession::open()
{
    printNoteFormat(" m_strDeviceName = %s\n m_nBaudrate = %d\n m_nDatabits = %d\n m_nStopbits = %d\n m_nParity = %d\n ",
                    m_strDeviceName.c_str(), m_nBaudrate, m_nDatabits, m_nStopbits, m_nParity);
    // Each port call returns 1 on success; when the setup fails the port stays open until close or
    // the destructor.
    if (m_port.open(m_strDeviceName) != 1)
        return -1;
    if (m_port.SetupSerial(m_nBaudrate, m_nDatabits, m_nStopbits, m_nParity) != 1)
        return -1;
    return 0;
}

int MCUSession::close()
{
    // Under the mutex, so that a frame another thread is writing is finished
    // before its descriptor goes away (and cannot reach a reused one).
    KwMutexGuard guard(m_mutex, SESSION_SOURCE, __LINE__);
    return m_port.close();
}

int MCUSession::SendCommand(const uint8_t* bytes, int length)
{
    KwMutexGuard guard(m_mutex, SESSION_SOURCE, SEND_LOCK_LINE);
    // Zeroed, so a frame shorter than nine bytes, or a null one, traces with trailing 00s; a
    // 7-byte frame ends in 00 00.
    uint8_t traced[TRACED_BYTES] = {};
    for (int i = 0; bytes != nullptr && i < length && i < TRACED_BYTES; ++i)
        traced[i] = bytes[i];
    printNoteFormat("SendCommand : %02x %02x %02x %02x %02x %02x %02x %02x %02x\n", traced[0], traced[1], traced[2],
                    traced[3], traced[4], traced[5], traced[6], traced[7], traced[8]);
    // A null frame writes zero bytes rather than passing its length on.
    return m_port.write(bytes, bytes == nullptr ? 0 : length);
}

int MCUSession::RecvCommand(uint8_t* buffer, int length)
{
    KwMutexGuard guard(m_mutex, SESSION_SOURCE, RECV_LOCK_LINE);
    printf("timeout : %d s\n", m_nTimeoutSec);
    // The mutex is held for the whole wait, so a sender on another thread blocks until this read
    // returns or times out.
    const int result = m_port.read(buffer, length, m_nTimeoutSec);
    printNote("RecvCommand : ");
    for (int i = 0; i < length; ++i)
        printNoteFormat("%02x ", buffer[i]);
    printNote("\n");
    return result;
}
