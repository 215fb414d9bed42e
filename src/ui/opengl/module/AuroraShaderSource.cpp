/*
 * Holds the aurora's two shader stages as text and puts together the fragment stage for one mask.
 * The vertex text is fixed; the fragment text is one shared body whose #ifdef branches pick the
 * shape, so the masks differ only in how distance and coverage are measured. Noise, falloff,
 * colour and fade are common to them.
 */
#include "ui/opengl/module/AuroraShaderSource.h"

namespace velm::AuroraShaderSource {

const char* vertex()
{
    // Vertex 0 lands at clip position (-1, -1), 1 at (3, -1) and 2 at (-1, 3). The triangle
    // overshoots the view, and the part inside it has vUv from 0 to 1 with no diagonal seam.
    return R"(
attribute float vertexIndex;
varying vec2 vUv;
void main()
{
    vec2 uv = vec2(vertexIndex == 1.0 ? 2.0 : 0.0, vertexIndex == 2.0 ? 2.0 : 0.0);
    vUv = uv;
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

namespace {

// The built-in smoothstep is undefined for a falling step (edge0 above
// edge1), which the default contrast step is: hence `step2`.
const char* body()
{
    // Noise is warped by noise, then multiplied by the falloff from the shape. The loop in fbm has
    // a fixed bound with a break because GLSL ES 1.00 need not accept a variable one; octaves
    // above 6 count as 6, below 1 as 1. With step2(0.6, 0.4, x), x = 0.7 gives 0, 0.5 gives 0.5
    // and 0.3 gives 1. The reach is at least one pixel, so dividing by it is defined. Completion 0
    // leaves the fade at 1; above 0 it climbs from 0 to 1 by 0.12, then falls to 0 between 0.85
    // and 1. The last hash adds up to half an 8-bit step either way against banding.
    return R"(
#ifdef GL_ES
precision highp float;
precision highp int;
#endif
uniform vec2 resolution;
uniform float time;
uniform float scale;
uniform float speed;
uniform float warp;
uniform float edge0;
uniform float edge1;
uniform float baseLum;
uniform float glowLum;
uniform int octaves;
uniform float tint;
uniform float edgeReach;
uniform float alpha;
uniform float colorScale;
uniform vec2 pillCenter;
uniform vec2 pillHalf;
uniform float pillCorner;
uniform float completion;
uniform vec3 paletteInner;
uniform vec3 paletteMid;
uniform vec3 paletteOuter;
varying vec2 vUv;

float hash(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

float valueNoise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash(i);
    float b = hash(i + vec2(1.0, 0.0));
    float c = hash(i + vec2(0.0, 1.0));
    float d = hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float fbm(vec2 p, int count)
{
    float sum = 0.0;
    float amplitude = 0.5;
    for (int i = 0; i < 6; ++i) {
        if (i >= count)
            break;
        sum += amplitude * valueNoise(p);
        amplitude *= 0.5;
        p = p * 2.02 + vec2(13.1, 7.3);
    }
    return sum;
}

float step2(float e0, float e1, float x)
{
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

void main()
{
    vec2 position = vUv * resolution;
    vec2 q0 = position / max(resolution.y, 1.0);
    float t = time * speed;
    int count = octaves < 1 ? 1 : octaves;
    vec2 qs = q0 * scale;
    vec2 qa = vec2(fbm(qs + vec2(0.0, t), count), fbm(qs + vec2(4.7, -1.2 * t), count));
    vec2 r = vec2(fbm(qs + warp * qa + vec2(1.7 + 0.5 * t, 9.2), count),
                  fbm(qs + warp * qa + vec2(8.3, 2.8 - 0.4 * t), count));
    float noise = step2(edge0, edge1, fbm(qs + 0.85 * warp * r, count));

    vec2 pc = pillCenter * resolution;
    vec2 ph = pillHalf * resolution;
    float k = pillCorner * resolution.y;
    // outside: how far from where the light starts; band: the distance the
    // colour layers follow; cover: the shape's own coverage.
    float cover = 1.0;
#ifdef AURORA_BOTTOM_EDGE
    float outside = length(vec2(max(abs(position.x - pc.x) - ph.x, 0.0), max(position.y - (pc.y - ph.y), 0.0)));
    float band = outside;
#else
    vec2 d = abs(position - pc) - ph + k;
    float sdf = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - k;
#ifdef AURORA_BORDER
    float outside = max(-sdf, 0.0);
    float band = outside;
    cover = clamp(0.5 - sdf, 0.0, 1.0);
#else
    float outside = max(sdf, 0.0);
    float band = sdf;
#endif
#endif

    float bloomReach = max(1.15 * edgeReach, 1.75);
    float reach = max(mix(edgeReach, bloomReach, step2(0.0, 0.55, completion)) * resolution.y, 1.0);
    float halo = 1.0 - step2(0.0, reach, outside);
    float soft = 0.45 * reach;
    float clearing = mix(-soft, 1.3 * reach, step2(0.15, 0.85, completion));
    float dissolve = step2(clearing, clearing + soft, outside);
    float intensity = noise * halo * dissolve * cover;

    float wobble = (fbm(q0 * colorScale + 0.6 * r + vec2(0.2 * t, 5.0), count) - 0.5) * reach * 0.6;
    float layer = clamp((band + wobble) / reach, 0.0, 1.0);
    vec3 colour = mix(paletteInner, paletteMid, step2(0.0, 0.5, layer));
    colour = mix(colour, paletteOuter, step2(0.5, 1.0, layer));
    float lum = mix(baseLum, glowLum, noise);
    vec3 rgb = mix(vec3(lum), colour * lum, tint);

    float fade = 1.0 - step2(0.85, 1.0, completion);
    if (completion > 0.0)
        fade *= step2(0.0, 0.12, completion);
    float a = clamp(intensity * alpha * fade, 0.0, 1.0);
    float dn = (hash(position + fract(time) * 61.7) - 0.5) / 255.0;
    a = clamp(a + dn, 0.0, 1.0);
    gl_FragColor = vec4(rgb * a + dn, a);
}
)";
}

} // namespace

QByteArray fragment(AuroraMask mask)
{
    // The halo needs no define: it is what the body's #else branches compute.
    const char* shape = mask == AuroraMask::bottomEdge ? "#define AURORA_BOTTOM_EDGE 1\n"
                        : mask == AuroraMask::border   ? "#define AURORA_BORDER 1\n"
                                                       : "";
    // The define has to precede the body, whose #ifdef lines test it. The result owns its bytes,
    // unlike the literals it is joined from.
    return QByteArray(shape) + body();
}

} // namespace velm::AuroraShaderSource
