#ifndef PELORIN_RUN_H
#define PELORIN_RUN_H

#include <string>

// The runs of the update tool's command types, and its success marker, the
// file "MCUUpdateSuccess" in the working directory. Single-threaded; each
// run returns 1 for success and 0 for failure (main does not use them).

inline constexpr const char SUCCESS_MARKER[] = "MCUUpdateSuccess";
inline constexpr int UPDATE_ATTEMPTS = 2;
inline constexpr int ATTEMPT_PAUSE_SEC = 20;

/// Type 1: up to UPDATE_ATTEMPTS updates of the whole list, ATTEMPT_PAUSE_SEC
/// apart, with the watchdog kept fed; the marker is removed first, created
/// after a successful attempt and removed after a failed one.
/// @returns 1 after a successful attempt; 0 when both failed or the configuration could not be read.
int runUpdate(const std::string& configPath, const std::string& imageDir, int timeout);
/// Type 2. @returns 1 when the reboot request was written, else 0.
int runReboot(const std::string& configPath, const std::string& imageDir, int timeout);
/// Type 3. @returns 1 when the reset request was written, else 0.
int runReset(const std::string& configPath, const std::string& imageDir, int timeout);

/// Creates the empty marker, keeping an existing one. @returns 1, or 0.
int createSuccessMarker();
/// @returns 1 when the marker was removed, else 0 (also when there was none).
int removeSuccessMarker();

#endif
