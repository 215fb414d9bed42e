/*
 * Draws a snapshot bent into a moving shape, in a see-through OpenGL window. Images are only
 * converted and marked dirty when handed over; paintGL uploads them, since a context is current
 * there. Each paint then asks beginFrame for the progress, derives rows, mesh, outline and shadow
 * from it, and draws back to front: shadow, textured shape, rim. Colours are premultiplied
 * throughout, which the blend function and both shader paths count on. The images stay in memory
 * so that a new context can be filled again.
 */
#include "ui/opengl/module/GenieGlWindow.h"

#include <genie/GenieMesh.h>
#include <genie/GenieOutline.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velm {

namespace {

const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 texcoord;
attribute float alpha;
uniform vec2 viewSize;
varying vec2 vTexcoord;
varying float vAlpha;
void main()
{
    vTexcoord = texcoord;
    vAlpha = alpha;
    gl_Position = vec4(position.x / viewSize.x * 2.0 - 1.0, 1.0 - position.y / viewSize.y * 2.0, 0.0, 1.0);
}
)";

// Solid layers multiply a premultiplied colour by the vertex alpha. The
// shape layer lays the snapshot (mixed with the launch picture) over the
// material in one pass.
const char* kFragmentShader = R"(
uniform float textured;
uniform vec4 color;
uniform sampler2D snapshot;
uniform sampler2D launch;
uniform float launchMix;
uniform float opacity;
varying vec2 vTexcoord;
varying float vAlpha;
void main()
{
    vec4 solid = color * vAlpha;
    vec4 picture = mix(texture2D(snapshot, vTexcoord), texture2D(launch, vTexcoord), launchMix);
    vec4 shape = picture + solid * (1.0 - picture.a);
    gl_FragColor = mix(solid, shape, textured) * opacity;
}
)";

// Stops at the first stage that fails to compile. The comma expression binds the three locations
// before link(), the point at which they take effect; paintGL uses the same numbers 0, 1 and 2.
bool buildProgram(QOpenGLShaderProgram& program)
{
    return program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
           program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) &&
           (program.bindAttributeLocation("position", 0), program.bindAttributeLocation("texcoord", 1),
            program.bindAttributeLocation("alpha", 2), program.link());
}

// Position in logical pixels with y down, texture coordinate, then alpha. paintGL passes the
// struct's size as the stride, so the fields are read in place.
struct Vertex {
    float x, y, u, v, a;
};

} // namespace

// Tries the shaders on a throwaway program, so a context must be current but no window is needed.
bool GenieGlWindow::programBuilds(QString* error)
{
    QOpenGLShaderProgram program;
    const bool built = buildProgram(program);
    if (!built && error)
        *error = program.log();
    return built;
}

// An id of 0 means no texture has been created yet. The struct does not free it: releaseGl() does,
// with the context current.
struct GenieGlWindow::Texture {
    GLuint id = 0;
};

GenieGlWindow::GenieGlWindow(const GenieRenderInputs& inputs, Events events)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate), m_inputs(inputs), m_events(std::move(events)),
      m_snapshotTexture(std::make_unique<Texture>()), m_launchTexture(std::make_unique<Texture>()),
      m_material(236, 236, 236, 235)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // Without an alpha channel the transparent clear in paintGL could not let the desktop show
    // through. The format has to be set before the window is created.
    format.setAlphaBufferSize(8);
    setFormat(format);
}

GenieGlWindow::~GenieGlWindow()
{
    // Done here because the base class, which owns the context, is destroyed after this body.
    releaseGl();
}

// Runs from the destructor and when the context is about to go. A repeat call is harmless to the
// textures, as their ids are zeroed once deleted.
void GenieGlWindow::releaseGl()
{
    if (!context() || !isValid())
        return;
    makeCurrent();
    for (Texture* t : {m_snapshotTexture.get(), m_launchTexture.get()}) {
        if (t->id)
            glDeleteTextures(1, &t->id);
        t->id = 0;
    }
    m_program.reset();
    doneCurrent();
}

