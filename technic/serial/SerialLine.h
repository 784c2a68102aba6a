#ifndef SERIAL_LINE_H
#define SERIAL_LINE_H

// Line settings of a serial port open on a descriptor: raw mode, baud rate,
// data bits, stop-bit code and parity code. Shared by every owner of a port
// that opens its descriptor itself (the framework's UART and the firmware
// sender), so that both set a line the same way.
//
// Each call reads the current attributes itself, so the settings accumulate.
// Failing terminal calls are reported with perror, unsupported values on
// standard error; each call returns 1 when applied and 0 on failure. No lock:
// the owner of the descriptor serialises its use.

// Stop-bit codes: 0 one stop bit, 2 two stop bits (1 is refused silently).
inline constexpr int SERIAL_STOP_BITS_ONE = 0;
inline constexpr int SERIAL_STOP_BITS_TWO = 2;
// Parity codes: 0 none, 1 odd, 2 even; 3 and 4 clear parity generation only.
inline constexpr int SERIAL_PARITY_NONE = 0;
inline constexpr int SERIAL_PARITY_ODD = 1;
inline constexpr int SERIAL_PARITY_EVEN = 2;

/// Raw mode: no flow control, receiver on, modem lines ignored, no output
/// processing, no line editing or signals, input untranslated, and a read
/// returns what came within 3 s. Size, parity, stop bits and speed stay.
/// @returns 1 when applied, 0 on failure ("getattr error", "setattr error").
int serialSetRawMode(int fd);
/// @returns 1, also for a rate outside 115200/57600/38400/19200/9600/4800/
/// 2400/1200/300 (the port is then left as it was); 0 when applying failed ("tcsetattr fd1").
int serialSetBaudRate(int fd, int baudRate);
/// @returns the rate of the line's output speed (one of the rates above), or
/// 0 when the attributes cannot be read or the speed is none of them.
int serialGetBaudRate(int fd);
/// @returns 1 for 5 to 8 applied; 0 for other values (no message) or a failed terminal call.
int serialSetDataBits(int fd, int dataBits);
/// @returns 1 for the codes 0 and 2 applied; 0 for 1 (no message), other codes
/// ("Unsupported stop bits(%d)\n") or a failed terminal call.
int serialSetStopBits(int fd, int stopBits);
/// @returns 1 for the codes 0 to 4 applied; 0 for other codes ("Unsupported
/// parity\n") or a failed terminal call.
int serialSetParity(int fd, int parity);

/// For a port owner's setters: keeps value as the owner's setting when the
/// serialSet* call that it wraps applied it. @returns that call's result.
inline int keepSettingWhenApplied(int applied, int& setting, int value)
{
    if (applied == 1)
        setting = value;
    return applied;
}

#endif
