#ifndef PSEUDO_TERMINAL_H
#define PSEUDO_TERMINAL_H

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

// A pseudo-terminal pair standing for a serial line in tests: the code under
// test opens the slave by its path, the test's peer talks on the master.
//
// Owns the master and one descriptor of its own on the slave, both closed at
// destruction. The slave descriptor is never read; it keeps the line from
// hanging up while the code under test opens and closes its own descriptors,
// and lets a test read the line settings. A pseudo-terminal has no line
// status register (TIOCSERGETLSR fails) and refuses fsync.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_nMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_nMaster < 0 || grantpt(m_nMaster) != 0 || unlockpt(m_nMaster) != 0)
            return;
        char name[128] = {};
        if (ptsname_r(m_nMaster, name, sizeof name) != 0)
            return;
        m_nSlave = ::open(name, O_RDWR | O_NOCTTY);
        if (m_nSlave < 0)
            return;
        termios attributes{};
        tcgetattr(m_nMaster, &attributes);
        cfmakeraw(&attributes);
        tcsetattr(m_nMaster, TCSANOW, &attributes);
        m_strSlavePath = name;
    }
    ~PseudoTerminal()
    {
        if (m_nSlave >= 0)
            ::close(m_nSlave);
        if (m_nMaster >= 0)
            ::close(m_nMaster);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// False when the pair could not be made.
    bool isOpen() const { return !m_strSlavePath.empty(); }
    /// The peer's end of the line.
    int master() const { return m_nMaster; }
    /// The device path that the code under test opens.
    const std::string& slavePath() const { return m_strSlavePath; }
    /// The slave's current settings; false when they cannot be read.
    bool slaveAttributes(termios& attributes) const { return tcgetattr(m_nSlave, &attributes) == 0; }
    /// The bytes that have reached the slave and that no one has read yet; -1 when unknown.
    int slaveUnread() const
    {
        int count = 0;
        return ioctl(m_nSlave, FIONREAD, &count) == 0 ? count : -1;
    }

private:
    int m_nMaster = -1;
    int m_nSlave = -1;
    std::string m_strSlavePath;
};

#endif
