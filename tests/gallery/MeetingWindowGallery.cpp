// The meeting window's frame in the gallery, drawn over a stand-in desktop
// so that its corners and tint show.
#include "MeetingWindowGallery.h"

#include "ui/kit/CompositorStatus.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/meeting/window/MeetingPanelWindow.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include <memory>

namespace velm::gallery {

namespace {

/// A busy desktop (a gradient with stripes) with the window drawn on it as
/// the window system would: its mask cuts it where it has one.
class DesktopBackdrop final : public QWidget {
public:
    static constexpr int kMargin = 24;

    explicit DesktopBackdrop(MeetingPanelWindow& window) : m_window(window)
    {
        setFixedSize(window.size() + QSize(2 * kMargin, 2 * kMargin));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient sky(0, 0, width(), height());
        sky.setColorAt(0, QColor(46, 98, 160));
        sky.setColorAt(1, QColor(214, 120, 62));
        painter.fillRect(rect(), sky);
        painter.setPen(QPen(QColor(255, 255, 255, 90), 6));
        for (int x = -height(); x < width(); x += 40)
            painter.drawLine(x, height(), x + height(), 0);
        const QPoint at(kMargin, kMargin);
        if (!m_window.mask().isEmpty())
            painter.setClipRegion(m_window.mask().translated(at));
        m_window.render(&painter, at, QRegion(), QWidget::DrawChildren);
    }

private:
    MeetingPanelWindow& m_window;
};

} // namespace

void shootMeetingWindow(const Shooter& shoot, ColorScheme scheme)
{
    for (const bool composited : {true, false}) {
        CompositorStatus status(std::make_unique<SettableCompositorWatch>(composited));
        MeetingPanelWindow::Options options;
        options.compositor = &status;
        options.screens = [] { return QList<ScreenArea>{}; };
        MeetingPanelWindow window(options);
        window.setPalette(paletteFor(scheme));
        window.ensurePolished();
        // A hidden window is cut to its shape when it is shown; do it now.
        QResizeEvent resized(window.size(), window.size());
        QCoreApplication::sendEvent(&window, &resized);
        DesktopBackdrop desktop(window);
        shoot(QStringLiteral("meeting-window-shell"),
              composited ? QStringLiteral("composited") : QStringLiteral("opaque"), desktop);
    }
}

} // namespace velm::gallery
