// A small program that the harness's own tests run inside the sandbox:
//   kwprobe PATH REQUEST
// opens PATH read-write, issues REQUEST (hex) with a null argument and prints
// "result=<r> errno=<e>". Exit status 1 when PATH cannot be opened.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int fd = argc == 3 ? open(argv[1], O_RDWR) : -1;
    if (fd < 0) {
        std::perror("kwprobe PATH REQUEST");
        return 1;
    }
    const int result = ioctl(fd, std::strtoul(argv[2], nullptr, 16), nullptr);
    std::printf("result=%d errno=%d\n", result, result < 0 ? errno : 0);
    close(fd);
    return 0;
}
