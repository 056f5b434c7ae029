#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/geometry/MeshData.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsEvents.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/private/PhysicsInternal.h"
#include "engine/physics/private/SphereAxialTest.h"
#include "engine/physics/private/TriggerConvexTest.h"

namespace engine {

// Applies each ancestor's scale, then rotation, then position to the result so far. A node at (1,
// 0, 0) under a parent of scale 2, turned 90 degrees about y and standing at (0, 0, 5), goes to
// (2, 0, 0), then (0, 0, -2), then (0, 0, 3). Scales are multiplied axis by axis, so the skew of a
// turned child under an uneven scale is not represented.
Pose worldPose(const Node& node) {
    Pose pose{node.localPosition(), node.localRotation(), node.localScale()};
    for (const Node* p = node.parent(); p; p = p->parent()) {
        pose.position = p->localPosition() + p->localRotation() * (p->localScale() * pose.position);
        pose.rotation = p->localRotation() * pose.rotation;
        pose.scale *= p->localScale();
    }
    return pose;
}

namespace {

// The smaller serial goes in the high half, so the key is the same whichever way round Bullet
// names the pair: serials 7 and 3 give (3 << 32) | 7 in both orders. The sorted lists of pairs in
// Impl rest on this.
std::uint64_t pairKey(const ColliderEntry& a, const ColliderEntry& b) {
    const std::uint64_t x = a.serial;
    const std::uint64_t y = b.serial;
    return x < y ? (x << 32) | y : (y << 32) | x;
}

// Reads the pointer that build stores in the object; it stays valid because drop takes the object
// out of the world before its entry goes.
ColliderEntry* entryOf(const btCollisionObject* object) {
    return object ? static_cast<ColliderEntry*>(object->getUserPointer()) : nullptr;
}

float maxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }

// Shapes of zero size upset the solver; a collider scaled to nothing stays a speck.
constexpr float kMinExtent = 1e-4f;

// Appends to `pieces` as it reads, so after a false return the list may be half filled and must be
// thrown away, as meshShape does. A piece without points is refused because ConvexPiece takes its
// first point unasked.
bool readPieces(const nlohmann::json& data, std::vector<std::vector<btScalar>>& pieces) {
    if (!data.is_array()) return false;
    for (const auto& piece : data) {
        if (!piece.is_array() || piece.empty()) return false;
        std::vector<btScalar>& points = pieces.emplace_back();
        for (const auto& p : piece) {
            if (!p.is_array() || p.size() != 3) return false;
            for (const auto& x : p) {
                if (!x.is_number() || !std::isfinite(x.get<double>())) return false;
                points.push_back(x.get<btScalar>());
            }
        }
    }
    return !pieces.empty();
}

// The hull copies the points, so the caller's vector may go afterwards, as the merged one in
// buildShape does.
std::unique_ptr<btConvexHullShape> hullOf(const std::vector<btScalar>& points) {
    return std::make_unique<btConvexHullShape>(points.data(), static_cast<int>(points.size() / 3),
                                               static_cast<int>(3 * sizeof(btScalar)));
}

// Bullet asks this when two bounding boxes start to overlap, before it keeps the pair. The answer
// is not asked for again while the pair lasts, so a change to a layer, to `dynamic`, `trigger` or
// `rigid` needs the object entered anew through insert.
struct LayerFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // The proxies carry the layer table, so pairs it rules out cost no lookups.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const ColliderEntry* a = entryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const ColliderEntry* b = entryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        // Colliders of one node overlap by design, so they are not tested against each other.
        if (!a || !b || a->node == b->node) return false;
        if (a->dynamic || b->dynamic) return true;
        // Nothing pushes between fixed and kinematic things; a trigger still sees a moving one.
        return (a->trigger || b->trigger) && (a->rigid || b->rigid);
    }
};

struct LayerRay final : btCollisionWorld::ClosestRayResultCallback {
    LayerRay(const btVector3& from, const btVector3& to, int mask)
        : ClosestRayResultCallback(from, to), mask_(static_cast<std::uint32_t>(mask)) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* e = entryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return e && ((mask_ >> e->layer) & 1u) && e->pieces.empty();
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // A ray that starts inside a solid shape reports it at the very start; we skip what
        // holds the start, as the game expects of a line cast.
        if (result.m_hitFraction <= 0.0f) return m_closestHitFraction;
        // The base class keeps this hit and returns its fraction, which shortens the ray for the
        // shapes still to come. The early return above hands back the fraction as it was, so a
        // skipped hit shortens nothing.
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

private:
    std::uint32_t mask_;
};

// Where the line first enters a solid of convex pieces beyond the start, before `nearest`.
std::optional<LineHit> cutPieces(const ColliderEntry& e, const btVector3& from, const btVector3& to, btScalar nearest) {
    const btTransform& place = e.object->getWorldTransform();
    // The solid's transform holds only rotation and position, as the scale is already in the
    // pieces' planes. A fraction along the local line is therefore the same fraction along the
    // world line.
    const btVector3 localFrom = place.invXform(from), localTo = place.invXform(to);
    btScalar best = nearest;
    btVector3 normal(0, 1, 0);
    for (const auto& piece : e.pieces) {
        btVector3 n;
        const btScalar t = piece->entry(localFrom, localTo, n);
        // A miss, or a start inside the piece, comes back as -1 and fails the first test.
        if (t > 0 && t < best) {
            best = t;
            normal = n;
        }
    }
    // `best` began at `nearest`, so a solid that lies behind the hit already found gives nothing
    // and the caller keeps what it has.
    if (best >= nearest) return std::nullopt;
    return LineHit{e.collider, toGlm(from.lerp(to, best)), toGlm(place.getBasis() * normal), best};
}

