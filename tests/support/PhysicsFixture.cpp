/*
 * Builds the small physics scenes that tests run on: the constructor lays the ground, the helpers
 * put balls, zones and sliding bodies on it as root nodes, and a recorder on a node collects the
 * reports the engine sends it. Tests then read those reports back, filtered or counted.
 */
#include "support/PhysicsFixture.h"

#include <algorithm>

std::vector<std::string> ReportRecorder::changes() const {
    std::vector<std::string> out;
    // With start position 0, rfind can only match at the beginning, so this is a prefix test:
    // "enter a", "stay a", "exit a" gives "enter a", "exit a".
    for (const auto& r : reports)
        if (r.rfind("stay ", 0) != 0) out.push_back(r);
    return out;
}

int ReportRecorder::count(const std::string& report) const {
    return static_cast<int>(std::count(reports.begin(), reports.end(), report));
}

PhysicsFixture::PhysicsFixture(const std::string& sceneName) : EngineFixture(sceneName) {
    engine::Node& g = root("Ground");
    g.setLayer(layer("ground"));
    // The box is 1 high, so a centre at -0.5 puts its top at -0.5 + 0.5 = 0.
    g.setLocalPosition({0.0f, -0.5f, 0.0f});
    g.addComponent<engine::BoxCollider>().setSize({30.0f, 1.0f, 30.0f});
    ground_ = &g;
}

engine::Node& PhysicsFixture::sphere(const std::string& name, glm::vec3 position, bool body) {
    engine::Node& n = root(name);
    n.setLocalPosition(position);
    if (body) n.addComponent<engine::RigidBody>();
    n.addComponent<engine::SphereCollider>();
    return n;
}

engine::Node& PhysicsFixture::box(const std::string& name, glm::vec3 position, glm::vec3 size, bool trigger) {
    engine::Node& n = root(name);
    n.setLocalPosition(position);
    auto& c = n.addComponent<engine::BoxCollider>();
    c.setSize(size);
    c.setIsTrigger(trigger);
    return n;
}

engine::Node& PhysicsFixture::mover(const std::string& name, glm::vec3 position, glm::vec3 velocity) {
    engine::Node& n = root(name);
    n.setLocalPosition(position);
    auto& body = n.addComponent<engine::RigidBody>();
    body.setUseGravity(false);
    body.setFreezeRotation(true);
    auto& c = n.addComponent<engine::SphereCollider>();
    c.setFriction(0.0f);
    body.setVelocity(velocity);
    return n;
}

// A recorder already on the node is reused, so asking again keeps the reports collected so far.
ReportRecorder& PhysicsFixture::recorder(engine::Node& node) {
    if (auto* r = node.getComponent<ReportRecorder>()) return *r;
    return node.addComponent<ReportRecorder>();
}
