#pragma once

#include "ui/tour/flow/MeetingsOnboardingRoot.h"
#include "ui/windows/WindowPlacement.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace velm {

class CalendarServiceSource;
class CompositorStatus;
class DelayScheduler;
class GlassWindowShape;
class MeetingsCalendarConnection;
class MeetingsOnboardingFlow;
class OnboardingKnobs;
class SystemAudioPermission;
class UserDefaults;
class WindowActivationGuard;

/// The one window of the meetings tour: opened by itself the first time the
/// Meetings page is visited and on demand from the meetings list. Opening it
/// stores "prompt" as the detection mode when the user never chose one.
/// Every opening starts the tour afresh; closing it stops the permission
/// watch and the sample meeting. A frameless, rounded window of 480 × 600
/// centred over the settings window and kept on its screen; opaque and cut
/// to its outline without a compositor. Main thread only.
class MeetingsOnboardingWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr auto kShownKey = "meetingsOnboardingShown";
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 600;
    static constexpr qreal kCornerRadius = 12;

    struct Dependencies {
        UserDefaults& defaults;
        OnboardingKnobs& knobs;
        SystemAudioPermission& permission;
        /// The window to centre over (the settings window while visible); null: the screen.
        std::function<QWidget*()> anchorWindow;
        /// Null: the calendar step offers no connection.
        CalendarServiceSource* calendar = nullptr;
        /// Null: Qt timers.
        DelayScheduler* delays = nullptr;
        /// Empty: placeholders.
        MeetingsOnboardingRoot::SceneFactory makeScene;
        std::function<bool()> reduceMotion = [] { return false; };
        /// Null: the shared one.
        CompositorStatus* compositor = nullptr;
        /// Empty: the connected screens.
        std::function<QList<ScreenArea>()> screens;
        /// Whether the tour may take the focus (never during a dictation); null: always.
        const WindowActivationGuard* activation = nullptr;
    };

    explicit MeetingsOnboardingWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingsOnboardingWindowController() override;

    /// Opens the tour on a later turn unless it opened by itself before;
    /// remembers at once that it did.
    void showIfNeeded();
    /// Opens the tour, or brings the open one forward.
    void show();
    void closeWindow();

    bool isOpen() const { return m_window != nullptr; }
    QWidget* window() const { return m_window; }
    MeetingsOnboardingFlow* flow() const { return m_flow.get(); }
    MeetingsCalendarConnection* calendar() const { return m_calendar.get(); }
    MeetingsOnboardingRoot* root() const { return m_root; }
    GlassWindowShape* shape() const { return m_shape; }

    /// Where a window of `size` goes: centred over `anchor` (or the main
    /// screen without one) and pulled inside the screen it is on.
    static QPoint placement(QSize size, std::optional<QRect> anchor, const QList<ScreenArea>& screens);

signals:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tearDown();
    QList<ScreenArea> screens() const;

    Dependencies m_deps;
    QPointer<QWidget> m_window;
    bool m_activateOnFirstPaint = false;
    MeetingsOnboardingRoot* m_root = nullptr;
    GlassWindowShape* m_shape = nullptr;
    std::unique_ptr<MeetingsOnboardingFlow> m_flow;
    std::unique_ptr<MeetingsCalendarConnection> m_calendar;
};

} // namespace velm