// Bullet's exact sphere-box test, which it leaves out by default, for trigger boxes (every zone
// and the water are one): it finds the same overlaps as the general convex test in a fraction of
// the time. Solid boxes keep the general test, whose rounded edges let a car slide off smoothly.
class TriggerSphereBox final : public btCollisionAlgorithmCreateFunc {
public:
    // The exact creator has a swapped flag of its own. Without setting it too, the box-sphere
    // order would have the box read as the sphere.
    TriggerSphereBox(btCollisionAlgorithmCreateFunc* general, bool swapped) : general_(general) {
        m_swapped = swapped;
        exact_.m_swapped = swapped;
    }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        // A trigger on either side is enough; build marks triggers with the no-response flag read
        // here. Bullet asks once, when the pair first needs an algorithm, and keeps the answer for
        // the pair's life, so a changed trigger flag takes a rebuild of the collider.
        const bool trigger =
            !body0->getCollisionObject()->hasContactResponse() || !body1->getCollisionObject()->hasContactResponse();
        return (trigger ? &exact_ : general_)->CreateCollisionAlgorithm(info, body0, body1);
    }

private:
    btSphereBoxCollisionAlgorithm::CreateFunc exact_;
    btCollisionAlgorithmCreateFunc* general_;
};

// Holds colliders rather than entries, because a pair outlasts the entry of a collider that has
// left the world for a while. The pointers are plain, so forgetCollider has to strike out the
// pairs of a collider before it is destroyed.
struct TriggerPair {
    std::uint64_t key;
    Collider* a;
    Collider* b;
};

// Good for one report only: the entries and the manifold may go as soon as a hook changes the
// world, so report copies what it needs before it calls any.
struct TouchingPair {
    std::uint64_t key;
    ColliderEntry* a;
    ColliderEntry* b;
    const btPersistentManifold* manifold;
};

}  // namespace

struct ParentPoseCache;

namespace {

// Bullet fills its pools when the world is made, 3.6 MB of contact manifolds by default: more
// than a match ever holds. Beyond the pool, manifolds come from the heap.
btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    return info;
}

}  // namespace

// No body is given a swept sphere to test ahead with, so a step has no predictive contacts to
// find; Bullet would still work out every body's next place to look for them.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar) override {}
};

struct PhysicsWorld::Impl {
    explicit Impl(const TransformClock& clock) : transforms(clock) {}

    const TransformClock& transforms;
    btDefaultCollisionConfiguration config{collisionPools()};
    SpherePieceCreateFunc spherePieces{
        config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE), false};
    SpherePieceCreateFunc piecesSphere{
        config.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE), true};
    TriggerSphereBox sphereBox{config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE),
                               false};
    TriggerSphereBox boxSphere{config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE),
                               true};
    SphereAxialCreateFunc sphereCapsule{
        config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE), false};
    SphereAxialCreateFunc capsuleSphere{
        config.getCollisionAlgorithmCreateFunc(CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE), true};
    SphereAxialCreateFunc sphereCylinder{
        config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE), false};
    SphereAxialCreateFunc cylinderSphere{
        config.getCollisionAlgorithmCreateFunc(CYLINDER_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE), true};
    std::vector<std::unique_ptr<TriggerConvexCreateFunc>> triggerTests;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    LayerFilter filter;
    // Which layers each layer collides with: the world's table, handed to the proxies.
    const std::array<std::uint32_t, Layers::kCount>* collisionMasks = nullptr;

    // Held through pointers so that entries keep their address when the list grows or is
    // reordered; their order in the list means nothing.
    std::vector<std::unique_ptr<ColliderEntry>> entries;
    // Weak, so that mesh data goes with the last collider that uses it; the key stays behind and
    // is filled again on the next request.
    std::map<std::string, std::weak_ptr<MeshShapeData>, std::less<>> meshes;

    std::vector<std::uint64_t> contacts;  // solid pairs touching after the last step, sorted
    std::vector<TriggerPair> triggers;    // trigger pairs entered and not yet left, sorted
    std::vector<TouchingPair> touching;   // scratch of one step
    std::vector<std::uint64_t> spareContacts;
    std::vector<TriggerPair> spareTriggers;
    StepEvents events;                             // of the last step
    std::vector<const ColliderEntry*> castSolids;  // scratch of one line cast

    std::shared_ptr<MeshShapeData> meshShape(const ShapeDesc& desc, const Node& node);
    bool buildShape(ColliderEntry& e, glm::vec3 scale);
    bool rescale(ColliderEntry& e, glm::vec3 scale);
    void place(ColliderEntry& e, const Pose& pose);
    void insert(ColliderEntry& e);
    void build(ColliderEntry& e);
    void drop(ColliderEntry& e);
    void writeBack(ColliderEntry& e, ParentPoseCache& parents);
    void writeBackAll();
    void prefetchBody(const ColliderEntry& e);
    void collectTouching();
    void findEvents();
};

PhysicsWorld::PhysicsWorld(const TransformClock& transforms, Assets* assets)
    : transforms_(transforms), impl_(std::make_unique<Impl>(transforms)) {
    collisionMasks_.fill(~0u);
    impl_->collisionMasks = &collisionMasks_;
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    impl_->dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &impl_->sphereBox);
    impl_->dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &impl_->boxSphere);
    impl_->dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE,
                                                  &impl_->spherePieces);
    impl_->dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                  &impl_->piecesSphere);
    impl_->dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                                                  &impl_->sphereCapsule);
    impl_->dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                  &impl_->capsuleSphere);
    impl_->dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE,
                                                  &impl_->sphereCylinder);
    impl_->dispatcher.registerCollisionCreateFunc(CYLINDER_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                  &impl_->cylinderSphere);
    registerTriggerTests();
    impl_->world.setGravity(btVector3(0.0f, -kGravity, 0.0f));
    // Fixed colliders sleep and have their bounds set when they move (see place), rather than
    // being set again in every step: each set moves the collider into the broadphase's tree of
    // moving things and tests it for pairs anew.
    impl_->world.setForceUpdateAllAabbs(false);
    // Without swept tests, a moving body's bounds need not reach to where it will be next.
    impl_->world.getDispatchInfo().m_useContinuous = false;
    if (assets) loadLayers(*assets);
}

