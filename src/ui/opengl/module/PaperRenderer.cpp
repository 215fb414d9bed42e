/*
 * Draws a sheet of paper with a soft shadow under it, from a snapshot texture and a triangle mesh.
 * Programs and the quad's buffer are cached per context share group, so a warm-up or an earlier
 * renderer spares the next one the compile; texture, mesh buffers and shadow targets belong to the
 * renderer. Call create(), then loadPaper(), then draw() per frame, with the same context current.
 * A frame goes silhouette, blur across, blur down, then shadow and sheet into the target.
 */
#include "ui/opengl/module/PaperRenderer.h"

#include "ui/meeting/paper/PaperMesh.h"
#include "ui/meeting/paper/PaperSheet.h"
#include "ui/meeting/paper/PaperUniforms.h"

#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace velm {

namespace {

// GLSL that both desktop OpenGL 2.1 and OpenGL ES 2 take. The sheet's sums
// run y up like OpenGL's clip space, and the snapshot is uploaded top row
// first, so the one flip is in quadVertex and the shadow's shift: OpenGL's
// framebuffer textures run bottom-up.
const char* kHeader = R"(
#ifdef GL_ES
precision highp float;
#endif
)";

// Shrinks the position, adds the origin and maps the sum to clip space. With a viewport 400 wide,
// origin 200 and position 100, x is 300 / 400 * 2 - 1 = 0.5; at vanish 1 it is 285 / 400 * 2 - 1 =
// 0.425. draw() repeats the first two steps on the processor, so both must change together.
const char* kPaperVertex = R"(
attribute vec2 position;
attribute vec2 uv;
attribute vec3 normal;
uniform vec2 viewport;
uniform vec2 origin;
uniform float vanish;
varying vec2 vUv;
varying vec3 vNormal;
void main()
{
    // The sheet shrinks about the hand while it vanishes.
    vec2 p = (position * (1.0 - 0.15 * vanish) + origin) / viewport * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
    vUv = uv;
    vNormal = normal;
}
)";

// Maps corners from -1..1 to texture coordinates 0..1 without a flip, since framebuffer textures
// run bottom-up too.
const char* kQuadVertex = R"(
attribute vec2 corner;
varying vec2 vUv;
void main()
{
    gl_Position = vec4(corner, 0.0, 1.0);
    vUv = (corner + 1.0) * 0.5;
}
)";

// Shared by the fragment programs: samples outside a texture read
// transparent black, and the card's rounded outline as a distance.
const char* kCommon = R"(
uniform vec2 cardSize;
uniform float cornerRadius;
vec4 tap(sampler2D s, vec2 p)
{
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0)
        return vec4(0.0);
    return texture2D(s, p);
}
float cardEdge(vec2 uv)
{
    vec2 halfSize = cardSize * 0.5;
    float rr = min(cornerRadius, min(halfSize.x, halfSize.y));
    vec2 q = abs(uv * cardSize - halfSize) - (halfSize - rr);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - rr;
}
)";

// The edge distance is in points, so 0.7 / scale softens about 0.7 pixels to either side. Shading
// follows how much less light a spot gets than a flat one: with light.z 0.8 and lit 0.6, turned is
// 0.25, and shading 0.4 multiplies the colour by 0.9. Dark paper is lightened instead, by an
// amount times c.a so that the colour stays premultiplied.
const char* kPaperFragment = R"(
uniform sampler2D paper;
uniform float scale;
uniform float shading;
uniform vec3 light;
uniform float strokeOpacity;
uniform float darkPaper;
uniform float vanish;
uniform float vanishBlur;
varying vec2 vUv;
varying vec3 vNormal;
void main()
{
    vec2 t = vec2(vUv.x, 1.0 - vUv.y);
    vec4 c = tap(paper, t);
    if (vanishBlur > 0.0) {
        float b = vanishBlur;
        c += tap(paper, t + vec2(b, 0.0)) + tap(paper, t - vec2(b, 0.0));
        c += tap(paper, t + vec2(0.0, b)) + tap(paper, t - vec2(0.0, b));
        c += tap(paper, t + vec2(b, b)) + tap(paper, t - vec2(b, b));
        c += tap(paper, t + vec2(b, -b)) + tap(paper, t - vec2(b, -b));
        c /= 9.0;
    }
    float d = cardEdge(vUv);
    float aa = 0.7 / scale;
    float mask = 1.0 - smoothstep(-aa, aa, d);
    float stroke = mask * smoothstep(-1.0 - aa, -1.0 + aa, d);
    float lit = max(dot(normalize(vNormal), light), 0.0);
    float flat_ = max(light.z, 0.0);
    float turned = clamp((flat_ - lit) / max(flat_, 0.001), 0.0, 1.0);
    vec3 rgb;
    if (darkPaper > 0.5) {
        rgb = c.rgb + shading * turned * c.a;
        rgb = mix(rgb, vec3(c.a), strokeOpacity * stroke);
    } else {
        rgb = c.rgb * (1.0 - shading * turned) * (1.0 - strokeOpacity * stroke);
    }
    gl_FragColor = vec4(rgb, c.a) * mask * (1.0 - vanish);
}
)";

