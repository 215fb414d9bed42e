#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace velm {

class MeetingViewModel;

/// The meeting window's plain keys: Space plays or pauses, the arrows scrub
/// by 5 seconds (both only where a saved meeting can be scrubbed and no
/// templates editor covers it), and Escape closes, in this order, the
/// transcript search, the templates editor, the speakers panel and, in the
/// review window, the window itself (from the notes, the title or the
/// transcript as from a button), which Ctrl+W closes too. In the live
/// window, Escape in those texts moves the focus on to the next control.
/// It watches the application's key presses while its view is shown and
/// acts only while its own meeting window is the active one, no modifier is
/// held, meetings are allowed and no share card is up; everything else
/// passes on untouched. Model changes are made after the key press
/// returns. Main thread only.
class MeetingWindowKeys final : public QObject {
    Q_OBJECT
public:
    static constexpr double kScrubStep = 5.0;

    /// `view` is the window content the keys belong to; `meetingsAllowed`
    /// tells whether the organisation lets meetings be used.
    MeetingWindowKeys(QWidget& view, MeetingViewModel& model, std::function<bool()> meetingsAllowed,
                      QObject* parent = nullptr);
    ~MeetingWindowKeys() override;

    /// Watches the key presses (the view is on screen) or stops.
    void setWatching(bool watching);
    bool isWatching() const { return m_watching; }
    /// A saved meeting with a length and its audio.
    bool canScrub() const;
    /// Whether the key press is the window's: true consumes it.
    bool handle(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// What the key does when it is the window's; none: it passes on.
    std::optional<std::function<void()>> decide(const QKeyEvent& event);
    bool ownsKeys() const;
    /// A saved meeting's own window (neither the live one nor the tour's).
    bool isReviewWindow() const;
    void closeWindow();
    /// Puts the focus on the next visible Tab stop after `text` that is no text.
    void moveFocusOutOf(QWidget* text);
    void queue(std::function<void()> change);

    QPointer<QWidget> m_view;
    MeetingViewModel& m_model;
    std::function<bool()> m_meetingsAllowed;
    bool m_watching = false;
};

} // namespace velm
