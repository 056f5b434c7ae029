#include "engine/physics/private/ConvexPiece.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

// Marks our solids of pieces among Bullet's compounds.
constexpr int kPieceTag = 0x70696563;
// How far off its plane a point may lie and still count as on the face, in the piece's units.
constexpr btScalar kOnPlane = 1e-5f;

btVector3 nearestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar length2 = ab.length2();
    const btScalar t = length2 > 0 ? std::clamp((p - a).dot(ab) / length2, btScalar(0), btScalar(1)) : btScalar(0);
    return a + ab * t;
}

// The contacts of a sphere with a solid of convex pieces, in one manifold as Bullet keeps those
// of a triangle mesh: the sphere first. Bullet's own compound test would keep a test and a
// manifold for each piece the sphere's box meets, and go through them all every step.
class SpherePiecesAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    SpherePiecesAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, bool swapped)
        : btActivatingCollisionAlgorithm(info, body0, body1), swapped_(swapped) {
        const btCollisionObject* sphere = (swapped ? body1 : body0)->getCollisionObject();
        const btCollisionObject* solid = (swapped ? body0 : body1)->getCollisionObject();
        if (m_dispatcher->needsCollision(sphere, solid)) manifold_ = m_dispatcher->getNewManifold(sphere, solid);
    }
    ~SpherePiecesAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!manifold_) return;
        const btCollisionObjectWrapper* sphereWrap = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* solidWrap = swapped_ ? body0 : body1;
        const btScalar radius = static_cast<const btSphereShape*>(sphereWrap->getCollisionShape())->getRadius();
        const auto* solid = static_cast<const PiecesSolid*>(solidWrap->getCollisionShape());
        const btTransform& place = solidWrap->getWorldTransform();
        const btVector3 centre = place.invXform(sphereWrap->getWorldTransform().getOrigin());
        const btScalar reach = radius + manifold_->getContactBreakingThreshold();
        result->setPersistentManifold(manifold_);
        // Found anew each step: a point kept from the step before would outlive a solid that
        // shrank away from under a sphere standing still.
        manifold_->clearManifold();

        solid->near(centre, reach, [&](const ConvexPiece& piece) {
            btVector3 point, normal;
            const btScalar depth = piece.nearest(centre, reach, point, normal) - radius;
            if (depth < manifold_->getContactBreakingThreshold())
                result->addContactPoint(place.getBasis() * normal, place * point, depth);
        });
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

ConvexPiece::ConvexPiece(const btScalar* points, int count) : btConvexHullShape(points, count, 3 * sizeof(btScalar)) {
    // No rounding: the piece meets a sphere where the triangles of the same solid would.
    setMargin(0);
    for (int i = 0; i < count; ++i) unscaled_.emplace_back(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    low_ = high_ = unscaled_.front();
    for (const btVector3& p : unscaled_) {
        low_.setMin(p);
        high_.setMax(p);
    }
    findFeatures();
    setLocalScaling(btVector3(1, 1, 1));
}

// Without Bullet's tree of the pieces: the sphere test looks through their boxes itself, and a
// tree would be rebuilt in every frame that the island shrinks.
PiecesSolid::PiecesSolid() : btCompoundShape(false) { setUserIndex(kPieceTag); }

void PiecesSolid::add(ConvexPiece& piece) {
    addChildShape(btTransform::getIdentity(), &piece);
    boxes_.push_back({piece.low(), piece.high()});
}

void PiecesSolid::refresh() {
    for (int i = 0; i < getNumChildShapes(); ++i) {
        const auto* piece = static_cast<const ConvexPiece*>(getChildShape(i));
        boxes_[static_cast<std::size_t>(i)] = {piece->low(), piece->high()};
    }
    recalculateLocalAabb();
}

bool PiecesSolid::is(const btCollisionShape& shape) {
    return shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE && shape.getUserIndex() == kPieceTag;
}

// Cheaper than the hull's own: the scale is positive, so the corners of the box round the
// scaled points are those of the unscaled box, scaled.
void ConvexPiece::setLocalScaling(const btVector3& scaling) {
    btConvexInternalShape::setLocalScaling(scaling);
    const btVector3 s = getLocalScaling();
    lowScaled_ = low_ * s;
    highScaled_ = high_ * s;
    setCachedLocalAabb(lowScaled_, highScaled_);
    stale_ = true;
}

// The points and planes follow the scale when the piece is next looked at: a shrinking island
// takes a new scale every frame, and the cars stand on few of its pieces.
void ConvexPiece::rescaleIfStale() const {
    if (!stale_) return;
    stale_ = false;
    const btVector3 s = getLocalScaling();
    points_.resize(unscaled_.size());
    for (std::size_t i = 0; i < unscaled_.size(); ++i) points_[i] = unscaled_[i] * s;
    planes_.resize(faces_.size());
    const bool uniform = s.x() == s.y() && s.y() == s.z();
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        // Normals take the inverse of the scale.
        const btVector3 n = uniform ? faces_[i].normal : (faces_[i].normal / s).normalized();
        planes_[i] = {n, n.dot(points_[static_cast<std::size_t>(faces_[i].corner)])};
    }
}

