/*
 * Gives a sphere and a capsule or upright cylinder a single contact by direct geometry, without
 * iteration. The creation function checks the shape that is not the sphere, then builds the
 * algorithm here or passes the pair to its fallback. Each step brings the sphere's centre into the
 * other shape's space, measures its signed distance to the surface, takes off the sphere's radius,
 * and adds a world-space contact if the result is below the manifold's threshold. The manifold is
 * obtained at construction, kept between steps and released at destruction.
 */
#include "engine/physics/private/SphereAxialTest.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A capsule passes with any up axis, because nearestOnCapsule reads the axis. A cylinder must
// stand along Y, because nearestOnCylinder takes its radius from x and its half height from y.
bool isAxial(const btCollisionShape& shape) {
    const int type = shape.getShapeType();
    if (type == CAPSULE_SHAPE_PROXYTYPE) return true;
    return type == CYLINDER_SHAPE_PROXYTYPE && static_cast<const btCylinderShape&>(shape).getUpAxis() == 1;
}

// A direction across the axis, for a point that lies on it.
btVector3 across(int axis) {
    btVector3 d(0, 0, 0);
    d[(axis + 1) % 3] = 1;
    return d;
}

// Clamps p to the core segment, then goes out from there by the radius. With a Y axis, half height
// 2 and radius 1, p = (3, 6, 0) clamps to (0, 2, 0), so d = (3, 4, 0), the normal is (0.6, 0.8,
// 0), the point (0.6, 2.8, 0) and the distance 4.
btScalar nearestOnCapsule(const btCapsuleShape& capsule, const btVector3& p, btVector3& point, btVector3& normal) {
    const int axis = capsule.getUpAxis();
    const btScalar half = capsule.getHalfHeight();
    btVector3 onAxis(0, 0, 0);
    onAxis[axis] = std::clamp(p[axis], -half, half);
    const btVector3 d = p - onAxis;
    const btScalar length = d.length();
    // On the core segment d has no direction to normalise; any unit vector across the axis still
    // leads to a nearest point.
    normal = length > SIMD_EPSILON ? d / length : across(axis);
    point = onAxis + normal * capsule.getRadius();
    return length - capsule.getRadius();
}

btScalar nearestOnCylinder(const btCylinderShape& cylinder, const btVector3& p, btVector3& point, btVector3& normal) {
    const btVector3 extent = cylinder.getHalfExtentsWithMargin();
    const btScalar radius = extent.x(), half = extent.y();
    const btScalar r = std::sqrt(p.x() * p.x() + p.z() * p.z());
    const btVector3 radial = r > SIMD_EPSILON ? btVector3(p.x() / r, 0, p.z() / r) : btVector3(1, 0, 0);
    const btScalar up = p.y() < 0 ? -1 : 1;
    if (r <= radius && std::abs(p.y()) <= half) {
        // Inside: out through the nearer of the side and the cap.
        const btScalar side = radius - r, cap = half - std::abs(p.y());
        // The smaller way out wins, and a tie goes to the cap. With radius 2 and half height 3, p
        // = (1.5, 0, 0) has side 0.5 and cap 3, so it leaves through the side at -0.5.
        if (side < cap) {
            normal = radial;
            point = radial * radius + btVector3(0, p.y(), 0);
            return -side;
        }
        normal = btVector3(0, up, 0);
        point = btVector3(p.x(), up * half, p.z());
        return -cap;
    }
    // Clamping the radius and the height separately covers side, cap and rim alike. With radius 1
    // and half height 2, p = (4, 6, 0) gives the rim point (1, 2, 0) and distance 5.
    point = radial * std::min(r, radius) + btVector3(0, std::clamp(p.y(), -half, half), 0);
    const btVector3 d = p - point;
    const btScalar length = d.length();
    normal = length > SIMD_EPSILON ? d / length : radial;
    return length;
}

// One contact point, kept from step to step as Bullet keeps those of two spheres, so that the
// solver starts warm.
class SphereAxialAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    SphereAxialAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                         const btCollisionObjectWrapper* body1, bool swapped)
        : btActivatingCollisionAlgorithm(info, body0, body1), swapped_(swapped) {
        const btCollisionObject* sphere = (swapped ? body1 : body0)->getCollisionObject();
        const btCollisionObject* axial = (swapped ? body0 : body1)->getCollisionObject();
        // The sphere goes first whichever way round the pair came. When the dispatcher refuses the
        // pair, the manifold stays null and the other methods do nothing.
        if (m_dispatcher->needsCollision(sphere, axial)) manifold_ = m_dispatcher->getNewManifold(sphere, axial);
    }
    ~SphereAxialAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!manifold_) return;
        const btCollisionObjectWrapper* sphereWrap = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* axialWrap = swapped_ ? body0 : body1;
        const btScalar radius = static_cast<const btSphereShape*>(sphereWrap->getCollisionShape())->getRadius();
        const auto& axial = *static_cast<const btConvexShape*>(axialWrap->getCollisionShape());
        const btTransform& place = axialWrap->getWorldTransform();
        const btVector3 centre = place.invXform(sphereWrap->getWorldTransform().getOrigin());
        result->setPersistentManifold(manifold_);
        btVector3 point, normal;
        const btScalar depth = nearestOnAxial(axial, centre, point, normal) - radius;
        // Depth is negative in overlap: a centre 0.4 from the surface with radius 0.5 gives -0.1.
        // A small positive gap under the threshold also adds a point.
        if (depth < manifold_->getContactBreakingThreshold())
            result->addContactPoint(place.getBasis() * normal, place * point, depth);
        // Runs even when no point was added, so that a kept point is dropped once the shapes have
        // moved apart.
        result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_ = nullptr;
    bool swapped_;
};

}  // namespace

// Whatever is not a capsule is cast to a cylinder, so the caller must pass only shapes that
// isAxial accepts.
btScalar nearestOnAxial(const btConvexShape& shape, const btVector3& p, btVector3& point, btVector3& normal) {
    if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
        return nearestOnCapsule(static_cast<const btCapsuleShape&>(shape), p, point, normal);
    return nearestOnCylinder(static_cast<const btCylinderShape&>(shape), p, point, normal);
}

btCollisionAlgorithm* SphereAxialCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                      const btCollisionObjectWrapper* body0,
                                                                      const btCollisionObjectWrapper* body1) {
    if (!isAxial(*(m_swapped ? body0 : body1)->getCollisionShape()))
        return fallback_->CreateCollisionAlgorithm(info, body0, body1);
    // The memory belongs to the dispatcher, hence the placement new.
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereAxialAlgorithm));
    return new (memory) SphereAxialAlgorithm(info, body0, body1, m_swapped);
}

}  // namespace engine
