/*
 * Tests the geometry records and GeometryArray in client memory only. These tests run without an
 * OpenGL context, so arrays never get buffer objects. They cover default and convenience
 * constructors, face normals, set_data with null, empty and overlapping sources, deep copies and
 * self-assignment, and building index arrays from triangle arrays.
 */
#include "korvite/geometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Geometry records and arrays in client memory: no OpenGL context, so the
// capability record reports no vertex buffer objects and every array is
// dynamic.

namespace {

// Copies the array's current elements into a vector for whole-list comparisons.
std::vector<unsigned short> contents(const GeometryArray<unsigned short>& a) {
    return std::vector<unsigned short>(a.get_data(), a.get_data() + a.get_count());
}

TEST(GeometryRecords, ConstructorsGiveTheDocumentedDefaults) {
    Vertex v;
    EXPECT_EQ(v.pos.x, 0);
    EXPECT_EQ(v.normal.y, 0);
    // A default vertex is opaque white, with zero position, normal and texture coordinates.
    EXPECT_EQ(v.color.r, 1);
    EXPECT_EQ(v.color.a, 1);
    EXPECT_EQ(v.tex[1].w, 0);

    // The texture-coordinate constructor puts the same u and v on every texture unit, sets w to 0
    // and uses the normal (0, 1, 0).
    Vertex w(Vector3(1, 2, 3), 0.25f, 0.75f, Color(0.5f, 0, 0, 0.5f));
    EXPECT_EQ(w.pos.z, 3);
    EXPECT_EQ(w.normal.y, 1);
    EXPECT_EQ(w.color.a, 0.5f);
    for (const TexCoord& t : w.tex) {
        EXPECT_EQ(t.u, 0.25f);
        EXPECT_EQ(t.v, 0.75f);
        EXPECT_EQ(t.w, 0);
    }

    Edge e;
    // A new edge has no adjacent face on either side.
    EXPECT_EQ(e.adjfaces[0], no_face);
    EXPECT_EQ(e.adjfaces[1], no_face);
    Triangle t(1, 2, 3);
    EXPECT_EQ(t.smoothing, 0u);
    EXPECT_EQ(t.normal.length_sq(), 0);
}

TEST(GeometryRecords, FaceNormalIsTheCrossProductOfTheFirstThreeCorners) {
    Vertex v[4];
    v[0].pos = Vector3(0, 0, 0);
    v[1].pos = Vector3(2, 0, 0);
    v[2].pos = Vector3(0, 3, 0);
    v[3].pos = Vector3(9, 9, 9);

    Triangle t(0, 1, 2);
    // (v1 - v0) x (v2 - v0) = (2, 0, 0) x (0, 3, 0) = (0, 0, 6), so the unnormalized normal has
    // length 6 and normalizing gives (0, 0, 1).
    t.calculate_normal(v, false);
    // Twice the area (3), along +z for this order.
    EXPECT_FLOAT_EQ(t.normal.z, 6);
    EXPECT_FLOAT_EQ(t.normal.x, 0);
    t.calculate_normal(v, true);
    EXPECT_FLOAT_EQ(t.normal.z, 1);

    // Swapping the second and third corners reverses the winding to (0, 0, -6); the fourth corner
    // at (9, 9, 9) does not change the result.
    Quad q(0, 2, 1, 3);
    q.calculate_normal(v, false);
    EXPECT_FLOAT_EQ(q.normal.z, -6);
}

TEST(GeometryArray, StaticRequestWithoutVertexBuffersStaysDynamic) {
    const Triangle tri[] = {Triangle(0, 1, 2)};
    GeometryArray<Triangle> a(tri, 1, false);
    EXPECT_TRUE(a.get_dynamic());
    a.set_dynamic(false);
    EXPECT_TRUE(a.get_dynamic());
    EXPECT_EQ(a.get_buffer_object(), 0u);
}

TEST(GeometryArray, SetDataReusesStorageAndIgnoresNull) {
    const unsigned short three[] = {1, 2, 3}, other[] = {7, 8, 9}, two[] = {4, 5};
    GeometryArray<unsigned short> a(three, 3);
    const unsigned short* storage = a.get_data();

    // A null source is refused with false, and the array keeps its count, storage and elements.
    EXPECT_FALSE(a.set_data(nullptr, 2));
    EXPECT_EQ(a.get_count(), 3u);
    EXPECT_EQ(a.get_data(), storage);
    EXPECT_EQ(contents(a), (std::vector<unsigned short>{1, 2, 3}));

    // Same count: the elements are copied into the existing storage.
    EXPECT_TRUE(a.set_data(other, 3));
    EXPECT_EQ(a.get_data(), storage);
    EXPECT_EQ(contents(a), (std::vector<unsigned short>{7, 8, 9}));

    EXPECT_TRUE(a.set_data(two, 2));
    EXPECT_EQ(contents(a), (std::vector<unsigned short>{4, 5}));

    // A count of 0 empties the array.
    EXPECT_TRUE(a.set_data(two, 0));
    EXPECT_EQ(a.get_count(), 0u);
    EXPECT_EQ(a.get_data(), nullptr);
}

TEST(GeometryArray, SetDataFromItsOwnStorage) {
    const unsigned short values[] = {1, 2, 3, 4};
    GeometryArray<unsigned short> a(values, 4);
    // The same storage, then a shrink that must copy before freeing.
    EXPECT_TRUE(a.set_data(a.get_data(), 4));
    EXPECT_TRUE(a.set_data(a.get_data() + 1, 3));
    EXPECT_EQ(contents(a), (std::vector<unsigned short>{2, 3, 4}));
}

TEST(GeometryArray, CopiesAreDeepAndAssignmentIsSafe) {
    const unsigned short values[] = {5, 6, 7};
    auto copy = std::make_unique<GeometryArray<unsigned short>>(values, 3);
    // The copy must own separate storage: writing to and then destroying the source leaves {5, 6,
    // 7}.
    GeometryArray<unsigned short> original(*copy);
    EXPECT_NE(original.get_data(), copy->get_data());
    copy->get_mod_data()[0] = 99;
    copy.reset();
    EXPECT_EQ(contents(original), (std::vector<unsigned short>{5, 6, 7}));

    GeometryArray<Vertex> verts(true);
    Vertex v[2];
    v[1].pos = Vector3(1, 2, 3);
    verts.set_data(v, 2);
    GeometryArray<Vertex> copied(verts);
    EXPECT_NE(copied.get_data(), verts.get_data());
    EXPECT_EQ(copied.get_data()[1].pos.y, 2);

    GeometryArray<Vertex>& alias = verts;
    // Self-assignment through a reference keeps both vertices intact.
    verts = alias;
    EXPECT_EQ(verts.get_count(), 2u);
    EXPECT_EQ(verts.get_data()[1].pos.z, 3);

    GeometryArray<Vertex> target(v, 1);
    target = copied;
    EXPECT_EQ(target.get_count(), 2u);
    EXPECT_NE(target.get_data(), copied.get_data());
    // Assigning a default-constructed array empties the target and leaves it with no storage.
    target = GeometryArray<Vertex>();
    EXPECT_EQ(target.get_count(), 0u);
    EXPECT_EQ(target.get_data(), nullptr);
}

TEST(GeometryArray, IndexArrayOfTrianglesListsThreeIndicesPerTriangle) {
    const Triangle tri[] = {Triangle(0, 1, 2), Triangle(2, 1, 3), Triangle(65535, 0, 7)};
    GeometryArray<Triangle> triangles(tri, 3);
    // Constructing an index array from triangles lists three indices per triangle in corner order.
    // The largest unsigned short, 65535, passes through unchanged.
    GeometryArray<unsigned short> indices(triangles);
    EXPECT_EQ(contents(indices), (std::vector<unsigned short>{0, 1, 2, 2, 1, 3, 65535, 0, 7}));
    EXPECT_TRUE(indices.get_dynamic());

    // Refilled in place from fewer triangles, then emptied.
    triangles.set_data(tri + 1, 1);
    // Refilling from one triangle shrinks the list to its three corners, and zero triangles give
    // an empty index array; both calls report success.
    ASSERT_TRUE(tri_to_index_array(&indices, triangles));
    EXPECT_EQ(contents(indices), (std::vector<unsigned short>{2, 1, 3}));
    triangles.set_data(tri, 0);
    ASSERT_TRUE(tri_to_index_array(&indices, triangles));
    EXPECT_EQ(indices.get_count(), 0u);
}

} // namespace
