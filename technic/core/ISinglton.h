#ifndef ISINGLTON_H
#define ISINGLTON_H

// Base of every process singleton: the registry deletes singletons through it.
class ISinglton
{
public:
    virtual ~ISinglton() = default;
};

#endif
