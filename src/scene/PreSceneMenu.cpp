// The menu: rank tier picture and text, skin arrows, vibration switch.
#include <algorithm>
#include <array>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/StoredKeys.h"
#include "scene/PreScene.h"

namespace {

// Skins are numbered from 1, so both arrows wrap between 1 and 7.
constexpr int kSkins = 7;
constexpr int kLevelsPerTier = 5;

// Tier colours, 8-bit RGB.
constexpr std::array<std::array<int, 3>, 7> kTierColors = {{
    {255, 132, 0},
    {195, 208, 233},
    {251, 206, 51},
    {183, 236, 232},
    {75, 205, 239},
    {211, 196, 255},
    {255, 88, 98},
}};

// Scales each channel from 0..255 to 0..1: {255, 132, 0} becomes about (1, 0.52, 0) with full
// alpha.
glm::vec4 opaque(const std::array<int, 3>& c) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f}; }

}  // namespace

void PreScene::refreshPreScenePage() {
    // The level is clamped where it is read; this keeps the tables safe from any other writer.
    const int level =
        std::clamp(GameController::instance().playerLevel, 1, kLevelsPerTier * static_cast<int>(kTierColors.size()));
    // Levels 1 to 5 give tier 0, 6 to 10 tier 1, and 31 to 35 tier 6. The pictures count from 1,
    // hence tier + 1 in the sprite name.
    const int tier = (level - 1) / kLevelsPerTier;
    if (engine::Image* img = rankingImg.get()) img->sprite = "UIPic/s" + std::to_string(tier + 1);
    if (engine::Text* text = rankingText.get()) {
        // The step counts down as the level rises: level 6 shows 5, level 9 shows 2, level 10
        // shows 1, and level 11 starts the next tier at 5.
        const int step = level % kLevelsPerTier == 0 ? 1 : 6 - level % kLevelsPerTier;
        text->text = engine::Engine::current().assets().texts().format(
            "menu.rank", {rankNames[static_cast<std::size_t>(tier)], std::to_string(step)});
        text->color = opaque(kTierColors[static_cast<std::size_t>(tier)]);
    }
    refrehShake();
}

// The skin choice is not saved here: the store saves that key with each write (StoredKeys.h).
void PreScene::OnLeftBtnClicked() {
    // A reference, so the step changes the game's own value, which changePlayerSkin then reads.
    int& skin = GameController::instance().mainPlayerSkin;
    skin -= 1;
    if (skin <= 0) skin = kSkins;
    engine::Engine::current().settings().setInt(storedKeys::kPlayerSkin.name, skin);
    changePlayerSkin();
}

void PreScene::OnRightBtnClicked() {
    int& skin = GameController::instance().mainPlayerSkin;
    skin += 1;
    if (skin > kSkins) skin = 1;
    engine::Engine::current().settings().setInt(storedKeys::kPlayerSkin.name, skin);
    changePlayerSkin();
}

void PreScene::changePlayerSkin() {
    // With no car yet nothing is painted; initMySelfCell applies the stored choice when the car is
    // made.
    if (engine::Node* car = mySelfCell.get()) setSkin(*car, GameController::instance().mainPlayerSkin);
}

void PreScene::OnShakeBtnClicked() {
    int& shake = GameController::instance().isShake;
    // Any value other than 0 counts as on and is switched to 0.
    shake = shake == 0 ? 1 : 0;
    engine::Engine::current().settings().setInt(storedKeys::kIsShake.name, shake);
    engine::Engine::current().settings().save();
    refrehShake();
}

void PreScene::refrehShake() {
    engine::Button* button = shakeBtn.get();
    auto* face = button ? button->node().getComponent<engine::Image>() : nullptr;
    if (face) face->sprite = GameController::instance().isShake != 0 ? "UIPic/btn_shake" : "UIPic/btn_shake2";
}