// Pairs of convex shapes with a trigger on one side, where no test of our own serves already.
void PhysicsWorld::registerTriggerTests() {
    constexpr std::array<int, 5> kConvex{SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                                         CYLINDER_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE};
    for (const int a : kConvex)
        for (const int b : kConvex) {
            if (a == SPHERE_SHAPE_PROXYTYPE && b != CONVEX_HULL_SHAPE_PROXYTYPE) continue;
            if (b == SPHERE_SHAPE_PROXYTYPE && a != CONVEX_HULL_SHAPE_PROXYTYPE) continue;
            auto& test = impl_->triggerTests.emplace_back(
                std::make_unique<TriggerConvexCreateFunc>(impl_->config.getCollisionAlgorithmCreateFunc(a, b)));
            impl_->dispatcher.registerCollisionCreateFunc(a, b, test.get());
        }
}

PhysicsWorld::~PhysicsWorld() {
    // The Bullet world does not own its objects: take every one out before it goes.
    for (auto& e : impl_->entries) {
        // Comes before the pointers are cleared, since drop saves a moving body's velocity through
        // the entry's body. Colliders and bodies may outlive the world; with their entry null they
        // count as out of it.
        impl_->drop(*e);
        e->collider->entry_ = nullptr;
        e->collider->world_ = nullptr;
        if (e->body) e->body->entry_ = nullptr;
    }
}

// Counts entries, so a collider whose shape could not be built is included.
std::size_t PhysicsWorld::colliderCount() const { return impl_->entries.size(); }

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return false;
    return (collisionMasks_[static_cast<std::size_t>(a)] >> b) & 1u;
}

// Sets the bit in both rows, because the filter needs both sides to agree. For layers 2 and 5 that
// is bit 5 of row 2 and bit 2 of row 5. Indices out of range are ignored.
void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return;
    auto set = [collide](std::uint32_t& mask, int bit) {
        if (collide) mask |= 1u << bit;
        else mask &= ~(1u << bit);
    };
    set(collisionMasks_[static_cast<std::size_t>(a)], b);
    set(collisionMasks_[static_cast<std::size_t>(b)], a);
    // Pairs already found were filtered under the old table; find them again.
    for (auto& e : impl_->entries)
        if (e->object && (e->layer == a || e->layer == b)) impl_->insert(*e);
}

// Works on local copies of the names and masks and hands them over only once the whole table has
// been read, so a table with an error anywhere leaves the layers as they were. When no data could
// be loaded it returns false without a message of its own.
bool PhysicsWorld::loadLayers(Assets& assets, std::string_view path) {
    const nlohmann::json* data = assets.loadJson(path);
    if (!data) return false;
    const std::string file(path);
    auto fail = [&](const std::string& problem) {
        log::error(file + ": " + problem);
        return false;
    };
    if (!data->is_object()) return fail("the layer table must be a JSON object");

    std::array<std::string, Layers::kCount> names;
    // Starts from the names in force, so a table need list only the layers it names anew.
    for (int i = 0; i < Layers::kCount; ++i) names[static_cast<std::size_t>(i)] = Layers::layerToName(i);
    if (data->contains("layers")) {
        const auto& layers = (*data)["layers"];
        if (!layers.is_object()) return fail("\"layers\" must map names to indices");
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            if (!it->is_number_integer()) return fail("layer '" + it.key() + "' needs an index");
            const int index = it->get<int>();
            if (index < 0 || index >= Layers::kCount || index == Layers::kDefault)
                return fail("layer '" + it.key() + "' has index " + std::to_string(index) + ", not 1 to 31");
            names[static_cast<std::size_t>(index)] = it.key();
        }
    }
    // Skips unnamed layers, so that an empty string in the table counts as unknown instead of
    // matching the first free slot.
    auto indexOf = [&](const std::string& name) {
        for (int i = 0; i < Layers::kCount; ++i)
            if (!name.empty() && names[static_cast<std::size_t>(i)] == name) return i;
        return -1;
    };
    auto readNames = [&](const nlohmann::json& list, const std::string& what, std::uint32_t& mask) {
        if (!list.is_array()) return fail(what + " must be a list of layer names");
        // A list replaces the mask rather than adding to it, so an empty one means no layer at
        // all.
        mask = 0;
        for (const auto& item : list) {
            const int index = item.is_string() ? indexOf(item.get<std::string>()) : -1;
            if (index < 0) return fail(what + " names an unknown layer " + item.dump());
            mask |= 1u << index;
        }
        return true;
    };

    std::array<std::uint32_t, Layers::kCount> masks;
    // A layer without a row allows everything, and the pass over both rows below then narrows it.
    // If layer 3 lists only layer 0 and layer 5 has no row, bit 5 is missing from row 3, so bit 3
    // is cleared from row 5 and the two do not collide.
    masks.fill(~0u);
    if (data->contains("collisions")) {
        const auto& rows = (*data)["collisions"];
        if (!rows.is_object()) return fail("\"collisions\" must map layer names to lists of layers");
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const int index = indexOf(it.key());
            if (index < 0) return fail("\"collisions\" names an unknown layer '" + it.key() + "'");
            if (!readNames(*it, "the collisions of '" + it.key() + "'", masks[static_cast<std::size_t>(index)]))
                return false;
        }
    }
    // A pair collides only when both rows allow it.
    for (int a = 0; a < Layers::kCount; ++a)
        for (int b = 0; b < Layers::kCount; ++b)
            if (!((masks[static_cast<std::size_t>(b)] >> a) & 1u)) masks[static_cast<std::size_t>(a)] &= ~(1u << b);

    // Holds when the table says nothing; a \"lineCastsSkip\" list takes its place, so it has to
    // name this layer again to keep skipping it. The default cast mask is the complement: skipping
    // layer 3 alone is 0x8 and gives 0xFFFFFFF7.
    std::uint32_t skipped = 1u << Layers::kIgnoreRaycast;
    if (data->contains("lineCastsSkip") && !readNames((*data)["lineCastsSkip"], "\"lineCastsSkip\"", skipped))
        return false;

    // From here on nothing can fail. The names belong to Layers as a whole, not to this world,
    // while the masks are the world's own.
    for (int i = 0; i < Layers::kCount; ++i) Layers::define(i, names[static_cast<std::size_t>(i)]);
    collisionMasks_ = masks;
    defaultLineCastMask_ = static_cast<int>(~skipped);
    // Each proxy holds a copy of its mask from when it was entered, so objects already in the
    // world would go on under the old table without this.
    for (auto& e : impl_->entries)
        if (e->object) impl_->insert(*e);
    return true;
}