// A null image returns false and leaves nothing to draw: paintGL then stops after clearing. Does
// not ask for a repaint itself.
bool GenieGlWindow::loadTexture(const QImage& image)
{
    if (image.isNull()) {
        m_snapshot = QImage();
        return false;
    }
    // Matches the GL_RGBA and GL_UNSIGNED_BYTE layout that upload() declares, on any byte order.
    m_snapshot = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    m_snapshotDirty = true;
    return true;
}

// Unlike the snapshot, this picture is optional: without it the shape shows the snapshot to the
// end.
bool GenieGlWindow::loadLaunchTexture(const QImage& image)
{
    if (image.isNull()) {
        m_launch = QImage();
        return false;
    }
    m_launch = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    m_launchDirty = true;
    return true;
}

void GenieGlWindow::drawNow()
{
    // Schedules a repaint; paintGL does not run inside this call.
    update();
}

void GenieGlWindow::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

// Takes effect at the next paint and, unlike setOpacity(), does not request one.
void GenieGlWindow::setMaterialColor(const QColor& color)
{
    m_material = color;
}

// Paints into an offscreen target of the window's pixel size and reads it back; empty before the
// window has its OpenGL resources. It goes through paintGL, so it also calls beginFrame.
QImage GenieGlWindow::renderFrame()
{
    if (!isValid())
        return {};
    makeCurrent();
    QImage image;
    {
        // The inner scope destroys the target while the context is still current.
        QOpenGLFramebufferObject target(size() * devicePixelRatio());
        target.bind();
        paintGL();
        target.release();
        image = target.toImage();
    }
    doneCurrent();
    return image;
}

void GenieGlWindow::initializeGL()
{
    initializeOpenGLFunctions();
    m_program = std::make_unique<QOpenGLShaderProgram>();
    if (!buildProgram(*m_program))
        m_program.reset();
    // A new context holds no textures, so images loaded earlier are marked for upload again.
    m_snapshotDirty = !m_snapshot.isNull();
    m_launchDirty = !m_launch.isNull();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { releaseGl(); });
}

// Creates the texture on first use and refills the same one later. On false the caller drops its
// image.
bool GenieGlWindow::upload(Texture& texture, const QImage& image)
{
    if (!texture.id)
        glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Keeps linear filtering at the border from blending in the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
    return glGetError() == GL_NO_ERROR;
}

