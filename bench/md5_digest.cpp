// Digests files with the integrity tool's getFileMD5Code, for the benchmark
// against md5sum; prints one line per file as md5sum does ("<digest>  <path>",
// in the tool's upper case).
//
// usage: md5-digest FILE...
// exit status: 0 when every file was digested, 1 when one could not be read.

#include <cstdio>
#include <string>

#include "MD5CodeTool.h"

int main(int argc, char** argv)
{
    const MD5CodeTool tool;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string digest;
        if (tool.getFileMD5Code(argv[i], digest) == 1) {
            printf("%s  %s\n", digest.c_str(), argv[i]);
        } else {
            fprintf(stderr, "md5-digest: cannot read %s\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