// Finds or makes the unscaled mesh data for a description; pieces win over a mesh name when both
// are given. Returns null after logging when the data is unusable, and a failure is not
// remembered, so the next build tries again.
std::shared_ptr<MeshShapeData> PhysicsWorld::Impl::meshShape(const ShapeDesc& desc, const Node& node) {
    static const nlohmann::json noParams = nlohmann::json::object();
    const nlohmann::json& params = desc.meshParams ? *desc.meshParams : noParams;
    // The parameters' own text is part of the key. The JSON library writes an object's keys in
    // sorted order, so the order they were given in does not matter, but 1 and 1.0 are written
    // differently and make two entries of equal shape.
    const std::string key = desc.pieces ? "pieces" + desc.pieces->dump() : desc.mesh + params.dump();
    if (auto it = meshes.find(key); it != meshes.end())
        if (auto shared = it->second.lock()) return shared;

    auto mesh = std::make_shared<MeshShapeData>();
    if (desc.pieces) {
        if (!readPieces(*desc.pieces, mesh->pieces)) {
            log::error("MeshCollider on node '" + node.name() +
                       "': \"pieces\" must be a list of pieces, each a list of points [x, y, z]");
            return nullptr;
        }
        meshes[key] = mesh;
        return mesh;
    }
    std::optional<MeshData> data = generateMesh(desc.mesh, params);
    if (!data || data->indices.size() < 3) {
        log::error("MeshCollider on node '" + node.name() + "': no mesh '" + desc.mesh + "' with parameters " +
                   params.dump());
        return nullptr;
    }
    for (const glm::vec3& p : data->positions) mesh->vertices.insert(mesh->vertices.end(), {p.x, p.y, p.z});
    for (std::uint32_t i : data->indices) mesh->indices.push_back(static_cast<int>(i));
    // Bullet keeps pointers into these two vectors instead of copying them, so they must not grow
    // or move after this line. They live in the same MeshShapeData as the array and are declared
    // before it, so they also go after it.
    mesh->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(mesh->indices.size() / 3), mesh->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(data->positions.size()), mesh->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    // Building this tree is the costly part, which is why it is shared without a scale; each
    // collider wraps it in a scaled shape of its own.
    mesh->bvh = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
    meshes[key] = mesh;
    return mesh;
}

bool PhysicsWorld::Impl::buildShape(ColliderEntry& e, glm::vec3 scale) {
    const ShapeDesc desc = e.collider->shape();
    const glm::vec3 s = glm::max(glm::abs(scale), glm::vec3(kMinExtent));
    std::unique_ptr<btCollisionShape> shape;
    e.convexShape = true;
    switch (desc.kind) {
        case ShapeDesc::Kind::Sphere:
            shape =
                std::make_unique<btSphereShape>(std::max(kMinExtent, desc.radius * std::max(s.x, maxAbs(s.y, s.z))));
            break;
        case ShapeDesc::Kind::Box:
            shape = std::make_unique<btBoxShape>(toBt(glm::max(desc.size * s * 0.5f, glm::vec3(kMinExtent))));
            break;
        case ShapeDesc::Kind::Capsule: {
            const int axis = std::clamp(desc.axis, 0, 2);
            const float radius = std::max(kMinExtent, desc.radius * maxAbs(s[(axis + 1) % 3], s[(axis + 2) % 3]));
            // Our height counts the caps; Bullet's is the straight part between them.
            const float straight = std::max(0.0f, desc.height * s[axis] - 2.0f * radius);
            if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(radius, straight);
            else if (axis == 2) shape = std::make_unique<btCapsuleShapeZ>(radius, straight);
            else shape = std::make_unique<btCapsuleShape>(radius, straight);
            break;
        }
        case ShapeDesc::Kind::Cylinder: {
            const float radius = std::max(kMinExtent, desc.radius * maxAbs(s.x, s.z));
            const float half = std::max(kMinExtent, desc.height * s.y * 0.5f);
            shape = std::make_unique<btCylinderShape>(btVector3(radius, half, radius));
            break;
        }
        case ShapeDesc::Kind::Mesh: {
            if (desc.mesh.empty() && !desc.pieces) return false;  // added in code; its mesh comes with setMesh
            if (!e.mesh) e.mesh = meshShape(desc, e.collider->node());
            if (!e.mesh) return false;
            const btVector3 meshScale = toBt(glm::max(scale, glm::vec3(kMinExtent)));
            const bool closed = desc.convex || e.trigger || e.dynamic;
            e.pieces.clear();
            if (!e.mesh->pieces.empty()) {
                if (closed) {
                    std::vector<btScalar> all;
                    for (const auto& piece : e.mesh->pieces) all.insert(all.end(), piece.begin(), piece.end());
                    auto hull = hullOf(all);
                    hull->setLocalScaling(meshScale);
                    shape = std::move(hull);
                    break;
                }
                auto solid = std::make_unique<PiecesSolid>();
                for (const auto& points : e.mesh->pieces) {
                    auto piece = std::make_unique<ConvexPiece>(points.data(), static_cast<int>(points.size() / 3));
                    piece->setLocalScaling(meshScale);
                    solid->add(*piece);
                    e.pieces.push_back(std::move(piece));
                }
                ConvexPiece::joinSeams(e.pieces);
                solid->refresh();
                shape = std::move(solid);
                e.convexShape = false;
                break;
            }
            // Bodies that move and triggers need a closed volume: the hull of the mesh.
            if (closed) {
                auto hull = std::make_unique<btConvexHullShape>(e.mesh->vertices.data(),
                                                                static_cast<int>(e.mesh->vertices.size() / 3),
                                                                static_cast<int>(3 * sizeof(btScalar)));
                hull->setLocalScaling(meshScale);
                shape = std::move(hull);
            } else {
                shape = std::make_unique<btScaledBvhTriangleMeshShape>(e.mesh->bvh.get(), meshScale);
                e.convexShape = false;
            }
            break;
        }
    }
    e.shapeScale = scale;
    e.offset = e.collider->center() * scale;
    if (e.object) e.object->setCollisionShape(shape.get());
    e.shape = std::move(shape);
    return true;
}

