#ifndef PELORIN_H
#define PELORIN_H

#include <memory>
#include <string>

class PelorinImpl;

// The update tool's facade: owns one PelorinImpl and forwards every call to
// it. Single-threaded; results 1 for success, 0 for failure.
class Pelorin
{
public:
    Pelorin();
    ~Pelorin();
    Pelorin(const Pelorin&) = delete;
    Pelorin& operator=(const Pelorin&) = delete;

    void setConfigFile(const std::string& path);
    void setUpdateFilePath(const std::string& path);
    void setTimeout(int seconds);
    /// @returns 1 when the configuration was read whole, else 0.
    int init();
    /// @returns 1 when every kind of controller of the list was served, else 0.
    int update();
    /// @returns 1 when the reset request was written, else 0.
    int reset();
    /// @returns 1 when the reboot request was written, else 0.
    int reboot();

private:
    std::unique_ptr<PelorinImpl> m_pImpl;
};

#endif
