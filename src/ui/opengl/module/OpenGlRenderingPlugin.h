#pragma once

#include "ui/opengl/OpenGlRenderingInterface.h"

#include <QObject>

namespace velm {

/// The OpenGL module's entry: the probe, the aurora's widget, the genie's
/// and the paper's windows for the loader in the views library. Main thread
/// only.
class OpenGlRenderingPlugin : public QObject, public OpenGlRendering {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELM_OPENGL_RENDERING_IID)
    Q_INTERFACES(velm::OpenGlRendering)
public:
    void setHost(const Host& host) override;
    OpenGlProbe probe() override;
    AuroraGlLayer* createAuroraLayer(QWidget* parent, AuroraMask mask, AuroraGlLayer::Events events) override;
    std::unique_ptr<GenieGlSurface> createGenieSurface(const GenieRenderInputs& inputs,
                                                       GenieGlSurface::Events events) override;
    std::unique_ptr<PaperGlSurface> createPaperSurface(const QImage& snapshot, PaperGlSurface::Events events) override;
    double warmUpPaper() override;
};

} // namespace velm