// A fixed mesh or set of pieces takes a new scale in place: the island shrinks in every frame
// of a match's end, and building its shape anew each time would cost more than the step.
bool PhysicsWorld::Impl::rescale(ColliderEntry& e, glm::vec3 scale) {
    // Returning false sends the caller to buildShape. Bodies and triggers go that way, as do plain
    // shapes such as spheres, whose size is worked out from the scale rather than set as a
    // scaling.
    if (e.rigid || e.trigger || !e.shape) return false;
    const btVector3 meshScale = toBt(glm::max(scale, glm::vec3(kMinExtent)));
    if (!e.pieces.empty()) {
        for (const auto& piece : e.pieces) piece->setLocalScaling(meshScale);
        // The solid keeps its own copy of the pieces' boxes for finding those near a sphere.
        // Without the refresh it would search among boxes of the old size.
        static_cast<PiecesSolid&>(*e.shape).refresh();
    } else if (e.shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        e.shape->setLocalScaling(meshScale);
    } else {
        return false;
    }
    e.shapeScale = scale;
    e.offset = e.collider->center() * scale;
    return true;
}

void PhysicsWorld::Impl::place(ColliderEntry& e, const Pose& pose) {
    e.pose = pose;
    e.syncedAt = transforms.now();
    btTransform t(toBt(pose.rotation), toBt(pose.position + pose.rotation * e.offset));
    e.object->setWorldTransform(t);
    e.object->setInterpolationWorldTransform(t);
    // A moving body's bounds are Bullet's to set in the step; line casts do not read them.
    if (!e.dynamic && e.object->getBroadphaseHandle()) world.updateSingleAabb(e.object.get());
}

// (Re)enters the object into the Bullet world, so that its pairs are found again under the
// current layer table and flags.
void PhysicsWorld::Impl::insert(ColliderEntry& e) {
    // A handle means the object is in the world; it has to leave first, or it would be entered
    // twice.
    if (e.object->getBroadphaseHandle()) {
        if (e.rigid) world.removeRigidBody(e.rigid);
        else world.removeCollisionObject(e.object.get());
    }
    // The group is the single bit of the object's own layer, 8 for layer 3, and the mask is that
    // layer's row of the table.
    const int group = static_cast<int>(1u << e.layer);
    const int mask = static_cast<int>((*collisionMasks)[static_cast<std::size_t>(e.layer)]);
    if (e.rigid) {
        world.addRigidBody(e.rigid, group, mask);
        // Set on every entry because the body opts out of the world's gravity in build and would
        // otherwise have none.
        const bool gravity = e.dynamic && e.body->useGravity();
        e.rigid->setGravity(gravity ? world.getGravity() : btVector3(0, 0, 0));
    } else {
        world.addCollisionObject(e.object.get(), group, mask);
    }
}

