/*
 * Scoped helpers that replace process-wide state for one test and put it right when they are
 * destroyed. Keep each one alive for as long as the code under test may use that state.
 */
#pragma once

#include "support/LogCapture.h"
#include "util/CriticalAlert.h"
#include "util/Logger.h"

#include <QByteArray>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace velm::test {

/// Records critical alerts instead of showing them while alive.
class AlertCapture {
public:
    AlertCapture()
    {
        // The presenter holds this object's address, so the destructor must clear it before the
        // list of alerts goes away.
        setCriticalAlertPresenter([this](const QString& message, const QString& text) {
            alerts.append({message, text});
        });
    }
    ~AlertCapture() { setCriticalAlertPresenter({}); }
    QList<QPair<QString, QString>> alerts;
};

/// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            // A variable that was unset before is removed again, not left behind as an empty one.
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    void set(const char* name, const QString& value)
    {
        save(name);
        qputenv(name, value.toUtf8());
    }
    void unset(const char* name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char* name)
    {
        // Only the first change is recorded, so setting a variable twice still restores the value
        // from before the test.
        if (m_saved.count(name))
            return;
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace velm::test
