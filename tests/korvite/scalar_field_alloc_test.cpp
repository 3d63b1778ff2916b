#include "korvite/scalar_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

// A field triangulated every frame stops allocating once its lists have
// grown: the operator new of this executable counts the calls made while a
// test asks it to.

namespace {

bool counting = false;
long allocations = 0;

void* allocate(std::size_t n) {
    if (counting) {
        ++allocations;
    }
    return std::malloc(n ? n : 1);
}

} // namespace

void* operator new(std::size_t n) {
    if (void* p = allocate(n)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

float ball(const Vector3& p, float t) {
    Vector3 centre(std::sin(t), 0, 0);
    float d = (p - centre).length_sq();
    return d > 0 ? 22.5f / d : 1e30f;
}
Vector3 ball_normal(const Vector3& p, float) {
    return p.normalized();
}
float waves(const Vector3& p, float) {
    return std::sin(p.x) * std::sin(p.y) * std::sin(p.z);
}

long allocations_of_second_extraction(ScalarField& f, float iso, bool normals) {
    TriMesh mesh;
    f.triangulate(&mesh, iso, 0, normals);
    counting = true;
    allocations = 0;
    f.triangulate(&mesh, iso, 0, normals);
    counting = false;
    return allocations;
}

TEST(ScalarFieldAllocation, SecondExtractionAllocatesNothing) {
    ScalarField blob(23, Vector3(-20, -20, -20), Vector3(20, 20, 20));
    blob.set_evaluator(ball);
    blob.set_normal_evaluator(ball_normal);
    EXPECT_EQ(allocations_of_second_extraction(blob, 1, true), 0);

    // Cut at the vertex limit (the warning formats into the logger's buffer).
    ScalarField cut(120, Vector3(0.1f, 0.2f, 0.3f), Vector3(60, 60, 60));
    cut.set_evaluator(waves);
    EXPECT_EQ(allocations_of_second_extraction(cut, 0.05f, false), 0);
}

} // namespace
