#pragma once

#include <cstdint>
#include <vector>

namespace velm {

class PaperSheet;

/// One sheet vertex as the paper shaders read it: 48 bytes, laid out as a
/// std140-friendly record so the vertex attributes sit at fixed offsets.
struct PaperVertexRecord {
    float position[2]; // folded position relative to the hand, points
    float height;      // lift out of the sheet's plane, points
    float pad0;
    float uv[2];       // (column / (columns - 1), row / (rows - 1))
    float pad1[2];
    float normal[3];
    float pad2;
};
static_assert(sizeof(PaperVertexRecord) == 48);

/// The sheet's triangle mesh: 16-bit indices built once per grid shape and
/// the vertex records rewritten every frame.
class PaperMesh {
public:
    /// Two triangles per grid cell, (b, b+1, t) and (b+1, t+1, t). Empty for
    /// a grid with fewer than two rows or columns, or with more vertices
    /// than 16-bit indices reach.
    static std::vector<std::uint16_t> indices(int rows, int columns);

    /// Writes `sheet.vertexCount()` records into `out`.
    static void fill(const PaperSheet& sheet, PaperVertexRecord* out);
};

} // namespace velm
