#pragma once

#include "genie/GenieOutline.h"

#include <cstdint>
#include <vector>

namespace genie {

/// A vertex of the warp: overlay-local position in points and the matching
/// point of the window snapshot (u across, v down, both 0…1).
struct MeshVertex {
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
};

/// The snapshot stretched over the genie shape: one vertex row per outline
/// row, `columns` + 1 vertices across, as indexed triangles. Row i carries
/// the snapshot line at i / 160 from the far edge; inside a rounded corner
/// the texture keeps its unrounded width, so the corners are cut off rather
/// than squeezed.
struct GenieMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    int columns = 0;

    const MeshVertex& at(int row, int column) const { return vertices[std::size_t(row) * (columns + 1) + column]; }
};

GenieMesh genieMesh(const GenieLayout& layout, const std::vector<OutlineRow>& rows, int columns = 24);

/// A soft edge around a closed outline, as a strip of quads: each outline
/// point paired with the point `width` further out along the outline's
/// normal, all moved down by `yOffset`. `inner` and `outer` of each pair
/// carry the alphas the renderer fades between.
struct ShadowRing {
    std::vector<Point> inner;
    std::vector<Point> outer;
};

ShadowRing shadowRing(const std::vector<Point>& outline, double width, double yOffset);

} // namespace genie