// Builds the Bullet object of an entry from its collider (and body) as they are now.
void PhysicsWorld::Impl::build(ColliderEntry& e) {
    Collider& c = *e.collider;
    Node& node = c.node();
    e.node = &node;
    e.layer = std::clamp(node.layer(), 0, Layers::kCount - 1);
    e.trigger = c.isTrigger();
    e.dynamic = e.body && !e.body->isKinematic();
    const Pose pose = worldPose(node);
    e.mesh.reset();
    if (!buildShape(e, pose.scale)) return;

    if (e.body) {
        RigidBody& b = *e.body;
        const float mass = e.dynamic ? std::max(b.mass(), kMinExtent) : 0.0f;
        btVector3 inertia(0, 0, 0);
        const bool turns = e.dynamic && !b.freezeRotation() && e.convexShape;
        if (turns) e.shape->calculateLocalInertia(mass, inertia);
        auto rigid = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, e.shape.get(), inertia));
        if (!turns) {
            rigid->setAngularFactor(0.0f);
            // Without inertia the implicit gyroscopic term is always zero; it is skipped.
            rigid->setFlags(rigid->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        }
        e.turns = turns;
        rigid->setDamping(std::clamp(b.drag(), 0.0f, 1.0f), 0.05f);
        // Gravity is set per body (its switch), not taken from the world.
        rigid->setFlags(rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (!e.dynamic) rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Sleeping bodies ignore the velocities the game sets every tick. A kinematic body
        // sleeps as fixed colliders do, its bounds set when it moves (see place), and wakes
        // when the game moves it, so that its pairs with triggers are looked at again.
        rigid->setActivationState(e.dynamic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        if (e.dynamic) rigid->setLinearVelocity(toBt(b.velocity_));
        e.rigid = rigid.get();
        e.object = std::move(rigid);
    } else {
        e.rigid = nullptr;
        e.turns = false;
        e.object = std::make_unique<btCollisionObject>();
        e.object->setCollisionShape(e.shape.get());
        e.object->setActivationState(ISLAND_SLEEPING);
    }
    if (e.trigger)
        e.object->setCollisionFlags(e.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    e.object->setFriction(c.friction());
    e.object->setRestitution(c.restitution());
    e.object->setUserPointer(&e);
    place(e, pose);
    insert(e);
}

// Undoes build but leaves the entry listed; it works on an entry that is half built or already
// dropped. The object goes before its shape, and the shape before the pieces and mesh data, since
// each refers to the next.
void PhysicsWorld::Impl::drop(ColliderEntry& e) {
    if (e.object && e.object->getBroadphaseHandle()) {
        if (e.rigid) {
            if (e.body && e.dynamic) e.body->velocity_ = toGlm(e.rigid->getLinearVelocity());
            world.removeRigidBody(e.rigid);
        } else {
            world.removeCollisionObject(e.object.get());
        }
    }
    e.object.reset();
    e.rigid = nullptr;
    e.shape.reset();
    e.pieces.clear();
    e.mesh.reset();
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.entry_ || c.node().handedForDestruction()) return;
    auto entry = std::make_unique<ColliderEntry>();
    ColliderEntry& e = *entry;
    e.collider = &c;
    e.serial = c.serial();
    e.index = impl_->entries.size();
    RigidBody* body = c.node().getComponent<RigidBody>();
    if (body && body->isLive() && !body->entry_) {
        e.body = body;
        body->entry_ = &e;
    }
    c.entry_ = &e;
    c.world_ = this;
    impl_->entries.push_back(std::move(entry));
    impl_->build(e);
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    RigidBody* body = e->body;
    // Has to run while the entry still knows its body, or the velocity would be lost for the
    // collider that takes the body over.
    impl_->drop(*e);
    if (body) body->entry_ = nullptr;
    c.entry_ = nullptr;
    auto& list = impl_->entries;
    const std::size_t index = e->index;
    // Fills the gap with the last entry instead of shifting the rest: removing index 2 of 5 puts
    // entry 4 there and gives it index 2. The swap leaves the removed entry last, so the pop
    // destroys it and `e` must not be used after that.
    if (index + 1 != list.size()) {
        std::swap(list[index], list.back());
        list[index]->index = index;
    }
    list.pop_back();
    // Another collider of the node may now carry the body.
    if (body && body->isLive()) rebuildNode(body->node());
}

void PhysicsWorld::leave(Node& node) {
    // The last collider first, so that the body is not handed on to the colliders before it.
    const auto& components = node.components();
    for (auto it = components.rbegin(); it != components.rend(); ++it)
        if (auto* c = dynamic_cast<Collider*>(it->get())) removeCollider(*c);
    for (std::size_t i = 0; i < node.childCount(); ++i) leave(node.child(i));
}

// Has to be called before a collider is destroyed, as the next report follows the stored pointers.
// The pairs vanish without an exit being reported. removeCollider leaves them in place on purpose,
// for a collider that may come back.
void PhysicsWorld::forgetCollider(Collider& c) {
    std::erase_if(impl_->triggers, [&c](const TriggerPair& p) { return p.a == &c || p.b == &c; });
}

// Contacts and trigger pairs are kept by serial, not by object, so a pair still touching after the
// rebuild is not reported as new.
void PhysicsWorld::rebuildCollider(Collider& c) {
    if (!c.entry_) return;
    ColliderEntry& e = *c.entry_;
    impl_->drop(e);
    impl_->build(e);
}

// Settles anew which collider carries the node's body, then rebuilds that one and any that had to
// give the body up. A body without a collider in the world has no Bullet object.
void PhysicsWorld::rebuildNode(Node& node) {
    RigidBody* body = node.getComponent<RigidBody>();
    const bool bodyLive = body && body->isLive();
    // The first collider of the node in the world carries the body; the others do not.
    ColliderEntry* carrier = nullptr;
    for (const auto& component : node.components())
        if (auto* c = dynamic_cast<Collider*>(component.get()); c && c->entry_) {
            carrier = c->entry_;
            break;
        }
    if (body && body->entry_) {
        ColliderEntry& old = *body->entry_;
        // Saved here because the link is cut on the next lines, and drop saves the velocity only
        // through that link.
        if (old.rigid && old.dynamic) body->velocity_ = toGlm(old.rigid->getLinearVelocity());
        body->entry_ = nullptr;
        old.body = nullptr;
        // Rebuilt at once as a plain fixed object. If the old carrier is still the right one, the
        // rebuild at the end does the work.
        if (&old != carrier) {
            impl_->drop(old);
            impl_->build(old);
        }
    }
    if (!carrier) return;
    impl_->drop(*carrier);
    carrier->body = bodyLive ? body : nullptr;
    if (bodyLive) body->entry_ = carrier;
    impl_->build(*carrier);
}

void PhysicsWorld::bodyChanged(RigidBody& body) { rebuildNode(body.node()); }

void PhysicsWorld::syncTransforms(std::uint32_t layers) {
    for (auto& entry : impl_->entries) {
        ColliderEntry& e = *entry;
        if (!e.object) continue;
        Node& node = *e.node;
        if (!((layers >> e.layer) & 1u) && node.layer() == e.layer) continue;
        // Most colliders stand still: neither their node nor a parent has changed since.
        if (!node.poseChangedSince(e.syncedAt)) continue;
        if (node.layer() != e.layer) {
            rebuildCollider(*e.collider);
            continue;
        }
        const Pose pose = worldPose(node);
        if (pose == e.pose) {
            e.syncedAt = transforms_.now();
            continue;
        }
        if (pose.scale != e.shapeScale && !impl_->rescale(e, pose.scale)) {
            impl_->buildShape(e, pose.scale);
            if (e.rigid && e.dynamic && !e.body->freezeRotation() && e.convexShape) {
                btVector3 inertia;
                const float mass = 1.0f / e.rigid->getInvMass();
                e.shape->calculateLocalInertia(mass, inertia);
                e.rigid->setMassProps(mass, inertia);
            }
        }
        impl_->place(e, pose);
        if (e.rigid && !e.dynamic) e.rigid->activate(true);
    }
    if (layers == kEveryLayer) syncedEpoch_ = transforms_.now();
}

// Cars share a parent: its pose is worked out once per step, unless a body written back is
// the parent or one of its ancestors.
struct ParentPoseCache {
    const Node* parent = nullptr;
    Pose pose;
    glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};

    const Pose& of(const Node& p) {
        if (parent != &p) {
            parent = &p;
            pose = worldPose(p);
            inverseRotation = glm::inverse(pose.rotation);
        }
        return pose;
    }
    // Called after a body's node was written. If that node is the cached parent or above it, the
    // cached pose is stale and the next call of `of` works it out again.
    void moved(const Node& node) {
        for (const Node* n = parent; n; n = n->parent())
            if (n == &node) {
                parent = nullptr;
                return;
            }
    }
};

