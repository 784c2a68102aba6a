// Sends one image with the firmware update tool's XMODEM-1K sender, as the
// update procedure does (115200 baud, 8N1, 15 s per wait), for the benchmark
// against sx. Notes go to standard output and to the note log given (by
// default nowhere).
//
// usage: xmodem-send DEVICE IMAGE [NOTE_LOG]
// exit status: 0 when the transfer succeeded, 1 when it failed, 2 for a wrong command line.

#include <cstdio>

#include "NoteLog.h"
#include "XmodemSender.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: xmodem-send DEVICE IMAGE [NOTE_LOG]\n");
        return 2;
    }
    setNoteLogPath(argc == 4 ? argv[3] : "/dev/null");
    XmodemSender sender;
    sender.setTimeout(15);
    if (sender.open(argv[1]) != 1 || sender.setBaudRate(115200) != 1 || sender.setDataBits(8) != 1 ||
        sender.setStopBits(0) != 1 || sender.setParity(0) != 1) {
        fprintf(stderr, "xmodem-send: cannot set up %s\n", argv[1]);
        return 1;
    }
    const int result = sender.sendFile(argv[2]);
    sender.close();
    return result == XmodemSender::SEND_OK ? 0 : 1;
}
