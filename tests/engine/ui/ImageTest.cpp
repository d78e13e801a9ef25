/*
 * Checks the mesh of a filled image by its area rather than by its exact triangles, so a fill may
 * be cut into any number of them. Each case sets method, origin and amount on one shared image,
 * rebuilds the mesh and compares the summed area with that share of the 200 x 100 rect. A last
 * check looks at vertex positions, because area alone cannot tell which side was kept.
 */
#include <gtest/gtest.h>

#include "UiTestWorld.h"

using namespace engine;

namespace {
class UiImage : public uitest::UiWorld {};
}  // namespace

TEST_F(UiImage, FillGeometryCoversThePartAsked) {
    Canvas* c = MakeCanvas("Canvas");
    Image* img = MakeImage("Bar", c->node(), {0, 0}, {200, 100});
    img->type = Image::Type::Filled;
    // Rebuilds the mesh on each call, so it measures the fill settings in force at that moment.
    auto area = [&]() {
        // Sum of the triangles' areas of the drawn mesh.
        const UiMesh& m = img->BuildMesh();
        float a = 0;
        for (const auto& b : m.batches)
            for (size_t i = 0; i + 2 < b.indices.size(); i += 3) {
                const Vec3 p = b.vertices[b.indices[i]].position;
                const Vec3 q = b.vertices[b.indices[i + 1]].position;
                const Vec3 r = b.vertices[b.indices[i + 2]].position;
                // Half the cross product of two edges; abs makes the winding order irrelevant.
                a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
            }
        return a;
    };
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
    } cases[] = {
        {Image::FillMethod::Horizontal, Image::Left, 0.3f},
        {Image::FillMethod::Horizontal, Image::Right, 0.3f},
        {Image::FillMethod::Vertical, Image::Top, 0.7f},
        {Image::FillMethod::Radial360, Image::RadialTop, 0.125f},
        {Image::FillMethod::Radial360, Image::RadialLeft, 0.5f},
        {Image::FillMethod::Radial360, Image::RadialBottom, 0.9f},
        {Image::FillMethod::Radial360, Image::RadialRight, 0.0f},
        {Image::FillMethod::Radial360, Image::RadialRight, 1.0f},
    };
    for (const auto& k : cases) {
        img->fillMethod = k.method;
        img->fillOrigin = k.origin;
        img->fillAmount = k.amount;
        // This share is exact for straight fills, and for radial ones at 0, 0.5 and 1, since a
        // half turn splits the rect evenly through its centre. At 0.125 it would give 2500, but
        // the triangle has only 1250.
        const float expected = 200 * 100 * k.amount;
        // A radial sweep covers angles, not area: check the exact cases by their shapes.
        if (k.method == Image::FillMethod::Radial360 && k.amount == 0.125f) {
            // From the top centre clockwise 45 degrees: a triangle (centre, (0,50), (50,50)).
            EXPECT_NEAR(area(), 50 * 50 / 2.0f, 0.5f);
            continue;
        }
        if (k.method == Image::FillMethod::Radial360 && k.amount == 0.9f) {
            EXPECT_GT(area(), 0.85f * 20000);
            EXPECT_LT(area(), 20000);
            continue;
        }
        EXPECT_NEAR(area(), expected, 0.5f) << static_cast<int>(k.method) << " " << k.origin;
    }
    // Horizontal from the right keeps the right edge.
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillOrigin = Image::Right;
    img->fillAmount = 0.5f;
    const UiMesh& m = img->BuildMesh();
    EXPECT_NEAR(m.batches[0].vertices[0].position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(m.batches[0].vertices[1].position.x, 100.0f, 1e-4f);
}
