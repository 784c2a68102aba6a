#ifndef MODULE_RECORD_H
#define MODULE_RECORD_H

#include <cstdint>
#include <string>

// One camera module of one hardware code in the module configuration
// (moduleConfig.xml): the module's id (the sensor type), the "parameters"
// text of its node under "Module" and the "detail" text of the item that
// names it. A plain value, copied into vectors; no lock. A new record has
// id 0 and empty texts. The setters return the record, so that one can be
// built in a single expression.
class ModuleRecord
{
public:
    ModuleRecord& setModuleId(int32_t id)
    {
        m_nModuleId = id;
        return *this;
    }
    int32_t getModuleId() const { return m_nModuleId; }
    ModuleRecord& setParameters(const std::string& parameters)
    {
        m_strParameters = parameters;
        return *this;
    }
    const std::string& getParameters() const { return m_strParameters; }
    ModuleRecord& setDetail(const std::string& detail)
    {
        m_strDetail = detail;
        return *this;
    }
    const std::string& getDetail() const { return m_strDetail; }

private:
    int32_t m_nModuleId = 0;
    std::string m_strParameters;
    std::string m_strDetail;
};

#endif
