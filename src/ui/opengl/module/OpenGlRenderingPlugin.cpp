/*
 * Hands the loader's calls to the module's classes and keeps no state of its own. Call setHost()
 * before probe(): the probe logs through the writer it installs, and earlier lines are dropped.
 */
#include "ui/opengl/module/OpenGlRenderingPlugin.h"

#include "ui/opengl/module/AuroraGlWidget.h"
#include "ui/opengl/module/GenieGlWindow.h"
#include "ui/opengl/module/OpenGlContextProbe.h"
#include "ui/opengl/module/OpenGlModuleLog.h"
#include "ui/opengl/module/PaperGlWindow.h"
#include "ui/opengl/module/PaperRenderer.h"

namespace velm {

void OpenGlRenderingPlugin::setHost(const Host& host)
{
    OpenGlModuleLog::setWriter(host.log);
}

OpenGlProbe OpenGlRenderingPlugin::probe()
{
    return probeOpenGlContext();
}

AuroraGlLayer* OpenGlRenderingPlugin::createAuroraLayer(QWidget* parent, AuroraMask mask, AuroraGlLayer::Events events)
{
    // A raw pointer, with `parent` passed on to the widget, unlike the genie's and the paper's
    // surfaces, which the caller owns through unique_ptr.
    return new AuroraGlWidget(std::move(events), parent, mask);
}

std::unique_ptr<GenieGlSurface> OpenGlRenderingPlugin::createGenieSurface(const GenieRenderInputs& inputs,
                                                                          GenieGlSurface::Events events)
{
    return std::make_unique<GenieGlWindow>(inputs, std::move(events));
}

std::unique_ptr<PaperGlSurface> OpenGlRenderingPlugin::createPaperSurface(const QImage& snapshot,
                                                                          PaperGlSurface::Events events)
{
    return std::make_unique<PaperGlWindow>(snapshot, std::move(events));
}

double OpenGlRenderingPlugin::warmUpPaper()
{
    return PaperRenderer::warmUp();
}

} // namespace velm
