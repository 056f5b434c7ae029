/*
 * Runs effects, trails and an orbit for a counted number of frames, then reads back particles,
 * points and positions instead of looking at pixels. The checks lean on a fixed step: fifty frames
 * make one second, so one frame is 0.02 s and lifetimes, rates and speeds turn into frame counts.
 * Settings go in after the component is added but before the first frame, because a burst emits on
 * that frame. Trails also need drawing switched on, or they lay nothing. The camera test stands
 * apart and works on a bare node, with no frames run.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Orbit.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RingEffect.h"
#include "engine/render/TrailRenderer.h"
#include "engine/run/Engine.h"
#include "support/EngineFixture.h"

namespace {

using EffectsTest = EngineFixture;

TEST_F(EffectsTest, BurstThrowsEverythingOnItsFirstFrameAndEmptiesAfterTheLifetime) {
    auto& burst = root("hit").addComponent<engine::BurstEffect>();
    burst.count = 30;
    burst.lifetime = 0.5f;
    // Without gravity a particle keeps its speed and flies straight, so its distance from the node
    // at the origin is speed times time.
    burst.gravity = 0.0f;
    frames(1);
    ASSERT_EQ(burst.particles().size(), 30u);
    frames(5);
    EXPECT_EQ(burst.particles().size(), 30u) << "a burst emits once";
    for (const auto& p : burst.particles()) {
        const float d = glm::length(p.position);
        // Six frames are 0.12 s, or 0.10 s of flight if the emitting frame does not move the
        // particles; the factors 0.09 and 0.13 leave room for either.
        EXPECT_GT(d, burst.speedMin * 0.09f);
        EXPECT_LT(d, burst.speedMax * 0.13f);
    }
    // That makes 31 frames, 0.62 s, past the lifetime of 0.5 s.
    frames(25);
    EXPECT_TRUE(burst.particles().empty());
}

TEST_F(EffectsTest, ShowerFallsAtItsRateForItsDurationOnly) {
    engine::Node& n = root("confetti");
    n.setLocalPosition({5, 0, 0});
    auto& shower = n.addComponent<engine::ShowerEffect>();
    shower.rate = 50.0f;
    shower.duration = 1.0f;
    // The lifetime outlasts the two seconds of the test, so no particle dies and a steady count
    // can only mean that none were added.
    shower.lifetime = 10.0f;
    shower.height = 4.0f;
    shower.radius = 2.0f;
    shower.rainbow = true;
    frames(50);  // one second
    EXPECT_NEAR(static_cast<int>(shower.particles().size()), 50, 2);
    frames(50);
    EXPECT_NEAR(static_cast<int>(shower.particles().size()), 50, 2) << "no more after the duration";
    EXPECT_FALSE(shower.emitting());
    for (const auto& p : shower.particles()) {
        EXPECT_LT(p.position.y, 4.0f) << "falls from the disc";
        // Positions are in world space, so the node's x of 5 is taken off. The first 2 is the
        // disc's radius, the second is room for drifting sideways.
        EXPECT_LE(glm::length(glm::vec2(p.position.x - 5.0f, p.position.z)), 2.0f + 2.0f);
        // The alpha runs in a straight line from start to end colour with the share of its life a
        // particle has used.
        EXPECT_NEAR(shower.colorOf(p).a, glm::mix(shower.startColor.a, shower.endColor.a, p.age / p.life), 1e-5f);
    }
}

TEST_F(EffectsTest, SplashGoesUpInsideItsConeThenFallsBack) {
    auto& splash = root("water").addComponent<engine::SplashEffect>();
    splash.coneAngle = 20.0f;
    splash.lifetime = 3.0f;
    // With no gravity in the first frame, the velocities read below are still those the particles
    // were thrown with.
    splash.gravity = 0.0f;
    frames(1);
    for (const auto& p : splash.particles()) {
        EXPECT_GT(p.velocity.y, 0.0f);
        // The y of a unit vector is the cosine of its angle from straight up; the half degree over
        // 20 takes up rounding.
        const float tilt = glm::degrees(std::acos(glm::normalize(p.velocity).y));
        EXPECT_LE(tilt, 20.5f);
    }
    // Gravity is read anew as the frames run, so it also pulls on particles already in flight: 100
    // frames take 19.6 off each upward speed, within the lifetime of 3 s.
    splash.gravity = 9.8f;
    frames(100);
    for (const auto& p : splash.particles()) EXPECT_LT(p.velocity.y, 0.0f);
}

TEST_F(EffectsTest, RingGrowsAndFadesOverItsDuration) {
    auto& ring = root("wave").addComponent<engine::RingEffect>();
    ring.duration = 1.0f;
    ring.startRadius = 0.5f;
    ring.endRadius = 3.0f;
    frames(1);
    EXPECT_NEAR(ring.radius(), 0.5f, 0.1f);
    frames(24);
    // After 25 frames, half the duration, steady growth would give 0.5 + 2.5 / 2 = 1.75; being
    // past that shows the ring starts fast.
    EXPECT_GT(ring.radius(), 1.75f) << "a wave slows down as it goes";
    frames(30);
    // 55 frames are 1.1 s: past its duration the ring stays at its end radius, fully faded.
    EXPECT_FLOAT_EQ(ring.radius(), 3.0f);
    EXPECT_FLOAT_EQ(ring.currentColor().a, 0.0f);
}

TEST_F(EffectsTest, EffectTemplatesAreDataAndTheirSparksDoNotTouchTheGamesRandomNumbers) {
    engine().assets().addInline("fx/spark", R"({"name": "spark", "components": [
        {"type": "BurstEffect", "count": 12, "upwardOnly": true, "lifetime": 0.4, "gravity": 0, "rainbow": true}]})");
    // The first number after seed 7 is noted and the seed set again. Had building the template or
    // throwing its sparks drawn from the engine's generator, the draw at the end would come from
    // further along the sequence.
    engine::Engine::current().random().seed(7);
    const int expected = engine::Engine::current().random().rangeInt(0, 1000000);
    engine::Engine::current().random().seed(7);
    engine::Node* fx = engine().assets().instantiate("fx/spark", &root());
    ASSERT_NE(fx, nullptr);
    frames(1);
    auto* burst = fx->getComponent<engine::BurstEffect>();
    ASSERT_EQ(burst->particles().size(), 12u);
    for (const auto& p : burst->particles()) EXPECT_GE(p.velocity.y, 0.0f);
    EXPECT_EQ(engine::Engine::current().random().rangeInt(0, 1000000), expected);
}

TEST_F(EffectsTest, TrailKeepsPointsWhileTheyAreYoungerThanItsTime) {
    engine().setDrawing(true);  // as the window's loop does
    engine::Node& car = root("car");
    auto& trail = car.addComponent<engine::TrailRenderer>();
    trail.time = 0.2f;
    trail.minVertexDistance = 0.1f;
    // The car covers 0.05 a frame, so a point is due about every second frame. In 0.2 s, ten
    // frames, it goes 0.5, which leaves about five points and the head.
    for (int i = 0; i < 20; ++i) {
        car.setLocalPosition({0.05f * static_cast<float>(i), 0, 0});
        frames(1);
    }
    ASSERT_GE(trail.points().size(), 2u);
    EXPECT_EQ(trail.points().back().position, car.position()) << "the head follows the node";
    for (const auto& p : trail.points()) EXPECT_LE(p.age, 0.2f + 1e-4f);
    // Points are laid about minVertexDistance apart, not one per frame.
    EXPECT_LE(trail.points().size(), 8u);
    // Twenty frames are 0.4 s, twice the trail's time, so the points laid on the way have all aged
    // out.
    frames(20);
    EXPECT_LE(trail.points().size(), 2u);
    for (const auto& p : trail.points())
        EXPECT_EQ(p.position, car.position()) << "standing still, the ribbon shrinks away";
}

TEST_F(EffectsTest, TrailLaysPointsOnlyWhileDrawingAndStartsAfreshAfterAGap) {
    engine::Node& car = root("car");
    auto& trail = car.addComponent<engine::TrailRenderer>();
    auto drive = [&](int count) {
        for (int i = 0; i < count; ++i) {
            car.setLocalPosition(car.localPosition() + glm::vec3(0.2f, 0, 0));
            frames(1);
        }
    };
    drive(5);
    EXPECT_TRUE(trail.points().empty()) << "headless";
    engine().setDrawing(true);
    drive(3);
    EXPECT_EQ(trail.points().size(), 3u);
    engine().setDrawing(false);
    // The car goes on for a whole unit undrawn. Joining the old points to the new one would draw a
    // straight ribbon over that stretch.
    drive(5);
    engine().setDrawing(true);
    drive(1);
    ASSERT_EQ(trail.points().size(), 1u) << "no ribbon across the frames that were not drawn";
    EXPECT_EQ(trail.points().back().position, car.position());
}

TEST_F(EffectsTest, OrbitDrivesRoundTheCircleThroughItsStartFacingItsWay) {
    engine::Node& car = root("car");
    car.setLocalPosition({3, 0, 0});
    auto& orbit = car.addComponent<engine::Orbit>();
    // No radius is set: the start, 3 from the origin, gives it, and the car must still be 3 away
    // after the quarter turn.
    orbit.degreesPerSecond = 90.0f;
    frames(50);  // a quarter turn, counter-clockwise seen from above: +x to -z
    EXPECT_NEAR(car.position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(car.position().z, -3.0f, 1e-3f);
    // Heading 180 drives toward -x, the way the circle goes on from there.
    EXPECT_NEAR(car.localEulerAngles().y, 180.0f, 1e-3f);
}

TEST(CameraTest, LooksAlongItsZWithXToTheRightOfTheScreen) {
    engine::Node node("camera");
    auto& camera = node.addComponent<engine::Camera>();
    const glm::vec2 screen(200, 100);
    const auto centre = camera.worldToScreen({0, 0, 10}, screen);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 100.0f, 1e-3f);
    EXPECT_NEAR(centre->y, 50.0f, 1e-3f);
    EXPECT_GT(camera.worldToScreen({1, 0, 10}, screen)->x, 100.0f);
    // Screen y counts upward from the bottom edge, so a point higher in the world has the larger
    // y.
    EXPECT_GT(camera.worldToScreen({0, 1, 10}, screen)->y, 50.0f);
    EXPECT_FALSE(camera.worldToScreen({0, 0, -10}, screen)) << "behind the camera";
    // Pitched down by 90 it looks at the ground with +z up the screen.
    node.setLocalEulerAngles({90, 0, 0});
    node.setLocalPosition({0, 10, 0});
    EXPECT_GT(camera.worldToScreen({0, 0, 1}, screen)->y, 50.0f);
    EXPECT_GT(camera.worldToScreen({1, 0, 0}, screen)->x, 100.0f);
}

TEST_F(EffectsTest, AMaterialColourThatIsNotNumbersIsReportedAndLeftWhite) {
    // Must be in place before the template is instantiated, as the error is logged while the
    // component is read.
    engine::LogCapture log;
    engine().assets().addInline("t/badColour", R"({"name": "n", "components": [{"type": "MeshRenderer",
        "materials": [{"color": ["red", 0, 0, 1]}, {"color": [0.5, 0.5, 0.5]}]}]})");
    engine::Node* n = engine().assets().instantiate("t/badColour", nullptr);
    ASSERT_NE(n, nullptr);
    const auto& materials = n->getComponent<engine::MeshRenderer>()->materials;
    // Comparing the whole list also shows that the second colour, with three numbers, is not
    // reported.
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"MeshRenderer on node 'n': a material's \"color\" must be 3 or 4 numbers"});
    EXPECT_EQ(materials.at(0).color, glm::vec4(1.0f));
    EXPECT_EQ(materials.at(1).color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)) << "three numbers keep the alpha";
}

}  // namespace
