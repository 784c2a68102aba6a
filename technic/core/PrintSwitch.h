#ifndef PRINT_SWITCH_H
#define PRINT_SWITCH_H

// Trellisk, Corvane and Feravon carry a process-wide switch, on from start,
// that gates some framework diagnostics (file lock, XML load by name,
// directory operations, clock, log, serial settings dump). The other
// programs have no switch and always print them.

bool isPrintEnabled();
void setPrintEnabled(bool enabled);

/// Whether a gated diagnostic is printed now.
bool kwShouldPrint();

#endif
