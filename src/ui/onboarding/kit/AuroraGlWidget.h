#pragma once

#include "ui/onboarding/kit/AuroraConfig.h"

#include <QColor>
#include <QOpenGLWidget>

#include <functional>
#include <memory>

namespace velm {

class AuroraGlProgram;

/// The OpenGL face of an aurora view: clears to the underlay colour and
/// draws the frame whose uniforms `frameSource` gives for its pixel size.
/// Takes no pointer events. Reports `failed` when the program does not
/// build in its context, so the owner can fall back to the processor.
class AuroraGlWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    using FrameSource = std::function<AuroraUniforms(float width, float height)>;

    AuroraGlWidget(FrameSource frameSource, QWidget* parent = nullptr);
    ~AuroraGlWidget() override;

    void setUnderlay(const QColor& color);

signals:
    void failed();
    void frameDrawn();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseGl();

    FrameSource m_frameSource;
    std::unique_ptr<AuroraGlProgram> m_program;
    QColor m_underlay = Qt::transparent;
    bool m_failed = false;
};

} // namespace velm