// Writes alpha alone, from the snapshot's alpha and the sheet's own outline, so the shadow takes
// the sheet's shape.
const char* kSilhouetteFragment = R"(
uniform sampler2D paper;
varying vec2 vUv;
varying vec3 vNormal;
void main()
{
    float d = cardEdge(vUv);
    float mask = 1.0 - smoothstep(-0.5, 0.5, d);
    gl_FragColor = vec4(0.0, 0.0, 0.0, tap(paper, vec2(vUv.x, 1.0 - vUv.y)).a * mask);
}
)";

// Nine taps along the axis that stepSize gives. The weights add up to 0.227 + 2 * (0.194 + 0.121 +
// 0.054 + 0.016) = 0.997, so a solid area keeps its darkness. `reach` in draw() counts on the
// outermost tap being four steps away.
const char* kBlurFragment = R"(
uniform sampler2D source;
uniform vec2 stepSize;
varying vec2 vUv;
void main()
{
    float a = 0.227 * tap(source, vUv).a;
    a += 0.194 * (tap(source, vUv + stepSize).a + tap(source, vUv - stepSize).a);
    a += 0.121 * (tap(source, vUv + 2.0 * stepSize).a + tap(source, vUv - 2.0 * stepSize).a);
    a += 0.054 * (tap(source, vUv + 3.0 * stepSize).a + tap(source, vUv - 3.0 * stepSize).a);
    a += 0.016 * (tap(source, vUv + 4.0 * stepSize).a + tap(source, vUv - 4.0 * stepSize).a);
    gl_FragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Reading at vUv - shift moves the picture by +shift: with a viewport 400 high and an offset of
// -8, shift is -0.02 and the shadow lands 8 points lower.
const char* kCompositeFragment = R"(
uniform sampler2D source;
uniform vec2 shadowOffset;
uniform vec2 viewport;
uniform float shadowOpacity;
varying vec2 vUv;
void main()
{
    // Framebuffer textures run bottom-up: a shadow d points below the sheet
    // shows the silhouette from d points above.
    vec2 shift = shadowOffset / viewport;
    gl_FragColor = vec4(0.0, 0.0, 0.0, tap(source, vUv - shift).a * shadowOpacity);
}
)";

bool build(QOpenGLShaderProgram& program, const char* vertex, QByteArray fragment)
{
    const QByteArray header(kHeader);
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, header + vertex) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, header + fragment))
        return false;
    // Locations take effect at link, so they are bound before it. Names a program lacks do no
    // harm, and position and corner can share 0 because no program uses both. draw() relies on
    // these numbers.
    program.bindAttributeLocation("position", 0);
    program.bindAttributeLocation("uv", 1);
    program.bindAttributeLocation("normal", 2);
    program.bindAttributeLocation("corner", 0);
    return program.link();
}

// Keyed by share group because programs and buffers are shared within one: what one context
// compiled serves the others of its group.
std::map<QOpenGLContextGroup*, std::shared_ptr<PaperRenderer::Programs>>& programCache()
{
    static std::map<QOpenGLContextGroup*, std::shared_ptr<PaperRenderer::Programs>> cache;
    return cache;
}

} // namespace

// What the renderers of a share group have in common. Uniform values live in the programs, so
// draw() sets them anew per frame instead of relying on what another renderer left.
struct PaperRenderer::Programs {
    QOpenGLShaderProgram sheet;
    QOpenGLShaderProgram silhouette;
    QOpenGLShaderProgram blur;
    QOpenGLShaderProgram composite;
    unsigned quad = 0;

    bool build()
    {
        // The common part goes first because GLSL wants tap and cardEdge declared before their
        // use. velm:: is needed, as the member's name hides the free function.
        const QByteArray common(kCommon);
        return velm::build(sheet, kPaperVertex, common + kPaperFragment) &&
               velm::build(silhouette, kPaperVertex, common + kSilhouetteFragment) &&
               velm::build(blur, kQuadVertex, common + kBlurFragment) &&
               velm::build(composite, kQuadVertex, common + kCompositeFragment);
    }
};

