#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "car/PlayerCell.h"
#include "support/PhysicsFixture.h"

// Cars on a small island, in a real physics world stepped every 0.02 s:
//
//   - the island: 16 x 16 ground on the layer "ground", its top at height 0, so a car that
//     drives more than 8 units from the centre falls off; around it, on the layer "cc", the
//     island's edge collider (the same square, ten times as tall), for the computer cars'
//     line casts;
//   - cars from the template "art/Prefabs/car1", all under one parent node ("Cars") at the
//     origin, registered with a fresh GameController;
//   - rocks from "art/Prefabs/TestRock" under the node "Land".
//
//     PlayerCell& me = spawnCar({-2, 0, 0}, 0, 1, true);
//     PlayerCell& bot = spawnCar({2, 0, 0}, 180, 2);
//     startMatch();
//     frames(50);
class CarFixture : public PhysicsFixture {
protected:
    static constexpr float kIslandHalfSize = 8.0f;

    explicit CarFixture(const std::string& sceneName = "Test");
    ~CarFixture() override;

    // A new car at `position` (its pivot at its bottom: height 0 stands on the island) heading
    // `heading` degrees, with id `pid`, registered after the cars made before it.
    PlayerCell& spawnCar(glm::vec3 position, float heading, int pid, bool mySelf = false);
    engine::Node& rock(glm::vec3 position);
    // What the match scene does when the countdown ends: cars may drive, brains may run.
    void startMatch();
    // Scales the island and its edge collider as the shrinking arena does.
    void scaleIsland(float scale);

    engine::Node& cars() { return *cars_; }
    engine::Node& land() { return *land_; }
    engine::Node& edge() { return *edge_; }
    // Nodes with this name anywhere in the scene (effects are counted this way).
    int countNodes(const std::string& name) const;
    // The horizontal speed of a car's body.
    static float speed(const PlayerCell& cell);
    static glm::vec3 velocity(const PlayerCell& cell);

private:
    engine::Node* cars_ = nullptr;
    engine::Node* land_ = nullptr;
    engine::Node* edge_ = nullptr;
};
