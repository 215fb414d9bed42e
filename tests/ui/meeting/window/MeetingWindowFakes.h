/*
 * Replaces the meeting controller, the live controls, the window, the frontmost-application source
 * and the activation service with fakes that run without a real meeting. A test writes plain
 * public fields to choose what a fake answers, and reads counters or lists to see what was asked
 * of it. The window fake also reports back: minimising, restoring and closing call the delegate it
 * was built with, so the code under test gets those callbacks inside the call.
 */
#pragma once

#include "platform/ApplicationActivation.h"
#include "platform/FrontmostApplication.h"
#include "ui/meeting/MeetingLiveControls.h"
#include "ui/meeting/MeetingLiveSource.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"
#include "ui/meeting/window/MeetingWindowSurface.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

namespace velm::test {

/// The meeting controller's state, set by the test.
class ScriptedMeetingSession final : public MeetingLiveSource {
public:
    State state() const override { return current; }
    bool usesRealtimeTranscription() const override { return false; }
    bool isMeetingPaused() const override { return false; }
    bool isMicMuted() const override { return false; }
    float inputLevel() const override { return 0; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    QString startTitle() const override { return {}; }
    std::optional<QString> detectedCallTitle() const override { return std::nullopt; }
    // Hands out a reference to the member, so it is valid as long as the session lives.
    const std::vector<WindowTranscriptSegment>& windowTranscriptSegments() override { return m_blocks; }
    std::optional<RecordingSegment> hypothesisSegment() const override { return std::nullopt; }
    QStringList knownSpeakerNames() const override { return {}; }
    std::shared_ptr<RecordingSession> session() const override { return nullptr; }
    std::shared_ptr<RecordingSession> lastFinishedSession() const override { return nullptr; }
    std::optional<Partial> partialSummary() const override { return std::nullopt; }
    std::optional<Final> lastSummary() const override { return std::nullopt; }
    void renameLiveTitle(const QString&) override {}
    void saveWindowNotes(const QString&, const QString&, const QString&, std::function<void(bool)> done) override
    {
        // An empty std::function throws when called, so the callback is checked first. Success is
        // reported before the call returns.
        if (done)
            done(true);
    }

    void setState(State next)
    {
        // Stored before the signal, so a slot that asks for state() already gets the new one.
        // Writing current directly changes the state without a signal.
        current = next;
        emit stateChanged();
    }
    State current = State::idle;

private:
    std::vector<WindowTranscriptSegment> m_blocks;
};

/// The live window's start command, counted.
class CountingLiveControls final : public MeetingLiveControls {
public:
    QCoro::Task<bool> startMeeting() override
    {
        ++starts;
        co_return true;
    }
    std::optional<QString> statusMessage() const override { return std::nullopt; }
    bool isMeetingPaused() const override { return false; }
    void pauseMeeting() override {}
    void resumeMeeting() override {}
    void renameLiveSpeaker(qint64, const QString&) override {}
    int starts = 0;
};

/// A meeting window that records what it is asked to do; its close tells
/// the delegate as the real window does.
class FakeMeetingWindow final : public MeetingWindowSurface {
public:
    // Kept as a reference: the delegate has to outlive this window.
    explicit FakeMeetingWindow(MeetingWindowDelegate& delegate) : m_delegate(delegate) {}

    // The widget is a member, so callers must not delete it. The flags below do not show or hide
    // it.
    QWidget* widget() override { return &m_widget; }
    void present() override
    {
        ++presents;
        shown = true;
        minimized = false;
        // Set keyOnPresent to false to play a window that comes up without getting the focus.
        key = keyOnPresent;
    }
    void activate() override
    {
        ++activations;
        // One activation also counts as one present, so a test comparing presents has to allow for
        // both.
        present();
    }
    bool isShown() const override { return shown && !minimized; }
    bool isKeyWindow() const override { return key; }
    void miniaturize() override
    {
        ++miniaturizes;
        // shown stays true, and isShown() turns false through minimized. The flags change before
        // the delegate is told, so its callback sees the minimised window.
        minimized = true;
        key = false;
        m_delegate.windowDidMiniaturize();
    }
    bool isMiniaturized() const override { return minimized; }
    void deminiaturize() override
    {
        ++deminiaturizes;
        // key is left false here; present() is what sets it again.
        minimized = false;
        m_delegate.windowDidDeminiaturize();
    }
    void closeDirectly() override
    {
        ++closes;
        // The delegate hears of the close while the window still counts as shown.
        m_delegate.windowWillClose();
        shown = false;
        key = false;
    }
    void clearFocus() override { ++focusClears; }

    /// The user's close command: asks the delegate first.
    bool userClose()
    {
        if (!m_delegate.windowShouldClose())
            return false;
        closeDirectly();
        return true;
    }

    bool keyOnPresent = true;
    bool shown = false;
    bool key = false;
    bool minimized = false;
    int presents = 0;
    int activations = 0;
    int miniaturizes = 0;
    int deminiaturizes = 0;
    int closes = 0;
    int focusClears = 0;

private:
    MeetingWindowDelegate& m_delegate;
    QWidget m_widget;
};

class ScriptedFrontmost final : public FrontmostApplicationSource {
public:
    std::optional<RunningApplication> frontmostApplication() override { return front; }
    // The handler is dropped, so changing front notifies nobody; it is seen at the next query.
    void setChangeHandler(std::function<void()>) override {}
    std::optional<RunningApplication> front;
};

class RecordingActivation final : public ApplicationActivation {
public:
    bool activate(const RunningApplication& application) override
    {
        activated.append(application);
        return true;
    }
    QList<RunningApplication> activated;
};

} // namespace velm::test