namespace {

// The programs of the current context's share group, compiled on first use.
std::shared_ptr<PaperRenderer::Programs> programsForCurrentContext()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    QOpenGLContextGroup* group = context->shareGroup();
    auto& cache = programCache();
    if (auto found = cache.find(group); found != cache.end())
        return found->second;
    auto programs = std::make_shared<PaperRenderer::Programs>();
    // A failed build is not cached, so the next call tries again.
    if (!programs->build())
        return nullptr;
    // Triangle strip order: bottom left, bottom right, top left, top right.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    QOpenGLFunctions* gl = context->functions();
    gl->glGenBuffers(1, &programs->quad);
    gl->glBindBuffer(GL_ARRAY_BUFFER, programs->quad);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    cache.emplace(group, programs);
    // Without this, a later group at the same address would be given the programs of the dead one.
    QObject::connect(group, &QObject::destroyed, [group] { programCache().erase(group); });
    return programs;
}

} // namespace

std::unique_ptr<PaperRenderer> PaperRenderer::create()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    auto programs = programsForCurrentContext();
    if (!programs)
        return nullptr;
    std::unique_ptr<PaperRenderer> renderer(new PaperRenderer);
    // Has to come before the first GL call through the renderer, the glGetIntegerv below.
    renderer->initializeOpenGLFunctions();
    renderer->m_programs = std::move(programs);
    renderer->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &renderer->m_maxTextureSize);
    return renderer;
}

// Returns the seconds spent, context creation included, or -1 on failure. When the programs are
// already cached for the group, it times little more than the context.
double PaperRenderer::warmUp()
{
    QElapsedTimer timer;
    timer.start();
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // The share context must be set before create(). It puts this context into the global group,
    // whose cache entry then outlives it.
    if (QOpenGLContext* global = QOpenGLContext::globalShareContext())
        context.setShareContext(global);
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return -1;
    const bool built = programsForCurrentContext() != nullptr;
    context.doneCurrent();
    return built ? double(timer.nsecsElapsed()) / 1e9 : -1;
}

// The renderer's context must be current for the deletes to run, as PaperGlWindow's destructor
// sees to.
PaperRenderer::~PaperRenderer()
{
    if (!QOpenGLContext::currentContext())
        return; // the context is gone, and its objects with it
    if (m_paper)
        glDeleteTextures(1, &m_paper);
    if (m_vertexBuffer)
        glDeleteBuffers(1, &m_vertexBuffer);
    if (m_indexBuffer)
        glDeleteBuffers(1, &m_indexBuffer);
}

