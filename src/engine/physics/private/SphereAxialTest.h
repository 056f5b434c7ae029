#pragma once

// Private to the physics layer: the exact test of a sphere against a capsule or an upright
// cylinder, which Bullet would otherwise meet with its general convex test (GJK, and EPA once
// the sphere's centre is inside). Rocks and trees are capsules, and every car meets them.

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <btBulletCollisionCommon.h>

namespace engine {

// The signed distance from `p` to a capsule or cylinder (in its own space), with the nearest
// point of its surface and the outward normal there; negative inside.
btScalar nearestOnAxial(const btConvexShape& shape, const btVector3& p, btVector3& point, btVector3& normal);

// Creates the exact test for a sphere and a capsule or Y cylinder (either way round), and
// `fallback`'s algorithm for any other pair it is registered for.
class SphereAxialCreateFunc final : public btCollisionAlgorithmCreateFunc {
public:
    SphereAxialCreateFunc(btCollisionAlgorithmCreateFunc* fallback, bool swapped) : fallback_(fallback) {
        m_swapped = swapped;
    }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;

private:
    btCollisionAlgorithmCreateFunc* fallback_;
};

}  // namespace engine