void PhysicsWorld::Impl::writeBack(ColliderEntry& e, ParentPoseCache& parents) {
    const btTransform& t = e.rigid->getWorldTransform();
    Node& node = *e.node;
    const glm::quat rotation = e.turns ? toGlm(t.getRotation()) : e.pose.rotation;
    const glm::vec3 position = toGlm(t.getOrigin()) - rotation * e.offset;
    const Node* parent = node.parent();
    if (!parent) {
        node.setLocalPosition(position);
        if (rotation != e.pose.rotation) node.setLocalRotation(rotation);
        e.pose.position = position;
        e.pose.rotation = rotation;
    } else {
        const Pose& p = parents.of(*parent);
        const glm::quat& inverse = parents.inverseRotation;
        node.setLocalPosition((inverse * (position - p.position)) / p.scale);
        if (rotation != e.pose.rotation) node.setLocalRotation(inverse * rotation);
        // Read back rather than assumed, so that the next sync sees no change from rounding.
        // Under a root the parent's pose is its own transform, and the walk up is this one step.
        if (parent->parent()) {
            e.pose = worldPose(node);
        } else {
            e.pose.position = p.position + p.rotation * (p.scale * node.localPosition());
            e.pose.rotation = p.rotation * node.localRotation();
            e.pose.scale = node.localScale() * p.scale;
        }
    }
    e.syncedAt = transforms.now();
    parents.moved(node);
}

namespace {

// Every cache line that [start, start + bytes) touches.
void prefetchLines(const void* start, std::size_t bytes) {
    constexpr std::uintptr_t kLine = 64;
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(kLine - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    for (std::uintptr_t at = first; at < end; at += kLine) __builtin_prefetch(reinterpret_cast<const void*>(at));
}

}  // namespace

// An entry, its node and its Bullet body lie apart in memory, and with a thousand cars they are
// out of the cache by the next step: each is asked for a few bodies ahead of its turn, so that
// the fetches overlap instead of waiting one after another.
void PhysicsWorld::Impl::writeBackAll() {
    constexpr std::size_t kAhead = 8;
    const std::size_t count = entries.size();
    ParentPoseCache parents;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 * kAhead < count) prefetchLines(entries[i + 2 * kAhead].get(), sizeof(ColliderEntry));
        if (i + kAhead < count) prefetchBody(*entries[i + kAhead]);
        ColliderEntry& e = *entries[i];
        if (e.rigid && e.dynamic) writeBack(e, parents);
    }
}

void PhysicsWorld::Impl::prefetchBody(const ColliderEntry& e) {
    if (!e.rigid || !e.dynamic) return;
    // From the node's clock to its parent: what the write-back reads of it.
    prefetchLines(e.node, sizeof(Node) - 2 * sizeof(std::vector<int>));
    prefetchLines(&e.rigid->getWorldTransform(), sizeof(btTransform));
}

void PhysicsWorld::Impl::collectTouching() {
    touching.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        ColliderEntry* a = entryOf(m->getBody0());
        ColliderEntry* b = entryOf(m->getBody1());
        if (!a || !b) continue;
        touching.push_back({pairKey(*a, *b), a, b, m});
    }
    std::sort(touching.begin(), touching.end(),
              [](const TouchingPair& x, const TouchingPair& y) { return x.key < y.key; });
    touching.erase(std::unique(touching.begin(), touching.end(),
                               [](const TouchingPair& x, const TouchingPair& y) { return x.key == y.key; }),
                   touching.end());
}

