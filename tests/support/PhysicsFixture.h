#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Node.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "support/EngineFixture.h"

// Writes down every physics report its node gets, as "enter other", "stay other", "exit other"
// and "contact other" with the other collider's node name.
class ReportRecorder : public engine::Component {
public:
    std::vector<std::string> reports;

    void onContactBegin(const engine::Contact& c) override { reports.push_back("contact " + c.otherNode().name()); }
    void onTriggerEnter(engine::Collider& other) override { reports.push_back("enter " + other.node().name()); }
    void onTriggerStay(engine::Collider& other) override { reports.push_back("stay " + other.node().name()); }
    void onTriggerExit(engine::Collider& other) override { reports.push_back("exit " + other.node().name()); }

    // The reports other than "stay", which come every step while two things overlap.
    std::vector<std::string> changes() const;
    int count(const std::string& report) const;
    void clear() { reports.clear(); }
};

// A headless engine with a flat island: a 30 x 30 ground whose top is at height 0, on the
// layer "ground", a real Bullet world stepped every 0.02 s frame.
//
//     Node& ball = sphere("ball", {0, 2, 0});        // a dynamic ball of radius 0.5
//     frames(50);
//     EXPECT_NEAR(ball.position().y, 0.5f, 0.01f);
class PhysicsFixture : public EngineFixture {
protected:
    explicit PhysicsFixture(const std::string& sceneName = "Test");

    engine::PhysicsWorld& physics() { return engine().physics(); }
    engine::Node& ground() { return *ground_; }

    // A ball of radius 0.5 centred on its node; dynamic with a body unless `body` is false.
    engine::Node& sphere(const std::string& name, glm::vec3 position, bool body = true);
    // A box zone (a trigger unless `trigger` is false) of the given size, without a body.
    engine::Node& box(const std::string& name, glm::vec3 position, glm::vec3 size, bool trigger = true);
    // A body that keeps `velocity`: no gravity and no friction, so that it slides as it is told.
    engine::Node& mover(const std::string& name, glm::vec3 position, glm::vec3 velocity);
    ReportRecorder& recorder(engine::Node& node);

    static int layer(const char* name) { return engine::Layers::nameToLayer(name); }
    static int mask(const char* name) { return engine::Layers::mask(name); }

private:
    engine::Node* ground_ = nullptr;
};
