/*
 * Turns integer line settings into termios flags and applies them to an open descriptor. Each
 * public setter reads the current attributes, changes only its own flags and writes them back at
 * once, so the settings build up from call to call. Data bits, stop bits and parity go through
 * applyLineSetting with one of the change functions below, while raw mode and baud rate apply
 * their attributes themselves. The baud table works both ways: it turns a rate into a speed code
 * when setting, and turns the output speed code back into a rate when reading.
 */
#include "serial/SerialLine.h"

#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace
{
// Pairs the integer rate that callers pass with its termios speed constant; each lookup searches
// one column linearly.
struct BaudRateEntry
{
    int rate;
    speed_t speed;
};

// The rates a line can be set to.
constexpr BaudRateEntry BAUD_RATES[] = {
    {115200, B115200}, {57600, B57600}, {38400, B38400}, {19200, B19200}, {9600, B9600},
    {4800, B4800},     {2400, B2400},   {1200, B1200},   {300, B300},
};

// A read returns what came within this many tenths of a second.
constexpr cc_t READ_WAIT_TENTHS = 30;

bool changeDataBits(termios& attributes, int dataBits)
{
    static constexpr tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
    // The range check must come before the index, since 4 or 9 would read outside the four-entry
    // table; a refused size prints nothing.
    if (dataBits < 5 || dataBits > 8)
        return false;
    // CSIZE is cleared first because the size codes share those bits; OR-ing a smaller size over a
    // larger one would leave the larger one's bits set.
    attributes.c_cflag &= ~CSIZE;
    attributes.c_cflag |= SIZES[dataBits - 5];
    return true;
}

bool changeStopBits(termios& attributes, int stopBits)
{
    switch (stopBits) {
    case SERIAL_STOP_BITS_ONE:
        attributes.c_cflag &= ~CSTOPB;
        return true;
    case SERIAL_STOP_BITS_TWO:
        attributes.c_cflag |= CSTOPB;
        return true;
    // Code 1 returns false before the default branch, so unlike other unknown codes it prints no
    // message.
    case 1:
        return false;
    default:
        fprintf(stderr, "Unsupported stop bits(%d)\n", stopBits);
        return false;
    }
}

// Odd and even parity are checked without PARMRK: with it the line
// discipline doubles every received 0xFF and marks bad bytes with two more,
// bytes that the protocols on these lines would take for data.
bool changeParity(termios& attributes, int parity)
{
    switch (parity) {
    case SERIAL_PARITY_NONE:
        attributes.c_cflag &= ~PARENB;
        attributes.c_iflag &= ~INPCK;
        return true;
    case SERIAL_PARITY_ODD:
        // Odd parity sets PARODD, and the attributes carry over from the previous call, so even
        // parity below must clear PARODD explicitly.
        attributes.c_cflag |= PARENB | PARODD;
        attributes.c_iflag |= INPCK;
        // IGNPAR is cleared as well, so a byte with a parity error is not dropped; without PARMRK
        // it reaches the reader as a single zero byte.
        attributes.c_iflag &= ~(IGNPAR | PARMRK);
        return true;
    case SERIAL_PARITY_EVEN:
        attributes.c_cflag |= PARENB;
        attributes.c_cflag &= ~PARODD;
        attributes.c_iflag |= INPCK;
        attributes.c_iflag &= ~(IGNPAR | PARMRK);
        return true;
    // Codes 3 and 4 only clear PARENB, so PARODD and INPCK stay as an earlier call left them.
    case 3:
    case 4:
        attributes.c_cflag &= ~PARENB;
        return true;
    default:
        fprintf(stderr, "Unsupported parity\n");
        return false;
    }
}

// Reads the attributes, lets change adjust them, drops pending input and
// applies them at once.
int applyLineSetting(int fd, bool (*change)(termios&, int), int value)
{
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) {
        perror("SetupSerial 1");
        return 0;
    }
    // Nothing has been written yet when change refuses the value, so a refusal leaves the port as
    // it was.
    if (!change(attributes, value))
        return 0;
    // Pending input was received under the old framing and is dropped so it is not read as if it
    // matched the new one.
    tcflush(fd, TCIFLUSH);
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
        perror("SetupSerial 3");
        return 0;
    }
    return 1;
}
} // namespace

int serialSetRawMode(int fd)
{
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) {
        perror("getattr error");
        return 0;
    }
    tcflush(fd, TCIOFLUSH);
    attributes.c_cflag &= ~CRTSCTS;
    attributes.c_cflag |= CREAD | HUPCL | CLOCAL;
    attributes.c_oflag &= ~(OPOST | OLCUC | ONLCR | OCRNL | ONOCR | ONLRET);
    attributes.c_lflag &= ~(ISIG | ICANON | ECHO | ECHOE);
    // The whole input mode is zeroed, INPCK included, so raw mode applied after serialSetParity
    // turns parity checking off again.
    attributes.c_iflag = 0;
    // With VMIN 0 and VTIME 30, a read returns as soon as any byte is there, or with 0 bytes after
    // 3 s of silence.
    attributes.c_cc[VTIME] = READ_WAIT_TENTHS;
    attributes.c_cc[VMIN] = 0;
    tcflush(fd, TCIOFLUSH);
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
        perror("setattr error");
        return 0;
    }
    return 1;
}

int serialSetBaudRate(int fd, int baudRate)
{
    termios attributes{};
    tcgetattr(fd, &attributes);
    const auto* entry = std::find_if(std::begin(BAUD_RATES), std::end(BAUD_RATES),
                                     [baudRate](const BaudRateEntry& candidate) { return candidate.rate == baudRate; });
    // An unknown rate such as 14400 returns 1 without any terminal call, so the line keeps its
    // previous speed.
    if (entry == std::end(BAUD_RATES))
        return 1;
    tcflush(fd, TCIOFLUSH);
    // Both directions get the same code, although serialGetBaudRate reads back only the output
    // speed.
    cfsetispeed(&attributes, entry->speed);
    cfsetospeed(&attributes, entry->speed);
    tcflush(fd, TCIOFLUSH);
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
        perror("tcsetattr fd1");
        return 0;
    }
    tcflush(fd, TCIOFLUSH);
    return 1;
}

int serialGetBaudRate(int fd)
{
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0)
        return 0;
    // A speed code missing from the table, B0 for example, makes the result 0.
    const speed_t speed = cfgetospeed(&attributes);
    const auto* entry = std::find_if(std::begin(BAUD_RATES), std::end(BAUD_RATES),
                                     [speed](const BaudRateEntry& candidate) { return candidate.speed == speed; });
    return entry == std::end(BAUD_RATES) ? 0 : entry->rate;
}

int serialSetDataBits(int fd, int dataBits)
{
    return applyLineSetting(fd, changeDataBits, dataBits);
}

int serialSetStopBits(int fd, int stopBits)
{
    return applyLineSetting(fd, changeStopBits, stopBits);
}

int serialSetParity(int fd, int parity)
{
    return applyLineSetting(fd, changeParity, parity);
}