void GenieGlWindow::paintGL()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const qreal dpr = devicePixelRatio();
    // Device pixels: 400 × 300 at a ratio of 1.5 gives 600 × 450.
    const QSize pixels = size() * dpr;
    // A drawable of one pixel or less draws nothing.
    if (pixels.width() <= 1 || pixels.height() <= 1 || !m_program)
        return;
    if (m_snapshotDirty) {
        // Cleared before the attempt, so a failed upload is not repeated every frame.
        m_snapshotDirty = false;
        if (!upload(*m_snapshotTexture, m_snapshot))
            m_snapshot = QImage();
    }
    if (m_launchDirty) {
        m_launchDirty = false;
        if (!upload(*m_launchTexture, m_launch))
            m_launch = QImage();
    }
    // Comes before beginFrame, so a paint with nothing to show does not ask for a progress.
    if (m_snapshot.isNull())
        return;

    const double progress = m_events.beginFrame ? m_events.beginFrame() : 1.0;
    const GenieRenderInputs& in = m_inputs;
    const auto rows =
        genie::genieRows(genie::outlineInputs(in.layout, progress, in.windowRadius, in.pillRadius, in.pillHold));
    const genie::GenieMesh mesh = genie::genieMesh(in.layout, rows);
    const std::vector<genie::Point> outline = genie::genieOutlineLocal(in.layout, rows);
    const genie::ShadowAt shadow = genie::shadowAt(in.shadow, progress);

    glViewport(0, 0, pixels.width(), pixels.height());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_program->bind();
    // Logical size, while the viewport is in device pixels: x = 200 in a width of 400 maps to 0,
    // the centre, at any pixel ratio.
    m_program->setUniformValue("viewSize", QVector2D(float(width()), float(height())));
    m_program->setUniformValue("opacity", float(m_opacity));
    m_program->setUniformValue("snapshot", 0);
    m_program->setUniformValue("launch", 1);
    m_program->enableAttributeArray(0);
    m_program->enableAttributeArray(1);
    m_program->enableAttributeArray(2);

    auto draw = [this](const std::vector<Vertex>& vertices, GLenum mode, const std::vector<GLuint>* indices) {
        // These point into the vector itself, with no buffer object, so it must be non-empty and
        // outlive the draw call.
        m_program->setAttributeArray(0, GL_FLOAT, &vertices[0].x, 2, sizeof(Vertex));
        m_program->setAttributeArray(1, GL_FLOAT, &vertices[0].u, 2, sizeof(Vertex));
        m_program->setAttributeArray(2, GL_FLOAT, &vertices[0].a, 1, sizeof(Vertex));
        if (indices)
            glDrawElements(mode, GLsizei(indices->size()), GL_UNSIGNED_INT, indices->data());
        else
            glDrawArrays(mode, 0, GLsizei(vertices.size()));
    };
    const std::vector<GLuint> indices(mesh.indices.begin(), mesh.indices.end());
    auto premultiplied = [](const QColor& c, double alpha) {
        // The default material, 236 grey at alpha 235, becomes about 0.85 per channel with alpha
        // 0.92.
        const float a = float(c.alphaF() * alpha);
        return QVector4D(float(c.redF()) * a, float(c.greenF()) * a, float(c.blueF()) * a, a);
    };

    m_program->setUniformValue("textured", 0.0f);
    // Shadow: a soft ring from the shape's edge outwards, shifted down.
    // The shape itself covers the inside, so nothing is drawn there.
    if (shadow.opacity > 0 && shadow.radius > 0) {
        m_program->setUniformValue("color", premultiplied(Qt::black, shadow.opacity));
        const genie::ShadowRing ring = genie::shadowRing(outline, shadow.radius, shadow.yOffset);
        std::vector<Vertex> strip;
        strip.reserve(ring.inner.size() * 2);
        for (std::size_t i = 0; i < ring.inner.size(); ++i) {
            // The inner edge is the unshifted outline, so the ring meets the shape without a gap;
            // the index wraps should the ring have more points than the outline. Alpha falls from
            // 1 here to 0 outside.
            const genie::Point& edge = outline[i % outline.size()];
            strip.push_back({float(edge.x), float(edge.y), 0, 0, 1.0f});
            strip.push_back({float(ring.outer[i].x), float(ring.outer[i].y), 0, 0, 0.0f});
        }
        draw(strip, GL_TRIANGLE_STRIP, nullptr);
    }

    // The snapshot, on the material it was taken without (its backdrop is
    // not in the picture), turning into the launch picture near the pill.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_snapshotTexture->id);
    glActiveTexture(GL_TEXTURE1);
    // Without a launch picture the second sampler still gets a real texture, and the mix of 0
    // ignores it.
    glBindTexture(GL_TEXTURE_2D, m_launch.isNull() ? m_snapshotTexture->id : m_launchTexture->id);
    glActiveTexture(GL_TEXTURE0);
    // The argument is 0 at progress 0.75, 0.5 at 0.875 and 1 at the end.
    m_program->setUniformValue("launchMix", m_launch.isNull() ? 0.0f : float(genie::smooth((progress - 0.75) * 4)));
    m_program->setUniformValue("color", premultiplied(m_material, 1));
    m_program->setUniformValue("textured", 1.0f);
    std::vector<Vertex> shape;
    shape.reserve(mesh.vertices.size());
    for (const auto& v : mesh.vertices)
        shape.push_back({v.x, v.y, v.u, v.v, 1.0f});
    draw(shape, GL_TRIANGLES, &indices);

    // Rim along the edge.
    if (in.shadow.rimOpacity > 0) {
        std::vector<Vertex> rim;
        rim.reserve(outline.size());
        for (const auto& p : outline)
            rim.push_back({float(p.x), float(p.y), 0, 0, 1.0f});
        m_program->setUniformValue("textured", 0.0f);
        m_program->setUniformValue("color", premultiplied(Qt::black, in.shadow.rimOpacity));
        // The loop mode joins the last point to the first.
        draw(rim, GL_LINE_LOOP, nullptr);
    }
    // The array pointers refer to vectors local to this paint, so they must not stay enabled.
    m_program->disableAttributeArray(0);
    m_program->disableAttributeArray(1);
    m_program->disableAttributeArray(2);
    m_program->release();
}

} // namespace velm
