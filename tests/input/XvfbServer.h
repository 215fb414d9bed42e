#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace velm::test {

/// A private X server on a free display number, for the life of the object.
class XvfbServer {
public:
    /// Starts Xvfb and waits until it accepts connections; check isRunning().
    XvfbServer();
    ~XvfbServer();
    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; } ///< ":N"

private:
    std::unique_ptr<QProcess> m_process;
    QString m_display;
};

} // namespace velm::test
