// Siltane: adds the new-infrared parameters to the module configuration once,
// for a module marked as infrared whose GPIO line 38 reads non-zero.
//   Siltane
// No arguments; the outcome is printed, and the exit status is always 0.
#include "InfraredUpdater.h"

int main()
{
    InfraredUpdater updater;
    updater.updateModuleConfig();
    return 0;
}
