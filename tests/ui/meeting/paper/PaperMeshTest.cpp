/*
 * Checks the data handed to the renderer: the triangle indices of the grid, the per-vertex records
 * filled from a sheet, and the block of per-frame values. Byte offsets are asserted at compile
 * time, so a field that moves breaks the build instead of the picture.
 */
#include "ui/meeting/paper/PaperMesh.h"
#include "ui/meeting/paper/PaperSheet.h"
#include "ui/meeting/paper/PaperUniforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

using namespace velm;

TEST(PaperMesh, IndexesTwoTrianglesPerCell)
{
    const auto indices = PaperMesh::indices(33, 25);
    // 32 by 24 cells with 6 indices each make 4608. The second argument is the number of columns,
    // which is why the vertex above vertex 0 is 25.
    ASSERT_EQ(indices.size(), 4608u);
    EXPECT_EQ(825 * sizeof(PaperVertexRecord), 39600u);
    // First cell: (0, 1, 25) and (1, 26, 25).
    EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6),
              (std::vector<std::uint16_t>{0, 1, 25, 1, 26, 25}));
    // The last cell starts at vertex 798, and its second triangle is (799, 824, 823), so the list
    // ends one short of the highest vertex.
    EXPECT_EQ(indices.back(), 824 - 1);
    for (const std::uint16_t i : indices)
        ASSERT_LT(i, 825);
    EXPECT_TRUE(PaperMesh::indices(1, 25).empty());
    EXPECT_TRUE(PaperMesh::indices(300, 300).empty()); // beyond 16-bit indices
    // The largest grid that fits: 65536 vertices, with 65535 as the highest index.
    EXPECT_EQ(PaperMesh::indices(256, 256).size(), 255u * 255u * 6u);
}

TEST(PaperMesh, RecordsCarryTheDrawnGeometry)
{
    static_assert(offsetof(PaperVertexRecord, height) == 8);
    static_assert(offsetof(PaperVertexRecord, uv) == 16);
    static_assert(offsetof(PaperVertexRecord, normal) == 32);
    PaperSheet sheet(25, 33, {200, 120}, {0.25f, 0.5f});
    // Vertex 0 is displaced and folded, so its record differs from the resting grid and must come
    // from the folded geometry.
    sheet.positions[0] += QVector2D(-6, 2);
    sheet.foldAmount[0] = 10;
    std::vector<PaperVertexRecord> records(825);
    PaperMesh::fill(sheet, records.data());
    for (int i : {0, 24, 800, 824}) {
        EXPECT_FLOAT_EQ(records[i].position[0], sheet.foldedPosition(i).x());
        EXPECT_FLOAT_EQ(records[i].height, sheet.foldedHeight(i));
        EXPECT_FLOAT_EQ(records[i].normal[2], sheet.vertexNormal(i).z());
    }
    EXPECT_FLOAT_EQ(records[824].uv[0], 1);
    EXPECT_FLOAT_EQ(records[824].uv[1], 1);
    EXPECT_FLOAT_EQ(records[0].uv[0], 0);
    EXPECT_GT(records[0].height, 0);
}

TEST(PaperUniforms, FrameBlock)
{
    static_assert(offsetof(PaperUniforms, light) == 32);
    static_assert(offsetof(PaperUniforms, shadowOffset) == 48);
    static_assert(offsetof(PaperUniforms, cardSize) == 64);
    static_assert(offsetof(PaperUniforms, vanishBlur) == 88);
    PaperFrameLook look;
    look.pixelWidth = 2072;
    look.pixelHeight = 2072;
    look.scale = 2;
    look.shadowOpacity = 0.14f;
    look.shadowOffset = 5;
    look.vanish = 0.5f;
    look.darkPaper = true;
    const PaperUniforms u = PaperUniforms::make(look, 200, 120);
    // Pixels are turned into points: 2072 / 2 = 1036.
    EXPECT_EQ(u.viewport[0], 1036);
    EXPECT_EQ(u.shadowOffset[1], -5);
    // Vanishing fades the shadow too: 0.14 * (1 - 0.5) = 0.07.
    EXPECT_FLOAT_EQ(u.shadowOpacity, 0.07f);
    // The blur is given as a fraction of the card's width: 1.5 / 200 = 0.0075.
    EXPECT_FLOAT_EQ(u.vanishBlur, 3 * 0.5f / 200);
    EXPECT_EQ(u.strokeOpacity, 0.12f);
    EXPECT_EQ(u.darkPaper, 1);
    EXPECT_NEAR(std::hypot(u.light[0], u.light[1], u.light[2]), 1, 1e-6);
    EXPECT_NEAR(u.light[0] / u.light[2], -0.35, 1e-6);
    look.darkPaper = false;
    look.vanish = 0;
    EXPECT_EQ(PaperUniforms::make(look, 200, 120).strokeOpacity, 0.08f);
    EXPECT_EQ(PaperUniforms::make(look, 200, 120).vanishBlur, 0);
}
