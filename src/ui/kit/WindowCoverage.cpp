/*
 * Answers whether a window, or a widget inside one, is hidden by other windows. Widgets are turned
 * into native window ids for the CoverageWatch, and its changed reports are turned back from ids
 * into coverageChanged for the followed widgets. Calls on a window without a native id do nothing
 * or answer "not covered", so follow and setHidesBehind take effect only when called once the id
 * exists.
 */
#include "ui/kit/WindowCoverage.h"

#include "ui/kit/CompositorStatus.h"
#include "ui/kit/X11CoverageWatch.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtMath>

namespace velm {

namespace {

/// A window system that does not tell: nothing is covered.
class NoCoverageWatch final : public CoverageWatch {
public:
    using CoverageWatch::CoverageWatch;
    void follow(quintptr) override {}
    void forget(quintptr) override {}
    bool isFullyCovered(quintptr) const override { return false; }
};

} // namespace

WindowCoverage::WindowCoverage(std::unique_ptr<CoverageWatch> watch, QObject* parent)
    : QObject(parent), m_watch(std::move(watch))
{
    connect(m_watch.get(), &CoverageWatch::changed, this, [this](quintptr id) {
        // Destroyed windows have become null in the list; they go first because the loop
        // dereferences its entries unchecked.
        m_windows.removeAll(nullptr);
        for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
            if (window->internalWinId() == id)
                emit coverageChanged(window);
        }
    });
}

WindowCoverage::~WindowCoverage() = default;

void WindowCoverage::follow(QWidget& window)
{
    const quintptr id = window.internalWinId();
    if (!id)
        return;
    if (!m_windows.contains(&window)) {
        m_windows.append(&window);
        // The id is captured by value because the widget part is already gone when destroyed is
        // emitted. With the watch as context, the connection ends if the watch goes first.
        connect(&window, &QObject::destroyed, m_watch.get(), [watch = m_watch.get(), id] { watch->forget(id); });
    }
    m_watch->follow(id);
}

bool WindowCoverage::isFullyCovered(const QWidget& window) const
{
    const quintptr id = window.internalWinId();
    return id && m_watch->isFullyCovered(id);
}

bool WindowCoverage::isCovered(const QWidget& widget) const
{
    const QWidget* top = widget.window();
    const quintptr id = top->internalWinId();
    if (!id)
        return false;
    if (m_watch->isFullyCovered(id))
        return true;
    const std::optional<QRegion> uncovered = m_watch->uncoveredRegion(id);
    // Without a region the widget counts as seen. An empty widget would intersect nothing and pass
    // for covered, so it is turned away here.
    if (!uncovered || widget.size().isEmpty())
        return false;
    const qreal ratio = top->devicePixelRatioF();
    // Rounded outwards, so a partly touched pixel still counts as seen: at ratio 1.5, x 11 and
    // width 21 give 16.5 to 48, widened to 16 to 48.
    const QRectF area(QPointF(widget.mapTo(top, QPoint(0, 0))) * ratio, QSizeF(widget.size()) * ratio);
    return !uncovered->intersects(area.toAlignedRect());
}

void WindowCoverage::setHidesBehind(QWidget& window, const QRegion& area)
{
    const quintptr id = window.internalWinId();
    if (!id)
        return;
    // The list only records which windows have their cleanup connection, so repeated calls add no
    // second one; the area is passed on every time.
    if (!m_hiding.contains(&window)) {
        m_hiding.removeAll(nullptr);
        m_hiding.append(&window);
        connect(&window, &QObject::destroyed, m_watch.get(),
                [watch = m_watch.get(), id] { watch->setHidesBehind(id, QRegion()); });
    }
    const qreal ratio = window.devicePixelRatioF();
    if (qFuzzyCompare(ratio, 1.0)) {
        m_watch->setHidesBehind(id, area);
        return;
    }
    // Only the native pixels wholly inside.
    QRegion native;
    for (const QRect& rect : area) {
        const QRectF scaled(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio);
        // Rounded inwards, with 1 taken off because QRect's corners are inclusive: at ratio 1.5, x
        // 1 and width 3 give 1.5 to 6, so pixels 2 to 5.
        native += QRect(QPoint(qCeil(scaled.left()), qCeil(scaled.top())),
                        QPoint(qFloor(scaled.right()) - 1, qFloor(scaled.bottom()) - 1));
    }
    m_watch->setHidesBehind(id, native);
}

std::unique_ptr<CoverageWatch> WindowCoverage::platformWatch()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11CoverageWatch>(CompositorStatus::shared());
    return std::make_unique<NoCoverageWatch>();
}

WindowCoverage& WindowCoverage::shared()
{
    // Lives as long as the application; made after it, so the platform is known.
    static auto* platform = new WindowCoverage(platformWatch(), qApp);
    return *platform;
}

} // namespace velm
