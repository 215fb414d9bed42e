#pragma once

#include "meeting/MeetingStreamingDiarizer.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velm {

class DiarizationModelSource;
class MeetingScheduler;

/// Loads a meeting's two channel diarizers ahead, while the meetings screen
/// shows, hands the pair to the meeting that starts, and drops it when the
/// screen has been hidden for a minute. Where speaker separation cannot run,
/// it publishes that and loads nothing. Main thread.
class MeetingDiarizerPreloader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    Q_PROPERTY(QString unavailableReason READ unavailableReasonText CONSTANT)
public:
    using Pair = std::pair<std::shared_ptr<MeetingStreamingDiarizer>, std::shared_ptr<MeetingStreamingDiarizer>>;
    static constexpr double kReleaseSeconds = 60;
    static constexpr auto kPreparingMessage = "Preparing on-device meeting audio\u2026";
    static constexpr auto kSystemMessage = "Loading Nemotron system-audio model (1 of 2)\u2026";
    static constexpr auto kMicrophoneMessage = "Loading Nemotron microphone model (2 of 2)\u2026";

    struct Dependencies {
        DiarizationModelSource& source;
        MeetingScheduler& scheduler;
        /// The meeting controller is idle (not recording or processing).
        std::function<bool()> meetingIsIdle = [] { return true; };
        std::function<bool()> isAuthorizingStart = [] { return false; };
        MeetingStreamingDiarizer::Limits limits;
    };

    explicit MeetingDiarizerPreloader(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingDiarizerPreloader() override;

    /// The meetings screen was shown or hidden.
    void setScreenVisible(bool visible);
    void preloadIfVisible();
    /// The loaded pair (system audio, microphone); throws the load's error.
    QCoro::Task<Pair> takeDiarizers();
    void scheduleRelease();

    const std::optional<QString>& message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }
    bool isReady() const { return m_isReady; }
    bool hasEntry() const { return m_entry != nullptr; }
    int loadsStarted() const { return m_loadsStarted; }
    /// Why speaker separation cannot run here; none where it can.
    std::optional<QString> unavailableReason() const;
    QString unavailableReasonText() const { return unavailableReason().value_or(QString()); }

signals:
    void messageChanged(const QString& message);
    void isReadyChanged(bool ready);

private:
    struct Entry;
    std::shared_ptr<Entry> startLoad();
    void discardEntry();
    void finishHandoff(const std::shared_ptr<Entry>& entry);
    void updateMessage(const QString& text, const QUuid& id);
    void setMessage(std::optional<QString> message);
    void setReady(bool ready);
    QCoro::Task<void> runLoad(std::shared_ptr<Entry> entry);
    QCoro::Task<void> runRelease(quint64 generation);

    Dependencies m_deps;
    std::optional<QString> m_message;
    bool m_isReady = false;
    std::shared_ptr<Entry> m_entry;
    bool m_screenVisible = false;
    quint64 m_releaseGeneration = 0;
    bool m_releasePending = false;
    int m_activeConsumers = 0;
    int m_loadsStarted = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
