#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace velm::test {

class DictationDesktop;

/// Records what a top-level window of a private desktop shows from the
/// moment it is mapped: the X server's pixels of the window, read again and
/// again as fast as the server answers, each frame kept when it differs
/// from the one before. What the user saw on screen in between is in the
/// frames, not only the settled result.
class WindowFrameRecorder {
public:
    struct Frame {
        QImage pixels;
        /// Milliseconds since the window was first seen mapped.
        qint64 sinceMapped = 0;
    };

    WindowFrameRecorder(const DictationDesktop& desktop, QString name) : m_desktop(desktop), m_name(std::move(name)) {}

    /// Waits up to `mapTimeoutMs` for the window titled `name` (from the
    /// start) to be mapped, then records its frames until `settled` is true
    /// (asked between frames) or `recordTimeoutMs` passed. False when the
    /// window never showed or `settled` never came true.
    bool record(int mapTimeoutMs, int recordTimeoutMs, const std::function<bool()>& settled);

    const QList<Frame>& frames() const { return m_frames; }
    /// Frames read, the unchanged ones included.
    int framesRead() const { return m_read; }

private:
    const DictationDesktop& m_desktop;
    QString m_name;
    QList<Frame> m_frames;
    int m_read = 0;
};

} // namespace velm::test
