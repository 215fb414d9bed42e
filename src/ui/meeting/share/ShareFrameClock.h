#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

namespace velm {

class DisplayTicker;

/// The link reveal's per-frame clock: ticks once per display frame only
/// while it is running (while a reveal exists), and tells the time each
/// frame is drawn for from an injectable source. Main thread only.
class ShareFrameClock : public QObject {
    Q_OBJECT
public:
    using Source = std::function<QDateTime()>;
    /// An empty source reads the system clock.
    explicit ShareFrameClock(Source now = {}, QObject* parent = nullptr);

    QDateTime now() const;
    void setSource(Source now) { m_now = std::move(now); }

    void setRunning(bool running);
    bool isRunning() const;

signals:
    void tick();

private:
    Source m_now;
    DisplayTicker* m_ticker;
};

} // namespace velm
