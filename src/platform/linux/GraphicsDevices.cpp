#include "platform/GraphicsDevices.h"

#include <QDir>
#include <QFileInfo>

namespace velm {

bool mayHaveGpuDevice()
{
    // Mesa's drivers draw through a DRM device; NVIDIA's own through its control device.
    const QStringList drm = QDir(QStringLiteral("/dev/dri")).entryList(QDir::System | QDir::NoDotAndDotDot);
    return !drm.isEmpty() || QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
}

} // namespace velm
