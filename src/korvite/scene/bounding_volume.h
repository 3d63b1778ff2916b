// Bounding volumes: cheap stand-ins for an object's mesh in the frustum test
// of culling and in ray tests. The one kind is a sphere, which is also a
// Sphere of the math library.
#ifndef KORVITE_SCENE_BOUNDING_VOLUME_H
#define KORVITE_SCENE_BOUNDING_VOLUME_H

#include "korvite/scene/frustum.h"
#include "math/matrix.h"
#include "math/ray.h"
#include "math/surface.h"
#include "math/vector.h"

#include <vector>

class BoundingVolume {
public:
    BoundingVolume() = default;
    virtual ~BoundingVolume();

    // The map from the volume's own space to world space.
    virtual void set_transform(const Matrix4x4& m);
    // Both tests consult the children, in order, only once the volume's own
    // test passes, and then pass when one child does.
    virtual bool ray_hit(const Ray& r) const = 0;
    // planes: six, left, right, bottom, top, near and far, as a camera's
    // get_frustum gives them.
    virtual bool visible(const FrustumPlane* planes) const = 0;

    std::vector<BoundingVolume*> children; // not owned

protected:
    Matrix4x4 transform;
};

// The Sphere's position is the centre in the volume's own space; its
// rotation plays no part. Both tests move the centre by the transform and
// scale the radius by the transform's largest column length, so the sphere
// still bounds a scaled object.
class BoundingSphere : public BoundingVolume, public Sphere {
public:
    BoundingSphere(const Vector3& centre, float radius);

    bool ray_hit(const Ray& r) const override;
    // False at the first plane the sphere lies wholly outside of. The first
    // plane it straddles ends the plane tests, so a sphere beyond a later
    // plane may still pass: culling errs towards drawing.
    bool visible(const FrustumPlane* planes) const override;
};

#endif
