/*
 * Tells whether two convex shapes meet when at least one has no contact response, and leaves pairs
 * of solids to the general algorithm. Each step empties the manifold and puts back at most one
 * point, so its having a point is the answer. While the cores are apart the point carries a
 * measured gap; once they overlap, its normal, position and depth are only nominal.
 */
#include "engine/physics/private/TriggerConvexTest.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

namespace engine {

namespace {

// One point while the shapes meet, none once they part: GJK's distance between the shapes'
// cores, less their margins, within the contact threshold as Bullet's general test counts it,
// or cores that overlap.
class TriggerConvexAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    TriggerConvexAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                           const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(info, body0, body1) {
        const btCollisionObject* a = body0->getCollisionObject();
        const btCollisionObject* b = body1->getCollisionObject();
        // Stays null when the dispatcher refuses the pair, and every later use checks for that.
        if (m_dispatcher->needsCollision(a, b)) manifold_ = m_dispatcher->getNewManifold(a, b);
    }
    ~TriggerConvexAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!manifold_) return;
        result->setPersistentManifold(manifold_);
        // Must come before the test: the early return below adds nothing, and a point left from
        // the last step would still report a meeting.
        manifold_->clearManifold();
        const auto* a = static_cast<const btConvexShape*>(body0->getCollisionShape());
        const auto* b = static_cast<const btConvexShape*>(body1->getCollisionShape());
        const btTransform& ta = body0->getWorldTransform();
        const btTransform& tb = body1->getWorldTransform();
        btGjkEpaSolver2::sResults found;
        const btVector3 guess = tb.getOrigin() - ta.getOrigin();
        // The distance is between the cores, without margins, so both margins come off it. A
        // distance of 0.09 with margins of 0.04 each leaves a gap of 0.01.
        if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, found)) {
            const btScalar gap = found.distance - a->getMargin() - b->getMargin();
            if (gap >= manifold_->getContactBreakingThreshold()) return;
            // The witnesses are the nearest points on a and b in world space, so the normal runs
            // from b to a. Cores that just touch give no direction to divide out, and up is used
            // instead.
            const btVector3 normal = found.distance > SIMD_EPSILON
                                         ? (found.witnesses[0] - found.witnesses[1]) / found.distance
                                         : btVector3(0, 1, 0);
            // Moves b's witness out by b's margin, from its core to its surface.
            result->addContactPoint(normal, found.witnesses[1] + normal * b->getMargin(), gap);
            return;
        }
        // The cores overlap (or GJK gave up on shapes that barely touch): they meet.
        result->addContactPoint(btVector3(0, 1, 0), tb.getOrigin(), -b->getMargin() - a->getMargin());
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        // A fraction of 1 leaves the whole step free: no earlier time of impact is reported.
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_ = nullptr;
};

}  // namespace

btCollisionAlgorithm* TriggerConvexCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                        const btCollisionObjectWrapper* body0,
                                                                        const btCollisionObjectWrapper* body1) {
    // One side without contact response is enough, in either order.
    const bool trigger =
        !body0->getCollisionObject()->hasContactResponse() || !body1->getCollisionObject()->hasContactResponse();
    if (!trigger) return general_->CreateCollisionAlgorithm(info, body0, body1);
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerConvexAlgorithm));
    return new (memory) TriggerConvexAlgorithm(info, body0, body1);
}

}  // namespace engine
