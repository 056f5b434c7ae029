#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Node.h"
#include "engine/core/Object.h"

class PlayerCell;

// Plays the player's car the way a player does, through the input a player has: it taps the
// menu's start button and the result page's continue button where they are laid out on the
// screen, and holds a steering direction while the match runs. It reads the match (the car
// registry, the island's outline, the obstacles and items) to decide, and changes nothing in it.
//
// The policy: every decision it scores a ring of headings and holds the best. A heading loses for
// crossing the island's edge soon or running into a rock or tree; it gains for a chicken or an
// oil bucket ahead, a lighter car to push, a car close by to meet head-on (a car hit from behind
// is thrown half as hard again), and the island's middle when the car is out towards the edge.
// Heavier cars are not chased; steering away from them lost more matches than meeting them.
//
// It reads the island's outline from the edge collider's own data instead of casting lines in the
// physics world: a cast brings the world's bounds up to date, which changes the order Bullet
// finds contacts in, so a run with the autopilot watching would not be the run its replay plays.
class Autopilot {
public:
    // The policy's weights, open for tuning.
    struct Policy {
        float decisionSeconds = 0.1f;
        int headings = 24;
        // Look-ahead along a heading: seconds of driving and the cost of crossing the edge by then.
        float nearSeconds = 0.4f, nearEdgeCost = 8.0f;
        float midSeconds = 0.9f, midEdgeCost = 4.0f;
        float farSeconds = 1.6f, farEdgeCost = 2.0f;
        float obstacleSeconds = 0.8f, obstacleCost = 1.5f;
        float chickenGain = 3.0f;
        float oilGain = 1.5f;
        float preyGain = 1.5f;
        // A rival counts as prey below this share of the car's weight.
        float preyRatio = 0.95f;
        float faceGain = 3.0f;
        float faceRange = 3.0f;
        float middleGain = 0.6f;
        float middleRange = 6.0f;
        float keepGain = 0.3f;
    };

    // What a decision looks at, on the ground plane (x, z).
    struct Surroundings {
        struct Circle {
            glm::vec2 centre;
            float radius;
        };
        struct Goal {
            glm::vec2 position;
            float gain;
        };
        struct Segment {
            glm::vec2 a, b;
        };
        std::vector<Segment> edge;  // the island's outline, as far as the car can reach soon
        std::vector<Circle> obstacles;
        std::vector<Goal> goals;
        std::vector<glm::vec2> rivals;
    };

    Autopilot() = default;
    explicit Autopilot(Policy policy) : policy_(policy) {}

    // Once a frame, before the engine's frame.
    void tick();

    // The direction on the ground (x, z) the policy picks for the car now.
    glm::vec2 chooseDirection(const PlayerCell& me);
    Surroundings look(const PlayerCell& me);

    // The centre of a button's laid-out rectangle on the screen, when a live button of that node
    // name shows on a canvas.
    static std::optional<glm::vec2> buttonOnScreen(std::string_view nodeName);

private:
    void pressButtons();
    void lift();
    void drive(const PlayerCell& me);
    void hold(glm::vec2 direction);
    struct Scoring {
        struct Pull {
            glm::vec2 direction;
            float gain;
            float over;  // the gain is divided by this: nearer pulls harder
        };
        glm::vec2 p{0.0f};
        float reach = 0.0f;
        float speed = 0.0f;
        // For each look-ahead (near, mid, far), the part of the edge its line can reach.
        std::array<std::vector<Surroundings::Segment>, 3> edge;  // in lookAheads()' order
        std::vector<Surroundings::Circle> obstacles;             // those the obstacle look-ahead can reach
        std::vector<Pull> goals, rivals;
        std::optional<glm::vec2> towardsMiddle;
        float middleShare = 0.0f;
        std::optional<glm::vec2> held;
    };
    // The edge look-aheads, near, mid and far: how far ahead in seconds, and the cost of crossing.
    struct LookAhead {
        float seconds, edgeCost;
    };
    std::array<LookAhead, 3> lookAheads() const;
    Scoring scoringOf(const PlayerCell& me, Surroundings around) const;
    float score(glm::vec2 d, const Scoring& at) const;
    std::vector<Surroundings::Segment> edgeNear(engine::Node& wall, glm::vec2 p, float reach);
    float lookLength(const PlayerCell& me) const;

    Policy policy_;
    glm::vec2 held_{0.0f};
    std::optional<glm::vec2> tapping_;  // a tap in progress lifts on the next frame
    double nextTap_ = 0.0;
    double nextDecision_ = 0.0;
    engine::WeakRef<engine::Node> outlineOf_;
    std::vector<glm::vec2> outline_;
    std::optional<glm::mat4> outlineAt_;    // where the wall stood when the outline was placed
    std::vector<glm::vec2> placedOutline_;  // the outline there, on the ground
    std::vector<glm::vec2> ring_;           // the headings scored, worked out once
};
