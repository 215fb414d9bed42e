/*
 * Builds the aurora's shader program with a tiny vertex buffer, then draws a frame by setting the
 * uniforms and blending one triangle over the bound framebuffer. build() must succeed before
 * draw() does anything, and both need the same OpenGL context current.
 */
#include "ui/opengl/module/AuroraGlProgram.h"

#include "ui/opengl/module/AuroraShaderSource.h"

#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace velm {

// Defaulted here rather than in the header, where the Qt classes are only declared: unique_ptr
// needs the complete types to delete them.
AuroraGlProgram::AuroraGlProgram() = default;

AuroraGlProgram::~AuroraGlProgram() = default;

bool AuroraGlProgram::build(QString* error, AuroraMask mask)
{
    m_program = std::make_unique<QOpenGLShaderProgram>();
    bool ok = m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, AuroraShaderSource::vertex()) &&
              m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, AuroraShaderSource::fragment(mask));
    if (ok) {
        // A binding takes effect at the next link, so it comes first; draw() relies on location 0.
        m_program->bindAttributeLocation("vertexIndex", 0);
        ok = m_program->link();
    }
    if (!ok) {
        // The log belongs to the program, so it is copied out before the reset below.
        if (error)
            *error = m_program->log().trimmed();
        m_program.reset();
        return false;
    }
    // Vertex numbers, not positions: the vertex shader turns each into a corner. They are floats
    // because the attribute is one.
    const GLfloat indices[3] = {0, 1, 2};
    m_vertices = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    m_vertices->create();
    m_vertices->bind();
    m_vertices->allocate(indices, sizeof(indices));
    m_vertices->release();
    m_built = true;
    return true;
}

void AuroraGlProgram::draw(const AuroraUniforms& u)
{
    if (!m_built)
        return;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    m_program->bind();
    auto set2 = [&](const char* name, const AuroraVec2& v) { m_program->setUniformValue(name, v[0], v[1]); };
    auto set3 = [&](const char* name, const AuroraRgb& v) { m_program->setUniformValue(name, v[0], v[1], v[2]); };
    set2("resolution", u.resolution);
    m_program->setUniformValue("time", u.time);
    m_program->setUniformValue("scale", u.scale);
    m_program->setUniformValue("speed", u.speed);
    m_program->setUniformValue("warp", u.warp);
    m_program->setUniformValue("edge0", u.edge0);
    m_program->setUniformValue("edge1", u.edge1);
    m_program->setUniformValue("baseLum", u.baseLum);
    m_program->setUniformValue("glowLum", u.glowLum);
    // The uniform is an int in the shader, and OpenGL refuses a float value for it.
    m_program->setUniformValue("octaves", GLint(u.octaves));
    m_program->setUniformValue("tint", u.tint);
    m_program->setUniformValue("edgeReach", u.edgeReach);
    m_program->setUniformValue("alpha", u.alpha);
    m_program->setUniformValue("colorScale", u.colorScale);
    set2("pillCenter", u.pillCenter);
    set2("pillHalf", u.pillHalf);
    m_program->setUniformValue("pillCorner", u.pillCorner);
    m_program->setUniformValue("completion", u.completion);
    set3("paletteInner", u.paletteInner);
    set3("paletteMid", u.paletteMid);
    set3("paletteOuter", u.paletteOuter);

    gl->glEnable(GL_BLEND);
    // The colour already carries its alpha: a glow of alpha 0.25 is added as it is and keeps 0.75
    // of what lies beneath.
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_vertices->bind();
    m_program->enableAttributeArray(0);
    // Reads one float per vertex from the buffer bound just above, so that binding has to come
    // first.
    m_program->setAttributeBuffer(0, GL_FLOAT, 0, 1);
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    m_program->disableAttributeArray(0);
    m_vertices->release();
    gl->glDisable(GL_BLEND);
    m_program->release();
}

} // namespace velm
