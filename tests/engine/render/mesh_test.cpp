#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/mesh_builder.h"

using namespace eng;

namespace {
// Every triangle must face outward in the left-handed winding: cross(b - a, c - a)
// points against the vertex normal.
void expectOutwardWinding(const Mesh& m) {
    ASSERT_EQ(m.triangles.size() % 3, 0u);
    for (size_t i = 0; i < m.triangles.size(); i += 3) {
        const Vec3 a = m.positions[m.triangles[i]], b = m.positions[m.triangles[i + 1]],
                   c = m.positions[m.triangles[i + 2]];
        Vec3 cr = glm::cross(b - a, c - a);
        if (glm::length(cr) < 1e-6f) continue;  // degenerate edge of a wedge
        EXPECT_LT(glm::dot(cr, m.normals[m.triangles[i]]), 0.0f) << "triangle " << i / 3;
    }
}
}  // namespace

TEST(MeshBuilder, ShapesFromJsonHaveExpectedSizeWindingAndColour) {
    struct Case {
        const char* json;
        size_t vertices;
        Vec3 boundsSize;
    };
    const Case cases[] = {
        {R"({"parts":[{"box":{"size":[2,1,4],"color":[1,0,0]}}]})", 24, {2, 1, 4}},
        {R"({"parts":[{"wedge":{"size":[2,1,4]}}]})", 20, {2, 1, 4}},  // no front face
        {R"({"parts":[{"cylinder":{"radius":0.5,"height":2,"axis":"x","segments":8}}]})",
         2 * 10 + 9 * 2,
         {2, 1, 1}},
        {R"({"parts":[{"sphere":{"radius":1,"segments":8,"rings":4}}]})", 9 * 5, {2, 2, 2}},
        {R"({"parts":[{"plane":{"size":[10,6]}}]})", 4, {10, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto m = MeshBuilder::fromJson(nlohmann::json::parse(c.json));
        EXPECT_EQ(m->vertexCount(), c.vertices);
        EXPECT_NEAR(m->bounds().size.x, c.boundsSize.x, 1e-3f);
        EXPECT_NEAR(m->bounds().size.y, c.boundsSize.y, 1e-3f);
        EXPECT_NEAR(m->bounds().size.z, c.boundsSize.z, 1e-3f);
        expectOutwardWinding(*m);
    }
    auto red =
        MeshBuilder::fromJson(nlohmann::json::parse(R"({"parts":[{"box":{"color":[1,0,0]}}]})"));
    EXPECT_EQ(red->colors[0], Color(1, 0, 0, 1));
}

TEST(MeshBuilder, PartsCombineIntoOneMeshAndBadPartsAreSkipped) {
    Log::setQuiet(true);
    Log::clearKept();
    auto m = MeshBuilder::fromJson(nlohmann::json::parse(
        R"({"parts":[{"box":{"center":[5,0,0]}},{"teapot":{}},{"box":{"center":[-5,0,0]}}]})"));
    EXPECT_EQ(m->vertexCount(), 48u);
    EXPECT_NEAR(m->bounds().size.x, 11.0f, 1e-4f);
    EXPECT_TRUE(Log::contains("[render] unknown mesh part 'teapot'"));
    auto empty = MeshBuilder::fromJson(nlohmann::json::parse(R"({"boxes":[]})"));
    EXPECT_EQ(empty->vertexCount(), 0u);
    EXPECT_TRUE(Log::contains("[render] mesh description without a \"parts\" array"));
}

// Faces inside another solid box are never seen and are left out; anything
// that can be seen stays: a face flush with a box and facing out, a face only
// partly inside, faces inside a see-through box, boxes that merely touch.
TEST(MeshBuilder, FacesInsideAnotherBoxAreLeftOutAndNothingVisibleIs) {
    struct Case {
        const char* name;
        const char* json;
        size_t faces;  // quads drawn (two triangles each)
    };
    const Case cases[] = {
        // A window strip against a wall: its back face is inside the building.
        {"strip on a wall",
         R"({"parts":[{"box":{"size":[10,10,10]}},
                      {"box":{"center":[5.04,0,0],"size":[0.12,1.6,4]}}]})",
         11},
        // A slab on a roof: its bottom lies on the roof looking into the building, the roof
        // is only partly covered by the slab.
        {"slab on a roof",
         R"({"parts":[{"box":{"size":[10,10,10]}},
                      {"box":{"center":[0,5.5,0],"size":[4,1,4]}}]})",
         11},
        // A decal sunk into a face, flush with it: its face out is seen, the rest is inside.
        {"flush decal",
         R"({"parts":[{"box":{"size":[10,10,10]}},
                      {"box":{"center":[4.95,0,0],"size":[0.1,1,1]}}]})",
         7},
        // A box wholly inside another: all of its faces go.
        {"box inside a box", R"({"parts":[{"box":{"size":[10,10,10]}},{"box":{"size":[2,2,2]}}]})",
         6},
        // Rotated boxes work in their own frame.
        {"turned strip",
         R"({"parts":[{"box":{"size":[10,10,10],"rotation":[0,45,0]}},
                      {"box":{"center":[3.5779,0,3.5779],"size":[0.12,1.6,4],"rotation":[0,45,0]}}]})",
         11},
        // A see-through box hides nothing.
        {"glass box",
         R"({"parts":[{"box":{"size":[10,10,10],"color":[1,1,1,0.5]}},{"box":{"size":[2,2,2]}}]})",
         12},
        // Two boxes side by side, and one poking out of the other: every face is at least
        // partly outside.
        {"apart", R"({"parts":[{"box":{"center":[-2,0,0]}},{"box":{"center":[2,0,0]}}]})", 12},
        {"poking out",
         R"({"parts":[{"box":{"size":[2,2,2]}},{"box":{"center":[1.5,0,0],"size":[2,1,1]}}]})", 11},
    };
    for (const Case& c : cases) {
        auto m = MeshBuilder::fromJson(nlohmann::json::parse(c.json));
        EXPECT_EQ(m->triangleCount(), c.faces * 2) << c.name;
        expectOutwardWinding(*m);
    }
    // The bounds are the parts', whatever was left out.
    auto inner = MeshBuilder::fromJson(nlohmann::json::parse(
        R"({"parts":[{"box":{"size":[10,10,10]}},{"box":{"size":[2,2,2]}}]})"));
    EXPECT_NEAR(inner->bounds().size.x, 10.0f, 1e-4f);
}

TEST(Mesh, AppendTransformsAndKeepsArraysAligned) {
    MeshBuilder b;
    b.addBox(Vec3(0.0f), Vec3(1.0f));
    auto box = b.build();
    Mesh merged;
    merged.append(*box, trs(Vec3(10, 0, 0), identityQuat(), Vec3(1.0f)));
    merged.append(*box);
    EXPECT_EQ(merged.vertexCount(), 48u);
    EXPECT_EQ(merged.colors.size(), 48u);
    EXPECT_EQ(merged.triangles.back(), 47u);
    EXPECT_NEAR(merged.bounds().max().x, 10.5f, 1e-5f);
    EXPECT_NEAR(merged.bounds().min().x, -0.5f, 1e-5f);
}

TEST(Mesh, RecalculatedNormalsPointOutOfAFace) {
    MeshBuilder b;
    b.addPlane(Vec3(0.0f), Vec2(2.0f));
    auto m = b.build();
    m->normals.clear();
    m->recalculateNormals();
    for (const Vec3& n : m->normals) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
}