// Compares this step's touching pairs with the last step's: the contacts that began and the
// trigger pairs that entered, stayed or left.
void PhysicsWorld::Impl::findEvents() {
    using Kind = TriggerEvent::Kind;
    events.clear();
    // This step's lists are built in the buffers of the step before last, so that a step in
    // which nothing begins or ends allocates nothing.
    std::vector<std::uint64_t>& nowContacts = spareContacts;
    std::vector<TriggerPair>& nowTriggers = spareTriggers;
    nowContacts.clear();
    nowTriggers.clear();

    auto stored = triggers.begin();
    auto oldContact = contacts.begin();
    auto settleTriggersBefore = [&](std::uint64_t key) {
        for (; stored != triggers.end() && stored->key < key; ++stored) {
            // A pair whose collider is out of the world (its node inactive) lives on, unreported.
            if (stored->a->inWorld() && stored->b->inWorld())
                events.triggers.push_back({Kind::Exit, stored->a, stored->b});
            else nowTriggers.push_back(*stored);
        }
    };
    for (const TouchingPair& p : touching) {
        if (p.a->trigger || p.b->trigger) {
            settleTriggersBefore(p.key);
            const bool known = stored != triggers.end() && stored->key == p.key;
            if (known) ++stored;
            events.triggers.push_back({known ? Kind::Stay : Kind::Enter, p.a->collider, p.b->collider});
            nowTriggers.push_back({p.key, p.a->collider, p.b->collider});
        } else {
            while (oldContact != contacts.end() && *oldContact < p.key) ++oldContact;
            if (oldContact == contacts.end() || *oldContact != p.key) {
                const btManifoldPoint& point = p.manifold->getContactPoint(0);
                events.contactBegins.push_back(
                    {p.a->collider, p.b->collider, toGlm(point.getPositionWorldOnB()), toGlm(point.m_normalWorldOnB)});
            }
            nowContacts.push_back(p.key);
        }
    }
    settleTriggersBefore(~std::uint64_t{0});
    contacts.swap(nowContacts);
    triggers.swap(nowTriggers);
}

const StepEvents& PhysicsWorld::step(float dt) {
    if (syncedEpoch_ != transforms_.now()) syncTransforms(kEveryLayer);
    impl_->world.stepSimulation(dt, 0);
    impl_->writeBackAll();
    syncedEpoch_ = transforms_.now();
    impl_->collectTouching();
    impl_->findEvents();
    return impl_->events;
}

bool PhysicsWorld::lineCast(glm::vec3 from, glm::vec3 to) {
    return lineCastHit(from, to, defaultLineCastMask_).has_value();
}

bool PhysicsWorld::lineCast(glm::vec3 from, glm::vec3 to, int layerMask) {
    return lineCastHit(from, to, layerMask).has_value();
}

std::optional<LineHit> PhysicsWorld::lineCastHit(glm::vec3 from, glm::vec3 to, int layerMask) {
    if (glm::length(to - from) <= 1e-6f || layerMask == 0) return std::nullopt;
    const auto layers = static_cast<std::uint32_t>(layerMask);
    syncForCast(layers);
    const btVector3 start = toBt(from), end = toBt(to);
    const btTransform startPlace(btQuaternion::getIdentity(), start), endPlace(btQuaternion::getIdentity(), end);
    LayerRay ray(start, end, layerMask);
    std::vector<const ColliderEntry*>& solids = impl_->castSolids;
    solids.clear();
    // The colliders in a row rather than through the broadphase's trees: a match holds a few
    // dozen, and every cast would walk both trees down to the cars it skips.
    for (const auto& entry : impl_->entries) {
        const ColliderEntry& e = *entry;
        if (!e.object || !((layers >> e.layer) & 1u) || !e.object->getBroadphaseHandle()) continue;
        btVector3 low, high, normal;
        e.shape->getAabb(e.object->getWorldTransform(), low, high);
        btScalar reach = ray.m_closestHitFraction;
        if (!btRayAabb(start, end, low, high, reach, normal)) continue;
        // Bullet casts against a convex shape to a centimetre; pieces are cut exactly, afterwards.
        if (!e.pieces.empty()) solids.push_back(&e);
        else
            btCollisionWorld::rayTestSingle(startPlace, endPlace, e.object.get(), e.shape.get(),
                                            e.object->getWorldTransform(), ray);
    }
    const ColliderEntry* e = ray.hasHit() ? entryOf(ray.m_collisionObject) : nullptr;
    std::optional<LineHit> hit;
    if (e)
        hit = LineHit{e->collider, toGlm(ray.m_hitPointWorld), toGlm(ray.m_hitNormalWorld.normalized()),
                      ray.m_closestHitFraction};
    for (const ColliderEntry* solid : solids)
        if (auto cut = cutPieces(*solid, start, end, hit ? hit->fraction : 1.0f)) hit = cut;
    return hit;
}

// The game may have moved nodes since the last step; casts see them where they are now. Only
// the layers the cast can hit are brought up to date: the cars that turned since the last cast
// are not, for the casts that skip cars.
void PhysicsWorld::syncForCast(std::uint32_t layers) {
    const std::uint64_t epoch = transforms_.now();
    if (syncedEpoch_ == epoch) return;
    if (castSyncedEpoch_ == epoch && (castSyncedLayers_ & layers) == layers) return;
    syncTransforms(layers);
    castSyncedLayers_ = castSyncedEpoch_ == epoch ? castSyncedLayers_ | layers : layers;
    castSyncedEpoch_ = epoch;
}

Node& Contact::otherNode() const { return otherCollider.node(); }

// Looks on the other collider's node, so the body is found even when a different collider of that
// node is its shape.
RigidBody* Contact::otherBody() const { return otherCollider.node().getComponent<RigidBody>(); }

}  // namespace engine