bool PaperRenderer::loadPaper(const QImage& snapshot)
{
    if (snapshot.isNull() || snapshot.width() <= 0 || snapshot.height() <= 0)
        return false;
    QImage image = snapshot;
    const int limit = m_maxTextureSize;
    // Shrinks in proportion: 6000 x 3000 at a limit of 4096 becomes 4096 x 2048. Texture
    // coordinates are relative, so the mesh is not affected.
    if (limit > 0 && (image.width() > limit || image.height() > limit))
        image = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Bytes in the order GL_RGBA expects, and premultiplied as draw()'s blending needs. Four bytes
    // a pixel also keep the rows on the unpack alignment of 4.
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (!m_paper)
        glGenTextures(1, &m_paper);
    glBindTexture(GL_TEXTURE_2D, m_paper);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // OpenGL ES 2 needs clamped edges to sample a texture whose sides are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

QSize PaperRenderer::shadowSize() const
{
    return m_shadowA ? m_shadowA->size() : QSize();
}

// Rebuilds the indices when the grid's size changes; the vertices change per frame and are
// uploaded by draw().
bool PaperRenderer::ensureMesh(int rows, int columns)
{
    if (m_indexBuffer && m_meshRows == rows && m_meshColumns == columns)
        return true;
    const std::vector<std::uint16_t> indices = PaperMesh::indices(rows, columns);
    // Checked before the fields change, so a refused grid leaves the previous mesh intact.
    if (indices.empty())
        return false;
    m_meshRows = rows;
    m_meshColumns = columns;
    if (!m_indexBuffer)
        glGenBuffers(1, &m_indexBuffer);
    if (!m_vertexBuffer)
        glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(rows * columns * sizeof(PaperVertexRecord)), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_indexCount = int(indices.size());
    return true;
}

// Keeps two targets at half the frame's size, at least 1 x 1: 401 x 300 gives 200 x 150. The blur
// then has about a quarter of the pixels to work on.
bool PaperRenderer::ensureShadows(int width, int height)
{
    const QSize half(width < 2 ? 1 : width / 2, height < 2 ? 1 : height / 2);
    if (m_shadowA && m_shadowA->size() == half)
        return true;
    m_shadowA = std::make_unique<QOpenGLFramebufferObject>(half);
    m_shadowB = std::make_unique<QOpenGLFramebufferObject>(half);
    for (auto* fbo : {m_shadowA.get(), m_shadowB.get()}) {
        // Linear filtering matters: the blur's taps fall between texels, and the composite
        // stretches the half-size result to the full frame.
        glBindTexture(GL_TEXTURE_2D, fbo->texture());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return m_shadowA->isValid() && m_shadowB->isValid();
}

namespace {

// Sets what kPaperVertex and cardEdge read, alike for silhouette and sheet so that both cover the
// same shape. `p` must be bound already.
void setFrameUniforms(QOpenGLShaderProgram& p, const PaperUniforms& u)
{
    p.setUniformValue("viewport", u.viewport[0], u.viewport[1]);
    p.setUniformValue("origin", u.origin[0], u.origin[1]);
    p.setUniformValue("vanish", u.vanish);
    p.setUniformValue("cardSize", u.cardSize[0], u.cardSize[1]);
    p.setUniformValue("cornerRadius", u.cornerRadius);
}

} // namespace

void PaperRenderer::draw(const PaperSheet& sheet, const PaperFrameLook& look, unsigned target, int width, int height)
{
    // On these early returns nothing is cleared, so the target keeps what it held.
    if (!m_paper || width <= 0 || height <= 0)
        return;
    if (!ensureMesh(sheet.rows, sheet.columns) || !ensureShadows(width, height))
        return;
    Programs& programs = *m_programs;

    // PaperMesh::fill gets a bare pointer, so the vector has its full size beforehand.
    std::vector<PaperVertexRecord> records(std::size_t(sheet.vertexCount()));
    PaperMesh::fill(sheet, records.data());
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    // Orphaning the store lets the driver hand out fresh memory while the
    // previous frame still reads the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(records.size() * sizeof(PaperVertexRecord)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(records.size() * sizeof(PaperVertexRecord)), records.data());

    const PaperUniforms u = PaperUniforms::make(look, sheet.size.x(), sheet.size.y());
    // The sheet's pixels, as the vertex program places them (y up): the
    // shadow's passes touch only what lies within blur reach of them.
    float left = 1e30f, right = -1e30f, bottom = 1e30f, top = -1e30f;
    // The same shrink as in kPaperVertex; the loop then turns points into pixels. At vanish 1 and
    // scale 2, position 100 with origin 200 gives (85 + 200) * 2 = 570. Should the two drift
    // apart, the scissor boxes would cut the shadow.
    const float shrink = 1.f - 0.15f * u.vanish;
    for (const PaperVertexRecord& r : records) {
        const float x = (r.position[0] * shrink + u.origin[0]) * u.scale;
        const float y = (r.position[1] * shrink + u.origin[1]) * u.scale;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    const auto bindSheet = [&](QOpenGLShaderProgram& p) {
        p.bind();
        setFrameUniforms(p, u);
        p.setUniformValue("paper", 0);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        const auto stride = GLsizei(sizeof(PaperVertexRecord));
        // Offsets and component counts have to match PaperVertexRecord's layout, and the locations
        // those that build() bound.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_paper);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_SHORT, nullptr);
        // Location 0 stays enabled for drawQuad; the quad has no data for 1 and 2.
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
    };
    const auto drawQuad = [&](QOpenGLShaderProgram& p, unsigned texture) {
        p.bind();
        p.setUniformValue("source", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindBuffer(GL_ARRAY_BUFFER, programs.quad);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    };
    const auto clearTo = [&](unsigned fbo, QSize size) {
        // glClear obeys the scissor box, so one left from the previous pass would keep old pixels
        // outside it.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, size.width(), size.height());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    // Limits the next quad to [x0, x1] x [y0, y1] of a `size` target, widened
    // by a pixel for the linear filter's reach.
    const auto scissorTo = [&](float x0, float y0, float x1, float y1, QSize size) {
        // From x0 = 10.4 to x1 = 20.2 the box runs from 9 to 22, 13 pixels wide. A range wholly
        // outside the target clamps to an empty box, and nothing is drawn.
        const int l = std::clamp(int(std::floor(x0)) - 1, 0, size.width());
        const int b = std::clamp(int(std::floor(y0)) - 1, 0, size.height());
        const int r = std::clamp(int(std::ceil(x1)) + 1, 0, size.width());
        const int t = std::clamp(int(std::ceil(y1)) + 1, 0, size.height());
        glEnable(GL_SCISSOR_TEST);
        glScissor(l, b, std::max(0, r - l), std::max(0, t - b));
    };

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Premultiplied colours already carry their alpha; GL_SRC_ALPHA in place of GL_ONE would apply
    // it twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const QSize half = m_shadowA->size();
    // Ratios of the real sizes rather than 0.5, since odd sizes round down: 401 wide gives 200 /
    // 401.
    const float toHalfX = float(half.width()) / float(width);
    const float toHalfY = float(half.height()) / float(height);

    // 1: the silhouette at half resolution (the projection is in points).
    clearTo(m_shadowA->handle(), half);
    bindSheet(programs.silhouette);

    // 2 and 3: the separable blur, its step growing with the asked blur; each
    // pass reaches four steps beyond what it reads.
    glDisable(GL_BLEND);
    // Step between taps in half-size texels, kept above zero. Scale 2 and blur 12 give 6, so the
    // outermost tap lies 24 texels away and reach is 25.
    const float rb = std::max(0.15f, u.scale * u.shadowBlur * 0.25f);
    const float reach = 4 * rb + 1;
    const float hx0 = left * toHalfX - reach, hx1 = right * toHalfX + reach;
    const float hy0 = bottom * toHalfY - reach, hy1 = top * toHalfY + reach;
    clearTo(m_shadowB->handle(), half);
    // Blurring across spreads nothing up or down, so the rows get one texel of slack and the
    // columns the full reach.
    scissorTo(hx0, bottom * toHalfY - 1, hx1, top * toHalfY + 1, half);
    // setUniformValue writes to the bound program, so the bind inside drawQuad would come too
    // late.
    programs.blur.bind();
    programs.blur.setUniformValue("stepSize", rb / float(half.width()), 0.f);
    drawQuad(programs.blur, m_shadowA->texture());
    // The silhouette has been read into m_shadowB by now, so its target is free for the second
    // pass; a texture must not be read while it is drawn to.
    clearTo(m_shadowA->handle(), half);
    scissorTo(hx0, hy0, hx1, hy1, half);
    programs.blur.bind();
    programs.blur.setUniformValue("stepSize", 0.f, rb / float(half.height()));
    drawQuad(programs.blur, m_shadowB->texture());

    // 4: the shadow, then the sheet over it, into the target. The composite
    // shows the blurred silhouette moved by the shadow's offset.
    glEnable(GL_BLEND);
    // Clears to transparent, so the surroundings of sheet and shadow stay see-through, and brings
    // back the full-size viewport.
    clearTo(target, QSize(width, height));
    const float shiftX = u.shadowOffset[0] * u.scale, shiftY = u.shadowOffset[1] * u.scale;
    // Back from half-size texels to target pixels, then moved with the shadow: hx0 = 25 at ratio
    // 0.5 and no shift gives 50 - 2 = 48.
    scissorTo(hx0 / toHalfX + shiftX - 2, hy0 / toHalfY + shiftY - 2, hx1 / toHalfX + shiftX + 2,
              hy1 / toHalfY + shiftY + 2, QSize(width, height));
    programs.composite.bind();
    programs.composite.setUniformValue("shadowOffset", u.shadowOffset[0], u.shadowOffset[1]);
    programs.composite.setUniformValue("viewport", u.viewport[0], u.viewport[1]);
    programs.composite.setUniformValue("shadowOpacity", u.shadowOpacity);
    drawQuad(programs.composite, m_shadowA->texture());
    // The box follows the shifted shadow and could cut off part of the sheet.
    glDisable(GL_SCISSOR_TEST);

    QOpenGLShaderProgram& p = programs.sheet;
    // These uniforms keep their values when bindSheet binds the program again.
    p.bind();
    p.setUniformValue("scale", u.scale);
    p.setUniformValue("shading", u.shading);
    p.setUniformValue("light", u.light[0], u.light[1], u.light[2]);
    p.setUniformValue("strokeOpacity", u.strokeOpacity);
    p.setUniformValue("darkPaper", u.darkPaper);
    p.setUniformValue("vanishBlur", u.vanishBlur);
    bindSheet(p);

    // Location 0 stayed enabled through the passes. The rest unbinds the renderer's buffers,
    // texture and program, so later GL code in this context does not pick them up.
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

} // namespace velm
