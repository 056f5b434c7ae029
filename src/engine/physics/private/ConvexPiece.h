#pragma once

// Private to the physics layer: a convex piece of a fixed solid, and the exact sphere test that
// Bullet uses for it in place of its general convex one.

#include <array>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btAabbUtil2.h>
#include <btBulletCollisionCommon.h>

namespace engine {

// The hull of a piece's points, knowing its faces and edges, in the scale it was last given.
class ConvexPiece final : public btConvexHullShape {
public:
    ConvexPiece(const btScalar* points, int count);

    void setLocalScaling(const btVector3& scaling) override;

    // The point of the piece nearest to `p` (in the piece's space, scaled), and the outward
    // normal there. Returns the distance, negative when p lies inside; beyond `reach`, only
    // that the distance is greater.
    btScalar nearest(const btVector3& p, btScalar reach, btVector3& point, btVector3& normal) const;

    // Where the line from `from` to `to` enters the piece, as a fraction of the way, with the
    // face's normal; -1 when it misses or starts inside.
    btScalar entry(const btVector3& from, const btVector3& to, btVector3& normal) const;

    // The box round the piece, scaled.
    const btVector3& low() const { return lowScaled_; }
    const btVector3& high() const { return highScaled_; }

    // Finds where pieces of one solid meet face to face. The edges along such a seam lie inside
    // the solid's surface: a sphere rolling over them is carried by the face beyond, not pushed
    // back by the edge.
    static void joinSeams(const std::vector<std::unique_ptr<ConvexPiece>>& pieces);

private:
    struct Face {
        btVector3 normal;  // unscaled, outward
        int corner;        // a point of the face
    };
    struct Plane {
        btVector3 normal;
        btScalar offset;  // normal . x = offset on the face
    };

    void findFeatures();

    std::vector<btVector3> unscaled_;
    std::vector<Face> faces_;
    struct Edge {
        int from, to;  // points
        std::array<int, 2> faces;
        bool inner = false;  // along a seam, inside the solid's surface
    };

    std::vector<int> cornersOf(int face) const;

    std::vector<Edge> edges_;
    btVector3 low_, high_;  // the box round the unscaled points
    btVector3 lowScaled_, highScaled_;
    void rescaleIfStale() const;

    mutable std::vector<btVector3> points_;  // scaled
    mutable std::vector<Plane> planes_;      // scaled
    mutable bool stale_ = true;              // points_ and planes_ wait for the last scale
};

// A fixed solid of convex pieces, each at the solid's origin, that a sphere meets through
// SpherePieceCreateFunc's test. The boxes round its pieces sit side by side, so that a sphere
// finds the pieces near it in one short walk.
class PiecesSolid final : public btCompoundShape {
public:
    PiecesSolid();

    void add(ConvexPiece& piece);
    // After the pieces took a new scale.
    void refresh();
    // Calls `near` with each piece whose box lies within `reach` of p.
    template <typename Near>
    void near(const btVector3& p, btScalar reach, Near&& near) const {
        const btVector3 margin(reach, reach, reach);
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (TestPointAgainstAabb2(boxes_[i].low - margin, boxes_[i].high + margin, p))
                near(*static_cast<const ConvexPiece*>(getChildShape(static_cast<int>(i))));
    }

    static bool is(const btCollisionShape& shape);

private:
    struct Box {
        btVector3 low, high;
    };
    std::vector<Box> boxes_;
};

// Creates the exact test of a sphere against a solid of pieces (either way round), and Bullet's own
// algorithm for any other compound.
class SpherePieceCreateFunc final : public btCollisionAlgorithmCreateFunc {
public:
    SpherePieceCreateFunc(btCollisionAlgorithmCreateFunc* fallback, bool swapped) : fallback_(fallback) {
        m_swapped = swapped;
    }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;

private:
    btCollisionAlgorithmCreateFunc* fallback_;
};

}  // namespace engine
