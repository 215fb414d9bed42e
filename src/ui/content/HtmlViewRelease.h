#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace velm {

class HtmlView;

/// Gives the web engine's memory back once no HTML view is shown: a while
/// after the last one was hidden or closed, every view gives its page back,
/// the spare page and the shared profile are deleted, so that the renderer
/// process ends, and the heap the pages used is returned to the system. A
/// spare loaded while no view was ever shown stays (it is there for the
/// first view). A view shown again starts a new profile in the running
/// engine. Main thread only.
class HtmlViewRelease : public QObject {
    Q_OBJECT
public:
    /// Long enough that a panel hidden and shown again within one task (the
    /// next dictation) keeps its page.
    static constexpr int kDefaultDelayMs = 15000;

    /// The one release of the process, made with the first view.
    static HtmlViewRelease& instance();

    void registerView(HtmlView* view);
    /// A view is being deleted (hidden or not).
    void unregisterView(HtmlView* view);
    /// No release while a view is shown.
    void viewShown(HtmlView* view);
    /// The release runs after the delay once no view is shown.
    void viewHidden(HtmlView* view);

    int shownViews() const { return int(m_shown.size()); }
    /// True while a release waits for its delay.
    bool isPending() const { return m_timer.isActive(); }
    /// Replaces the delay (tests); takes effect at the next hide.
    void setDelay(int milliseconds);

signals:
    /// The pages and the profile were deleted.
    void released();

private:
    using QObject::QObject;
    void startWhenNoneShown();
    void release();

    QTimer m_timer;
    std::vector<QPointer<HtmlView>> m_views;
    std::vector<HtmlView*> m_shown;
    int m_delayMs = kDefaultDelayMs;
};

} // namespace velm