// The faces are the planes through three points with every point on one side; the edges are
// where two faces share two points or more.
void ConvexPiece::findFeatures() {
    const int n = static_cast<int>(unscaled_.size());
    auto side = [&](const btVector3& normal, btScalar offset, int i) {
        return normal.dot(unscaled_[static_cast<std::size_t>(i)]) - offset;
    };
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const btVector3& a = unscaled_[static_cast<std::size_t>(i)];
                btVector3 normal =
                    (unscaled_[static_cast<std::size_t>(j)] - a).cross(unscaled_[static_cast<std::size_t>(k)] - a);
                if (normal.length2() < btScalar(1e-12)) continue;
                normal.normalize();
                bool below = true, above = true;
                for (int m = 0; m < n && (below || above); ++m) {
                    const btScalar s = side(normal, normal.dot(a), m);
                    below = below && s <= kOnPlane;
                    above = above && s >= -kOnPlane;
                }
                if (!below && !above) continue;
                if (!below) normal = -normal;
                const btScalar offset = normal.dot(a);
                const bool known = std::any_of(faces_.begin(), faces_.end(), [&](const Face& f) {
                    return f.normal.dot(normal) > 1 - btScalar(1e-6) &&
                           std::abs(side(f.normal, 0, f.corner) - offset) < kOnPlane;
                });
                if (!known) faces_.push_back({normal, i});
            }
    for (std::size_t f = 0; f < faces_.size(); ++f)
        for (std::size_t g = f + 1; g < faces_.size(); ++g) {
            const btVector3 along = faces_[f].normal.cross(faces_[g].normal);
            if (along.length2() < btScalar(1e-10)) continue;
            const btScalar offsetF = side(faces_[f].normal, 0, faces_[f].corner);
            const btScalar offsetG = side(faces_[g].normal, 0, faces_[g].corner);
            int first = -1, last = -1;
            for (int m = 0; m < n; ++m) {
                if (std::abs(side(faces_[f].normal, offsetF, m)) > kOnPlane ||
                    std::abs(side(faces_[g].normal, offsetG, m)) > kOnPlane)
                    continue;
                const btScalar t = along.dot(unscaled_[static_cast<std::size_t>(m)]);
                if (first < 0 || t < along.dot(unscaled_[static_cast<std::size_t>(first)])) first = m;
                if (last < 0 || t > along.dot(unscaled_[static_cast<std::size_t>(last)])) last = m;
            }
            if (first >= 0 && last != first)
                edges_.push_back({first, last, {static_cast<int>(f), static_cast<int>(g)}});
        }
}

btScalar ConvexPiece::nearest(const btVector3& p, btScalar reach, btVector3& point, btVector3& normal) const {
    rescaleIfStale();
    std::array<btScalar, 64> outside{};
    const std::size_t count = std::min(planes_.size(), outside.size());
    std::size_t farthest = 0, next = 0;  // the two planes p lies farthest outside of
    for (std::size_t i = 0; i < count; ++i) {
        outside[i] = planes_[i].normal.dot(p) - planes_[i].offset;
        if (outside[i] > outside[farthest]) {
            next = farthest;
            farthest = i;
        } else if (i != farthest && (next == farthest || outside[i] > outside[next])) {
            next = i;
        }
    }
    // The piece lies within the wedge of those two planes, no nearer to p than the wedge is.
    btScalar bound = outside[farthest];
    if (next != farthest && outside[next] > 0) {
        const btScalar a = outside[farthest], b = outside[next];
        const btScalar c = planes_[farthest].normal.dot(planes_[next].normal);
        if (b - c * a > 0 && 1 - c * c > btScalar(1e-6))
            bound = std::sqrt(std::max(a * a, (a * a + b * b - 2 * c * a * b) / (1 - c * c)));
    }
    if (outside[farthest] <= 0 || bound > reach) {
        normal = planes_[farthest].normal;
        point = p - normal * outside[farthest];
        return outside[farthest] <= 0 ? outside[farthest] : bound;
    }
    // Outside: when p's foot on a face it lies outside of is on the piece, that foot is nearest.
    for (std::size_t i = 0; i < count; ++i) {
        if (outside[i] <= 0) continue;
        const btVector3 foot = p - planes_[i].normal * outside[i];
        const bool onPiece = std::all_of(planes_.begin(), planes_.end(), [&](const Plane& plane) {
            return plane.normal.dot(foot) - plane.offset <= kOnPlane;
        });
        if (!onPiece) continue;
        normal = planes_[i].normal;
        point = foot;
        return outside[i];
    }
    // Otherwise it is on an edge, and p lies outside one of the edge's faces at least.
    btScalar best = BT_LARGE_FLOAT;
    for (const Edge& e : edges_) {
        if (e.inner) continue;
        const auto f = static_cast<std::size_t>(e.faces[0]), g = static_cast<std::size_t>(e.faces[1]);
        if ((f < count && outside[f] <= 0) && (g < count && outside[g] <= 0)) continue;
        const btVector3 q =
            nearestOnSegment(p, points_[static_cast<std::size_t>(e.from)], points_[static_cast<std::size_t>(e.to)]);
        const btScalar d2 = (p - q).length2();
        if (d2 < best) {
            best = d2;
            point = q;
        }
    }
    if (best == BT_LARGE_FLOAT) {
        // Only seams are near: the piece beyond carries p.
        normal = planes_[farthest].normal;
        point = p - normal * outside[farthest];
        return BT_LARGE_FLOAT;
    }
    const btScalar distance = std::sqrt(best);
    normal = distance > 0 ? (p - point) / distance : planes_[farthest].normal;
    return distance;
}

