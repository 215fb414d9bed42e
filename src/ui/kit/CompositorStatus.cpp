#include "ui/kit/CompositorStatus.h"

#include "ui/kit/CompositorWatch.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/kit/X11CompositorWatch.h"

#include <QGuiApplication>
#include <QPointer>

namespace velm {

namespace {

QPointer<CompositorStatus> installedCompositorStatus;

} // namespace

CompositorStatus::CompositorStatus(std::unique_ptr<CompositorWatch> watch, QObject* parent)
    : QObject(parent), m_watch(std::move(watch)), m_composited(m_watch->isComposited())
{
    connect(m_watch.get(), &CompositorWatch::changed, this, &CompositorStatus::refresh);
}

CompositorStatus::~CompositorStatus() = default;

void CompositorStatus::refresh()
{
    const bool composited = m_watch->isComposited();
    if (composited == m_composited)
        return;
    m_composited = composited;
    emit compositedChanged(composited);
}

std::unique_ptr<CompositorWatch> CompositorStatus::platformWatch()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11CompositorWatch>();
    // Wayland composes every window; the off-screen platform has no desktop
    // behind its windows.
    return std::make_unique<SettableCompositorWatch>(true);
}

CompositorStatus& CompositorStatus::shared()
{
    if (installedCompositorStatus)
        return *installedCompositorStatus;
    // Lives as long as the application; made after it, so the platform is known.
    static auto* platform = new CompositorStatus(platformWatch(), qApp);
    return *platform;
}

void CompositorStatus::setShared(CompositorStatus* status)
{
    installedCompositorStatus = status;
}

} // namespace velm
