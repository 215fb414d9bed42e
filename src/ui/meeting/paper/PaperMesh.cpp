/*
 * Turns the sheet's grid into drawable triangles: indices() depends on the grid's shape alone and
 * fill() on the sheet's current folds, and both number vertices row by row from the bottom left,
 * so the indices fit the records.
 */
#include "ui/meeting/paper/PaperMesh.h"

#include "ui/meeting/paper/PaperSheet.h"

namespace velm {

std::vector<std::uint16_t> PaperMesh::indices(int rows, int columns)
{
    std::vector<std::uint16_t> out;
    if (rows < 2 || columns < 2 || long(rows) * long(columns) > 65536)
        return out;
    out.reserve(std::size_t(rows - 1) * std::size_t(columns - 1) * 6);
    for (int r = 0; r < rows - 1; ++r) {
        for (int c = 0; c < columns - 1; ++c) {
            // With 25 columns, row 1 and column 2 give b = 27 and t = 52, the vertex one row
            // above.
            const int b = r * columns + c;
            const int t = b + columns;
            for (int v : {b, b + 1, t, b + 1, t + 1, t})
                out.push_back(std::uint16_t(v));
        }
    }
    return out;
}

void PaperMesh::fill(const PaperSheet& sheet, PaperVertexRecord* out)
{
    const int n = sheet.vertexCount();
    for (int i = 0; i < n; ++i) {
        PaperVertexRecord& record = out[i];
        const QVector2D p = sheet.foldedPosition(i);
        // Adding grab undoes the shift made when the offsets were built, giving 0 to 1 across the
        // card.
        const QVector2D uv = sheet.restOffsets[std::size_t(i)] + sheet.grab;
        const QVector3D normal = sheet.vertexNormal(i);
        record = PaperVertexRecord{{p.x(), p.y()}, sheet.foldedHeight(i), 0, {uv.x(), uv.y()}, {0, 0},
                                   {normal.x(), normal.y(), normal.z()}, 0};
    }
}

} // namespace velm
