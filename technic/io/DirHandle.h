#ifndef DIR_HANDLE_H
#define DIR_HANDLE_H

#include <dirent.h>

#include <memory>

// An open directory stream, closed when the handle goes.
struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

#endif
