#ifndef KW_BAD_ALLOC_H
#define KW_BAD_ALLOC_H

#include <new>

// The allocation error named by the tracking operators. Nothing constructs
// it: a failed allocation ends the program.
class KwBadAlloc : public std::bad_alloc
{
};

#endif
