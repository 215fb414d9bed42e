#pragma once

#include <map>
#include <optional>
#include <string>

namespace brontel {

// The environment variables Brontel reads: the process's own, or a fixed
// table in tests.
class Environment {
public:
    static Environment process();
    static Environment fromMap(std::map<std::string, std::string> values);

    std::optional<std::string> get(const std::string& name) const;
    // The value when set and not empty.
    std::optional<std::string> nonEmpty(const std::string& name) const;

private:
    bool m_useProcess = true;
    std::map<std::string, std::string> m_values;
};

}  // namespace brontel
