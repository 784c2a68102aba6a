// A small program that the harness's own tests run inside the sandbox:
//   kwprobe PATH REQUEST
// opens PATH read-write, issues REQUEST (hex) with a null argument and prints
// "result=<r> errno=<e>". Exit status 1 when PATH cannot be opened.
//   kwprobe rename FROM TO
// renames FROM to TO and prints the same.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "rename") == 0) {
        const int result = std::rename(argv[2], argv[3]);
        std::printf("result=%d errno=%d\n", result, result < 0 ? errno : 0);
        return 0;
    }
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
