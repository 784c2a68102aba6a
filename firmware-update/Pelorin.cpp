/*
 * Forwards each call unchanged to the PelorinImpl made in the constructor; the destructor is
 * defaulted here, where PelorinImpl is complete, as unique_ptr needs.
 */
#include "Pelorin.h"

#include "PelorinImpl.h"

Pelorin::Pelorin() : m_pImpl(std::make_unique<PelorinImpl>()) {}

Pelorin::~Pelorin() = default;

void Pelorin::setConfigFile(const std::string& path)
{
    m_pImpl->setConfigFile(path);
}

void Pelorin::setUpdateFilePath(const std::string& path)
{
    m_pImpl->setUpdateFilePath(path);
}

void Pelorin::setTimeout(int seconds)
{
    m_pImpl->setTimeout(seconds);
}

int Pelorin::init()
{
    return m_pImpl->init();
}

int Pelorin::update()
{
    return m_pImpl->update();
}

int Pelorin::reset()
{
    return m_pImpl->reset();
}

int Pelorin::reboot()
{
    return m_pImpl->reboot();
}
