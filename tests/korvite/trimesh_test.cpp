/*
 * Tests the triangle mesh on client-side arrays alone: edge extraction, face and vertex normals,
 * vertex statistics, joining, the vertex and index limits that set_data, take_data and the
 * constructor enforce, winding inversion, transforms and copies. The helpers build meshes from
 * positions only (at, square) and flatten index data so that whole meshes compare as one vector.
 * Cache behaviour is observed through stderr: the edge extraction prints "calc_edges()" each time
 * it actually runs, so an empty capture means the cached edges were reused. Refusals are checked
 * by searching stderr for the error text and then confirming that the mesh still holds its
 * previous square.
 */
#include "korvite/trimesh.h"

#include "support/expect_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The mesh algorithms in client memory (no OpenGL context: every array is
// dynamic).

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Only the position is set; every other field keeps what Vertex's default constructor gives, so
// normals start as that default.
Vertex at(float x, float y, float z) {
    Vertex v;
    v.pos = Vector3(x, y, z);
    return v;
}

// Four corners of a unit square in the x-y plane, as triangles (0, 1, 2) and
// (2, 1, 3).
TriMesh square(float z = 0) {
    const Vertex v[] = {at(0, 0, z), at(1, 0, z), at(0, 1, z), at(1, 1, z)};
    const Triangle t[] = {Triangle(0, 1, 2), Triangle(2, 1, 3)};
    // Vertices 1 (1, 0) and 2 (0, 1) form the diagonal that both triangles share, which is the
    // shared edge the edge tests look for.
    return TriMesh(v, 4, t, 2);
}

// Reads the mesh's index array, the flat list cached from the triangles; the mesh is taken
// non-const because that array is built on request.
std::vector<unsigned short> indices_of(TriMesh& mesh) {
    const GeometryArray<unsigned short>* a = mesh.get_index_array();
    return std::vector<unsigned short>(a->get_data(), a->get_data() + a->get_count());
}

// Reads the triangles themselves, three indices each in order, so comparing it with indices_of
// checks the cache against its source.
std::vector<unsigned short> triangle_indices(const TriMesh& mesh) {
    std::vector<unsigned short> out;
    const GeometryArray<Triangle>* t = mesh.get_triangle_array();
    for (unsigned long i = 0; i < t->get_count(); ++i) {
        out.insert(out.end(), t->get_data()[i].vertices, t->get_data()[i].vertices + 3);
    }
    return out;
}

