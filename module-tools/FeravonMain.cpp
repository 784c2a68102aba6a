// Feravon: copies the files that belong to the fitted sensor type, through
// the command service.
//   Feravon
// No arguments; the outcome is printed, and the exit status is always 1.
#include "SensorFileCopier.h"

int main()
{
    SensorFileCopier copier;
    copier.run();
    return 1;
}
