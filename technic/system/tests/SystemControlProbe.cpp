// Test program: drives the system controls as a framework program would, so
// that tests can run them in a sandbox with the system's fixed paths.
// Usage: SystemControlProbe stop|run|reboot|restart <reason>
//        SystemControlProbe move <src> <dst>
//        SystemControlProbe copy <src> <dst> [<link target>]
//            prints the result and the command run; with a link target, a
//            symbolic link to it is first planted at the name of the
//            temporary file that this very copy is about to make
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "system/DiskManager.h"
#include "system/ReplacingCopy.h"
#include "system/ShellWord.h"
#include "system/SystemControl.h"

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "move") == 0)
        return DiskManager::moveFile(argv[2], argv[3]) == 1 ? 0 : 1;
    if ((argc == 4 || argc == 5) && strcmp(argv[1], "copy") == 0) {
        const std::string source = argv[2];
        if (argc == 5 && symlink(argv[4], temporaryCopyPath(argv[3]).c_str()) != 0)
            return 3;
        std::string command;
        const int result = replaceWithCopy(
            argv[3],
            [&source](const std::string& temporary, std::string& text) {
                text = copyCommand(source, temporary);
                return true;
            },
            nullptr, command);
        printf("%d %s\n", result, command.c_str());
        return 0;
    }
    if (argc != 3)
        return 2;
    const char* action = argv[1];
    const char* reason = argv[2];
    if (strcmp(action, "stop") == 0 || strcmp(action, "run") == 0) {
        setSystemRunningFlag(strcmp(action, "run") == 0, reason);
        struct stat info;
        printf("logged=%d flag=%d\n", stat("/mnt/mtd/log/Reboot.log", &info) == 0 ? 1 : 0,
               getSystemRunningFlag() ? 1 : 0);
    } else if (strcmp(action, "reboot") == 0) {
        rebootSystem(reason);
    } else if (strcmp(action, "restart") == 0) {
        restartProgram(reason);
    } else {
        return 2;
    }
    return 0;
}