// Three edges per triangle minus the shared diagonal gives five; each edge is listed once, lower
// vertex first and in ascending order, with no_face in the second slot when only one triangle uses
// it.
TEST(TriMeshEdges, SharedEdgeIsListedOnceWithBothFaces) {
    TriMesh mesh = square();
    CaptureStderr();
    const GeometryArray<Edge>* edges = mesh.get_edge_array();
    // The first request must run the extraction exactly once.
    EXPECT_EQ(GetCapturedStderr(), "calc_edges()\n");

    struct Expected {
        std::uint32_t v0, v1, f0, f1;
    };
    const Expected expected[] = {
        {0, 1, 0, no_face}, {0, 2, 0, no_face}, {1, 2, 0, 1},
        {1, 3, 1, no_face}, {2, 3, 1, no_face},
    };
    // Asserted, so the loop below never reads past a shorter array.
    ASSERT_EQ(edges->get_count(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Edge& e = edges->get_data()[i];
        EXPECT_EQ(e.vertices[0], expected[i].v0);
        EXPECT_EQ(e.vertices[1], expected[i].v1);
        EXPECT_EQ(e.adjfaces[0], expected[i].f0);
        EXPECT_EQ(e.adjfaces[1], expected[i].f1);
    }

    // Cached: no second extraction until the triangles change.
    CaptureStderr();
    mesh.get_edge_array();
    EXPECT_EQ(GetCapturedStderr(), "");
}

// Triangle 2 (1, 2, 4) is a third user of edge (1, 2). Edges: 01, 02, 12 from triangle 0, then 13,
// 23 and 14, 24, so seven in all, and the shared entry ends with faces 0 and 2: triangle 1 is no
// longer recorded on it.
TEST(TriMeshEdges, ThirdTriangleOnAnEdgeReplacesTheSecondFace) {
    const Vertex v[] = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(1, 1, 0), at(0, 0, 1)};
    const Triangle t[] = {Triangle(0, 1, 2), Triangle(2, 1, 3), Triangle(1, 2, 4)};
    TriMesh mesh(v, 5, t, 3);
    CaptureStderr();
    const GeometryArray<Edge>* edges = mesh.get_edge_array();
    // Drains the capture so the extraction's trace line does not reach the test output.
    GetCapturedStderr();
    const Edge* found = nullptr;
    for (unsigned long i = 0; i < edges->get_count(); ++i) {
        const Edge& e = edges->get_data()[i];
        if (e.vertices[0] == 1 && e.vertices[1] == 2) {
            EXPECT_EQ(found, nullptr) << "edge (1, 2) listed twice";
            found = &e;
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->adjfaces[0], 0u);
    EXPECT_EQ(found->adjfaces[1], 2u);
    EXPECT_EQ(edges->get_count(), 7u);

    // A mesh without triangles has no edges, also after having had some.
    mesh.set_data(nullptr, 0, t, 0);
    // Null vertices with count zero keep the vertices, while zero triangles empties the triangles;
    // the edge cache built above must be dropped rather than returned.
    CaptureStderr();
    EXPECT_EQ(mesh.get_edge_array()->get_count(), 0u);
    GetCapturedStderr();
}

// Triangle 0: (1,0,0) x (0,1,0) = (0,0,1). Triangle 1: (4,0,0) x (0,0,-4) = (0,16,0). Vertex 0
// sums both to (0,16,1) before normalising, vertex 1 gets only the first, vertex 3 only the second
// normalised to (0,1,0).
TEST(TriMeshNormals, VertexNormalsAreWeightedByArea) {
    // A small triangle in the x-y plane and a large one in the x-z plane,
    // sharing vertex 0; vertex 5 belongs to no triangle.
    const Vertex v[] = {at(0, 0, 0), at(1, 0, 0),  at(0, 1, 0),
                        at(4, 0, 0), at(0, 0, -4), at(7, 7, 7)};
    const Triangle t[] = {Triangle(0, 1, 2), Triangle(0, 3, 4)};
    TriMesh mesh(v, 6, t, 2);
    mesh.calculate_normals();

    const Triangle* tri = mesh.get_triangle_array()->get_data();
    // Unnormalised: twice the area.
    expect_vec_near(tri[0].normal, Vector3(0, 0, 1));
    expect_vec_near(tri[1].normal, Vector3(0, 16, 0));

    const Vertex* out = mesh.get_vertex_array()->get_data();
    expect_vec_near(out[0].normal, Vector3(0, 16, 1).normalized());
    expect_vec_near(out[1].normal, Vector3(0, 0, 1));
    expect_vec_near(out[3].normal, Vector3(0, 1, 0));
    // No triangle: zero, not NaN.
    expect_vec_near(out[5].normal, Vector3(0, 0, 0), 0);
}

// (0, 3, 4) has length 5, giving (0, 0.6, 0.8); a zero normal is kept at zero rather than divided
// by its zero length.
TEST(TriMeshNormals, NormalizeKeepsZeroNormals) {
    Vertex v[] = {at(0, 0, 0), at(1, 0, 0)};
    v[0].normal = Vector3(0, 3, 4);
    v[1].normal = Vector3(0, 0, 0);
    // A mesh with vertices and no triangles is accepted, since normalising needs no triangles.
    TriMesh mesh(v, 2, nullptr, 0);
    mesh.normalize_normals();
    const Vertex* out = mesh.get_vertex_array()->get_data();
    expect_vec_near(out[0].normal, Vector3(0, 0.6f, 0.8f));
    expect_vec_near(out[1].normal, Vector3(0, 0, 0), 0);
}

// Centroid of the line case: (0 + 2 - 2 + 4) / 4 = 1. The plain mean distance would be 2, so the
// expected sqrt(5) shows avg_dist is computed from squared distances (1 + 1 + 9 + 9) / 4.
TEST(TriMeshStats, CentroidAndDistances) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        Vector3 centroid;
        float min_dist, max_dist, avg_dist;
    };
    const Case cases[] = {
        {"single vertex", {Vector3(2, -3, 5)}, Vector3(2, -3, 5), 0, 0, 0},
        {"empty mesh", {}, Vector3(0, 0, 0), 0, 0, 0},
        // Distances 1, 1, 3 and 3 from the centroid (1, 0, 0): rms sqrt(5).
        {"points on a line",
         {Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(-2, 0, 0), Vector3(4, 0, 0)},
         Vector3(1, 0, 0),
         1,
         3,
         std::sqrt(5.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vertex> v;
        for (const Vector3& p : c.points) {
            v.push_back(at(p.x, p.y, p.z));
        }
        Vertex none;
        // An empty vector's data() may be null, so the empty case passes a local vertex's address
        // with a count of zero.
        TriMesh mesh(v.empty() ? &none : v.data(), v.size(), nullptr, 0);
        VertexStatistics s = mesh.get_vertex_stats();
        expect_vec_near(s.centroid, c.centroid);
        EXPECT_NEAR(s.min_dist, c.min_dist, 1e-5f);
        EXPECT_NEAR(s.max_dist, c.max_dist, 1e-5f);
        EXPECT_NEAR(s.avg_dist, c.avg_dist, 1e-5f);
    }
}

// After the shift the x values are 10, 11, 10, 11; moving vertex 0 to 14 makes the sum 46,
// centroid 11.5. Both the transform and the write through the modifiable array must invalidate the
// cached statistics, even though the write happens after the accessor returns.
TEST(TriMeshStats, CacheFollowsVertexChanges) {
    TriMesh mesh = square();
    EXPECT_NEAR(mesh.get_vertex_stats().centroid.x, 0.5f, 1e-6f);

    Matrix4x4 move;
    move.set_translation(Vector3(10, 0, 0));
    mesh.apply_xform(move);
    EXPECT_NEAR(mesh.get_vertex_stats().centroid.x, 10.5f, 1e-5f);

    mesh.get_mod_vertex_array()->get_mod_data()[0].pos = Vector3(14, 0, 0);
    EXPECT_NEAR(mesh.get_vertex_stats().centroid.x, 11.5f, 1e-5f);
}

// The second mesh's vertices follow the first's four, so its triangles (0,1,2) and (2,1,3) become
// (4,5,6) and (6,5,7); per-triangle fields such as smoothing and normal travel with triangle 3
// unchanged.
TEST(TriMeshJoin, SecondMeshIndicesShiftByTheFirstVertexCount) {
    TriMesh a = square(0), b = square(1);
    b.get_mod_triangle_array()->get_mod_data()[1].smoothing = 0x5;
    b.get_mod_triangle_array()->get_mod_data()[1].normal = Vector3(0, 0, 7);

    std::unique_ptr<TriMesh> joined = join_tri_mesh(&a, &b);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->get_vertex_array()->get_count(), 8u);
    EXPECT_EQ(triangle_indices(*joined),
              (std::vector<unsigned short>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    const Triangle& carried = joined->get_triangle_array()->get_data()[3];
    EXPECT_EQ(carried.smoothing, 0x5u);
    EXPECT_EQ(carried.normal.z, 7);
    EXPECT_EQ(joined->get_vertex_array()->get_data()[4].pos.z, 1);
    EXPECT_EQ(indices_of(*joined).size(), 12u);

    // Onto the first mesh itself.
    a += &b;
    EXPECT_EQ(triangle_indices(a), triangle_indices(*joined));
}

// The first argument receives the result and here is also both inputs; the expected outcome is the
// square followed by a copy shifted by four, so vertex 7 is the copy of vertex 3 at (1, 1).
TEST(TriMeshJoin, MeshJoinedWithItselfDoubles) {
    TriMesh a = square();
    ASSERT_TRUE(join_tri_mesh(&a, &a, &a));
    EXPECT_EQ(a.get_vertex_array()->get_count(), 8u);
    EXPECT_EQ(triangle_indices(a),
              (std::vector<unsigned short>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    EXPECT_EQ(a.get_vertex_array()->get_data()[7].pos.x, 1);

    // Two empty meshes join into an empty one, emptying the result.
    TriMesh empty, result = square();
    // Joining two empty meshes replaces the square in result with nothing, rather than leaving it
    // untouched.
    ASSERT_TRUE(join_tri_mesh(&result, &empty, &empty));
    EXPECT_EQ(result.get_vertex_array()->get_count(), 0u);
    EXPECT_EQ(result.get_triangle_array()->get_count(), 0u);
}

// max_mesh_vertices is accepted with a triangle naming index 65535; one more vertex is refused
// with the text "65537 vertices", so the limit is 65536, and the refused call leaves the square
// intact.
TEST(TriMeshLimits, MoreVerticesThanSixteenBitIndicesAddressAreRefused) {
    std::vector<Vertex> many(max_mesh_vertices);
    const Triangle last[] = {Triangle(0, 1, 65535)};
    TriMesh full;
    EXPECT_TRUE(full.set_data(many.data(), many.size(), last, 1));

    TriMesh mesh = square();
    many.push_back(Vertex());
    CaptureStderr();
    EXPECT_FALSE(mesh.set_data(many.data(), many.size(), last, 1));
    EXPECT_NE(GetCapturedStderr().find("65537 vertices"), std::string::npos);
    EXPECT_EQ(mesh.get_vertex_array()->get_count(), 4u);
    EXPECT_EQ(triangle_indices(mesh), (std::vector<unsigned short>{0, 1, 2, 2, 1, 3}));

    // A join past the limit would wrap the second mesh's indices.
    TriMesh small = square();
    CaptureStderr();
    // Four vertices plus the full mesh's 65536 pass the limit: the three-argument form returns
    // false and leaves the output as it was, and the two-argument form returns null.
    EXPECT_FALSE(join_tri_mesh(&small, &full, &small));
    EXPECT_NE(GetCapturedStderr().find("join_tri_mesh"), std::string::npos);
    EXPECT_EQ(small.get_vertex_array()->get_count(), 4u);
    CaptureStderr();
    EXPECT_EQ(join_tri_mesh(&small, &full), nullptr);
    GetCapturedStderr();
}

// A triangle that names a vertex the mesh does not hold would send the edges,
// the normals and the draw calls past the vertex array.
TEST(TriMeshLimits, TrianglesNamingMissingVerticesAreRefused) {
    const Vertex three[] = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    const Triangle past_the_end[] = {Triangle(0, 1, 2), Triangle(2, 1, 4)};
    const Triangle valid_for_three[] = {Triangle(2, 1, 0)};
    struct Case {
        const char* name;
        const Vertex* vertices;
        unsigned long vcount;
        const Triangle* triangles;
        unsigned long tcount;
        const char* message;
    };
    // A null vertex pointer keeps the old vertices (first case counts "of 4"), while a non-null
    // pointer with count zero means no vertices ("of 0"); every index is checked against the
    // vertex count the mesh would have after the call.
    const Case refused[] = {
        {"new triangles", nullptr, 0, past_the_end, 2, "triangle 1 names vertex 4 of 4"},
        {"fewer vertices, old triangles kept", three, 3, nullptr, 0,
         "triangle 1 names vertex 3 of 3"},
        {"fewer vertices and triangles past them", three, 3, past_the_end, 2,
         "triangle 1 names vertex 4 of 3"},
        {"no vertices", three, 0, valid_for_three, 1, "triangle 0 names vertex 2 of 0"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        TriMesh mesh = square();
        CaptureStderr();
        EXPECT_FALSE(mesh.set_data(c.vertices, c.vcount, c.triangles, c.tcount));
        EXPECT_NE(GetCapturedStderr().find(std::string("E: TriMesh: ") + c.message),
                  std::string::npos);
        // A refusal leaves vertices, triangles and the cached edges as before; five edges show the
        // square's edge list is still in use.
        EXPECT_EQ(mesh.get_vertex_array()->get_count(), 4u);
        EXPECT_EQ(triangle_indices(mesh), (std::vector<unsigned short>{0, 1, 2, 2, 1, 3}));
        CaptureStderr();
        EXPECT_EQ(mesh.get_edge_array()->get_count(), 5u);
        GetCapturedStderr();
    }

    // New vertices with new triangles are checked against each other only.
    TriMesh mesh = square();
    // Triangle (2, 1, 0) winds the other way: (1,-1,0) x (0,-1,0) = (0, 0, -1), so vertex 0's
    // normal points down z.
    EXPECT_TRUE(mesh.set_data(three, 3, valid_for_three, 1));
    mesh.calculate_normals();
    expect_vec_near(mesh.get_vertex_array()->get_data()[0].normal, Vector3(0, 0, -1));

    // The constructor leaves the mesh empty.
    CaptureStderr();
    // The constructor has no previous data to keep, so on a refusal it ends with no vertices and
    // no triangles.
    TriMesh built(three, 3, past_the_end, 2);
    EXPECT_NE(GetCapturedStderr().find("triangle 1 names vertex 4 of 3"), std::string::npos);
    EXPECT_EQ(built.get_vertex_array()->get_count(), 0u);
    EXPECT_EQ(built.get_triangle_array()->get_count(), 0u);
}

// take_data keeps the buffers' storage itself, and checks as set_data
// checks: a refusal leaves both the mesh and the buffers as they were.
TEST(TriMeshTake, TakesTheBuffersStorageOrNothing) {
    TriMesh mesh = square();
    // Builds the edge cache first, so the count of 3 later proves take_data dropped it.
    mesh.get_edge_array();
    ElementBuffer<Vertex> verts;
    ElementBuffer<Triangle> tris;
    // reserve reports failure through its result, and the test stops if storage is not available.
    ASSERT_TRUE(verts.reserve(3) && tris.reserve(2));
    verts.emplace_back(at(0, 0, 0));
    verts.emplace_back(at(1, 0, 0));
    verts.emplace_back(at(0, 1, 0));
    tris.emplace_back(0, 1, 2);
    tris.emplace_back(2, 1, 3);

    CaptureStderr();
    // Triangle (2, 1, 3) names vertex 3 of only three; the refusal must leave both buffers filled
    // so they can be corrected and offered again.
    EXPECT_FALSE(mesh.take_data(std::move(verts), std::move(tris)));
    EXPECT_NE(GetCapturedStderr().find("E: TriMesh: triangle 1 names vertex 3 of 3"),
              std::string::npos);
    EXPECT_EQ(mesh.get_vertex_array()->get_count(), 4u);
    EXPECT_EQ(triangle_indices(mesh), (std::vector<unsigned short>{0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(verts.size(), 3u);
    ASSERT_EQ(tris.size(), 2u);

    tris[1] = Triangle(2, 1, 0);
    const Vertex* storage = verts.data();
    EXPECT_TRUE(mesh.take_data(std::move(verts), std::move(tris)));
    EXPECT_TRUE(verts.empty() && tris.empty());
    // The mesh adopts the buffer's storage itself: same pointer, and the buffers are left empty.
    EXPECT_EQ(mesh.get_vertex_array()->get_data(), storage);
    EXPECT_EQ(mesh.get_vertex_array()->get_count(), 3u);
    EXPECT_EQ(triangle_indices(mesh), (std::vector<unsigned short>{0, 1, 2, 2, 1, 0}));
    // The caches follow the new elements.
    EXPECT_EQ(indices_of(mesh), (std::vector<unsigned short>{0, 1, 2, 2, 1, 0}));
    CaptureStderr();
    // Edges 01, 02, 12 are shared by the two triangles, so three entries; the centroid x is (0 + 1
    // + 0) / 3.
    EXPECT_EQ(mesh.get_edge_array()->get_count(), 3u);
    GetCapturedStderr();
    EXPECT_NEAR(mesh.get_vertex_stats().centroid.x, 1.0f / 3, 1e-6f);

    // Empty buffers empty the mesh.
    EXPECT_TRUE(mesh.take_data(ElementBuffer<Vertex>(), ElementBuffer<Triangle>()));
    EXPECT_EQ(mesh.get_vertex_array()->get_count(), 0u);
    EXPECT_EQ(mesh.get_triangle_array()->get_count(), 0u);
}

// Inversion swaps the second and third index of each triangle, so (0,1,2) becomes (0,2,1) and
// (2,1,3) becomes (2,3,1), and negates triangle and vertex normals.
TEST(TriMeshWinding, InvertingTwiceRestoresTheMeshExactly) {
    TriMesh mesh = square();
    mesh.calculate_normals();
    std::vector<Triangle> tri_before(mesh.get_triangle_array()->get_data(),
                                     mesh.get_triangle_array()->get_data() + 2);
    std::vector<Vertex> vert_before(mesh.get_vertex_array()->get_data(),
                                    mesh.get_vertex_array()->get_data() + 4);
    EXPECT_EQ(indices_of(mesh), (std::vector<unsigned short>{0, 1, 2, 2, 1, 3}));

    mesh.invert_winding();
    // The index cache follows the new winding.
    EXPECT_EQ(indices_of(mesh), (std::vector<unsigned short>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(mesh.get_vertex_array()->get_data()[0].normal.z, -1);
    EXPECT_EQ(mesh.get_triangle_array()->get_data()[0].normal.z, -1);

    mesh.invert_winding();
    // Compared byte for byte, so a second inversion must return every field exactly, normals
    // negated twice included.
    EXPECT_EQ(
        std::memcmp(mesh.get_triangle_array()->get_data(), tri_before.data(), 2 * sizeof(Triangle)),
        0);
    EXPECT_EQ(
        std::memcmp(mesh.get_vertex_array()->get_data(), vert_before.data(), 4 * sizeof(Vertex)),
        0);
}

// Vertex 1 starts at (1, 0, 0) with normal (0, 0, 1). Translation moves the position only; a
// quarter turn about z takes it to (0, 1, 0) and the shift adds 5 in z; scaling by 2 also doubles
// the normal's length.
TEST(TriMeshTransform, PositionsAsPointsNormalsByTheRotationPart) {
    struct Case {
        const char* name;
        Matrix4x4 m;
        Vector3 pos1, normal1;
    };
    Matrix4x4 move, turn, scale;
    move.set_translation(Vector3(1, 2, 3));
    turn.set_rotation(Vector3(0, 0, 1), half_pi);
    turn.translate(Vector3(0, 0, 5));
    scale.set_scaling(Vector4(2, 2, 2, 1));
    const Case cases[] = {
        {"translation", move, Vector3(2, 2, 3), Vector3(0, 0, 1)},
        {"rotation about z, then a shift along z", turn, Vector3(0, 1, 5), Vector3(0, 0, 1)},
        // Normals are not renormalised.
        {"scaling", scale, Vector3(2, 0, 0), Vector3(0, 0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriMesh mesh = square();
        mesh.calculate_normals();
        mesh.apply_xform(c.m);
        const Vertex& v = mesh.get_vertex_array()->get_data()[1];
        expect_vec_near(v.pos, c.pos1);
        expect_vec_near(v.normal, c.normal1);
        // Triangle normals stay as they were.
        expect_vec_near(mesh.get_triangle_array()->get_data()[0].normal, Vector3(0, 0, 1));
    }
}

// The original is destroyed before the copy and the assigned mesh are read, so neither may share
// its storage; the statistics are computed first so the copies start with a filled cache.
TEST(TriMesh, CopiesAreDeepAndKeepTheCaches) {
    auto original = std::make_unique<TriMesh>(square());
    original->get_vertex_stats();
    TriMesh copy(*original);
    EXPECT_NE(copy.get_vertex_array()->get_data(), original->get_vertex_array()->get_data());
    TriMesh assigned;
    assigned = *original;
    original.reset();
    EXPECT_EQ(copy.get_vertex_array()->get_data()[3].pos.x, 1);
    EXPECT_EQ(triangle_indices(assigned), (std::vector<unsigned short>{0, 1, 2, 2, 1, 3}));
    EXPECT_NEAR(assigned.get_vertex_stats().centroid.y, 0.5f, 1e-6f);
}

// Each call replaces only the array it is given; caches depending on the replaced part are
// rebuilt, so the index list follows the new triangle and the centroid follows vertices all at (2,
// 0, 0).
TEST(TriMesh, SetDataReplacesOnlyWhatIsGivenAndDropsTheCaches) {
    TriMesh mesh = square();
    EXPECT_EQ(indices_of(mesh).size(), 6u);
    EXPECT_NEAR(mesh.get_vertex_stats().centroid.x, 0.5f, 1e-6f);

    // New triangles only: the vertices stay, the index cache is rebuilt.
    const Triangle one[] = {Triangle(3, 2, 1)};
    mesh.set_data(nullptr, 0, one, 1);
    EXPECT_EQ(mesh.get_vertex_array()->get_count(), 4u);
    EXPECT_EQ(indices_of(mesh), (std::vector<unsigned short>{3, 2, 1}));

    // New vertices only: the triangles stay, the statistics are recomputed.
    const Vertex moved[] = {at(2, 0, 0), at(2, 0, 0), at(2, 0, 0), at(2, 0, 0)};
    mesh.set_data(moved, 4, nullptr, 0);
    EXPECT_EQ(triangle_indices(mesh), (std::vector<unsigned short>{3, 2, 1}));
    EXPECT_NEAR(mesh.get_vertex_stats().centroid.x, 2, 1e-6f);
}

} // namespace
