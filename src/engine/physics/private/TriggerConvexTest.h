#pragma once

// Private to the physics layer: the overlap test of two convex shapes when either is a trigger.
// A trigger only asks whether the shapes meet, never how deep: Bullet's general test would find
// the depth with EPA, which costs tens of microseconds for a rock sinking through the island and
// the water.

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <btBulletCollisionCommon.h>

namespace engine {

// Creates the overlap test for a pair in which one side has no contact response, and
// `general`'s algorithm for a pair of solids.
class TriggerConvexCreateFunc final : public btCollisionAlgorithmCreateFunc {
public:
    explicit TriggerConvexCreateFunc(btCollisionAlgorithmCreateFunc* general) : general_(general) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;

private:
    btCollisionAlgorithmCreateFunc* general_;
};

}  // namespace engine