std::vector<int> ConvexPiece::cornersOf(int face) const {
    const Face& f = faces_[static_cast<std::size_t>(face)];
    const btScalar offset = f.normal.dot(unscaled_[static_cast<std::size_t>(f.corner)]);
    std::vector<int> corners;
    for (std::size_t i = 0; i < unscaled_.size(); ++i)
        if (std::abs(f.normal.dot(unscaled_[i]) - offset) <= kOnPlane) corners.push_back(static_cast<int>(i));
    return corners;
}

void ConvexPiece::joinSeams(const std::vector<std::unique_ptr<ConvexPiece>>& pieces) {
    auto samePoints = [](const ConvexPiece& a, const std::vector<int>& ca, const ConvexPiece& b,
                         const std::vector<int>& cb) {
        if (ca.size() != cb.size()) return false;
        return std::all_of(ca.begin(), ca.end(), [&](int i) {
            return std::any_of(cb.begin(), cb.end(), [&](int j) {
                return (a.unscaled_[static_cast<std::size_t>(i)] - b.unscaled_[static_cast<std::size_t>(j)])
                           .length2() <= kOnPlane * kOnPlane;
            });
        });
    };
    auto offsetOf = [](const ConvexPiece& piece, const Face& f) {
        return f.normal.dot(piece.unscaled_[static_cast<std::size_t>(f.corner)]);
    };
    for (const auto& a : pieces)
        for (const auto& b : pieces) {
            if (a == b || !TestAabbAgainstAabb2(a->low_, a->high_, b->low_, b->high_)) continue;
            for (std::size_t f = 0; f < a->faces_.size(); ++f)
                for (std::size_t g = 0; g < b->faces_.size(); ++g) {
                    const Face& fa = a->faces_[f];
                    const Face& fb = b->faces_[g];
                    if (fa.normal.dot(fb.normal) > -1 + btScalar(1e-6) ||
                        std::abs(offsetOf(*a, fa) + offsetOf(*b, fb)) > kOnPlane)
                        continue;
                    if (!samePoints(*a, a->cornersOf(static_cast<int>(f)), *b, b->cornersOf(static_cast<int>(g))))
                        continue;
                    // The seam's edges that the piece beyond carries on: its face continues theirs.
                    for (Edge& e : a->edges_) {
                        const int other = e.faces[0] == static_cast<int>(f)   ? e.faces[1]
                                          : e.faces[1] == static_cast<int>(f) ? e.faces[0]
                                                                              : -1;
                        if (other < 0) continue;
                        const Face& side = a->faces_[static_cast<std::size_t>(other)];
                        e.inner = e.inner || std::any_of(b->faces_.begin(), b->faces_.end(), [&](const Face& h) {
                                      return h.normal.dot(side.normal) > 1 - btScalar(1e-6) &&
                                             std::abs(offsetOf(*b, h) - offsetOf(*a, side)) <= kOnPlane;
                                  });
                    }
                }
        }
}

// The line is clipped by each face's plane in turn; it enters where it crosses the last plane it
// comes in through.
btScalar ConvexPiece::entry(const btVector3& from, const btVector3& to, btVector3& normal) const {
    rescaleIfStale();
    const btVector3 along = to - from;
    btScalar enter = 0, leave = 1;
    bool inside = true;
    for (const Plane& plane : planes_) {
        const btScalar start = plane.normal.dot(from) - plane.offset;
        const btScalar rate = plane.normal.dot(along);
        inside = inside && start <= 0;
        if (rate == 0) {
            if (start > 0) return -1;
            continue;
        }
        const btScalar t = -start / rate;
        if (rate > 0) {
            leave = std::min(leave, t);
        } else if (t > enter) {
            enter = t;
            normal = plane.normal;
        }
    }
    return inside || enter > leave ? -1 : enter;
}

btCollisionAlgorithm* SpherePieceCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                      const btCollisionObjectWrapper* body0,
                                                                      const btCollisionObjectWrapper* body1) {
    const btCollisionShape& other = *(m_swapped ? body0 : body1)->getCollisionShape();
    if (!PiecesSolid::is(other)) return fallback_->CreateCollisionAlgorithm(info, body0, body1);
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SpherePiecesAlgorithm));
    return new (memory) SpherePiecesAlgorithm(info, body0, body1, m_swapped);
}

}  // namespace engine
