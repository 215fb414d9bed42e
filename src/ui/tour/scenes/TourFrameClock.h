#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

namespace velm {

class DisplayTicker;

/// The one frame pace of the meetings tour's scenes. A scene acquires the
/// clock while something of it moves (a zoom, a desktop switch, a reveal)
/// and releases it when the motion is over or the scene is hidden; the
/// clock ticks only while at least one holder remains, so a tour that
/// shows still pictures costs nothing between animations. Each frame
/// carries the time of the time source, which tests replace to draw a
/// scene at a chosen moment. Main thread only.
class TourFrameClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
public:
    /// Seconds on a monotonic clock.
    using TimeSource = std::function<double()>;

    explicit TourFrameClock(QObject* parent = nullptr);
    ~TourFrameClock() override;

    /// Replaces the time source; an empty function restores the real
    /// monotonic clock.
    void setTimeSource(TimeSource source);
    double now() const;

    /// `holder` needs frames until it releases the clock or is destroyed.
    /// Acquiring twice counts once.
    void acquire(QObject* holder);
    void release(QObject* holder);
    bool isHeldBy(const QObject* holder) const { return m_holders.contains(holder); }
    int holderCount() const { return int(m_holders.size()); }
    bool isRunning() const { return !m_holders.isEmpty(); }

    /// Frames delivered since the clock was made: the counter that shows
    /// the tour idle between animations.
    qint64 frameCount() const { return m_frameCount; }
    /// Delivers one frame at once, as if the display had asked for it
    /// (a scene that has just changed state draws its first picture without
    /// waiting for the next tick). Does nothing while nobody holds the clock.
    void deliverFrame();

signals:
    /// One display frame; `now` is the time source's reading.
    void frame(double now);
    void runningChanged(bool running);

private:
    void holderDestroyed(QObject* holder);
    void updateTicker(bool wasRunning);

    TimeSource m_source;
    QSet<const QObject*> m_holders;
    DisplayTicker* m_ticker;
    qint64 m_frameCount = 0;
};

} // namespace velm
