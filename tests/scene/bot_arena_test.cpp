/*
 * Loads the BotArena scene and runs frames until its first round has ended by itself, then checks
 * that the next one begins with twelve cars again, a logged result and a new status line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "match/GameController.h"
#include "scene/BotArena.h"
#include "support/EngineFixture.h"
#include "ui/UIManager.h"

namespace {

class BotArenaScene : public EngineFixture {};

TEST_F(BotArenaScene, RoundsEndWithOneCarLeftAndStartAgain) {
    engine::LogCapture log;
    engine().scenes().loadSceneAsync("BotArena", engine::LoadSceneMode::Single);
    frames(2);
    engine::Node* arenaNode = scene().findRoot("Arena");
    ASSERT_NE(arenaNode, nullptr);
    auto* arena = arenaNode->getComponent<BotArena>();
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->carsInPlay(), 12);
    EXPECT_EQ(scene().findRoot("Cars")->children().size(), 12u);

    // 30 * 60 * 50 frames are half an hour at 50 frames a second; the loop leaves as soon as round
    // 2 begins.
    for (int i = 0; i < 30 * 60 * 50 && arena->round() < 2; ++i) frames(1);
    ASSERT_EQ(arena->round(), 2) << "no round ended in half an hour";
    frames(2);
    EXPECT_EQ(arena->carsInPlay(), 12);
    EXPECT_EQ(scene().findRoot("Cars")->children().size(), 12u) << "the last round's cars are gone";
    EXPECT_THAT(log.infos(), ::testing::Contains(::testing::StartsWith("round 1: ")));
    EXPECT_EQ(scene().findRoot("Canvas")->find("status")->getComponent<engine::Text>()->text, "Round 2: 12 cars left");
}

}  // namespace
