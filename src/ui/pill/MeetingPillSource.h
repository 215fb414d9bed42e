#pragma once

#include <QDateTime>
#include <QObject>
#include <QRect>

#include <optional>
#include <vector>

namespace velm {

/// What the recorder pill reads of a running meeting: the session's state
/// and start, the meeting window's visibility, and the two level histories
/// of the meeting waveform. The application's own source reports no meeting
/// until meetings are recorded; tests and the gallery use fakes.
/// Main thread only.
class MeetingPillSource : public QObject {
    Q_OBJECT
public:
    enum class State { idle, recording, processing };
    struct Levels {
        std::vector<int> microphone;
        std::vector<int> system;
    };

    using QObject::QObject;

    virtual State state() const = 0;
    virtual std::optional<QDateTime> recordingStartedAt() const = 0;
    /// The meeting is to be thrown away when it finishes.
    virtual bool discardOnFinish() const = 0;
    virtual bool isWindowVisible() const = 0;
    virtual bool isWindowFocused() const = 0;
    virtual bool isModalPresented() const = 0;
    virtual Levels levels() const = 0;
    /// Restores the meeting window out of the pill and activates the application.
    virtual void expandMeetingWindowFromPill() = 0;
    /// Forgets the application to bring back after the window's genie.
    virtual void clearApplicationToRestore() = 0;
    /// The pointer rests on the pill during a meeting (true), or left it or
    /// the pill went away (false): the hidden window's restore is made
    /// ready ahead of a click, or no longer.
    virtual void armMeetingGenie(bool hovering) = 0;

signals:
    void stateChanged();
    void recordingStartedAtChanged();
    void windowChanged();
    /// `levels()` has new bars.
    void levelsChanged();
};

/// No meetings: always idle, no window.
class NoMeetingPillSource final : public MeetingPillSource {
public:
    using MeetingPillSource::MeetingPillSource;

    State state() const override { return State::idle; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    bool discardOnFinish() const override { return false; }
    bool isWindowVisible() const override { return false; }
    bool isWindowFocused() const override { return false; }
    bool isModalPresented() const override { return false; }
    Levels levels() const override { return {}; }
    void expandMeetingWindowFromPill() override {}
    void clearApplicationToRestore() override {}
    void armMeetingGenie(bool) override {}
};

/// The input-device menu the silent-microphone warning opens.
class InputDeviceMenuPresenter {
public:
    virtual ~InputDeviceMenuPresenter() = default;
    virtual bool isShown() const = 0;
    /// Opens the menu anchored at `anchor` (global coordinates).
    virtual void present(const QRect& anchor) = 0;
    virtual void dismiss() = 0;
};

} // namespace velm
