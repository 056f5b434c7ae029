#pragma once

#include <any>
#include <array>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "device/SoundEffect.h"
#include "engine/animation/Animator.h"
#include "engine/core/Node.h"
#include "engine/core/Routine.h"
#include "engine/core/Signal.h"
#include "engine/input/Gestures.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "ui/ClickBinding.h"
#include "ui/UIPage.h"

class GameEvent;
class PlayerCell;

// The controller of the match scene, on its page root "Canvas": the menu, the map and its
// obstacles, the cars, the items, the shrinking arena, swipe steering, the match events and the
// end of a match. Its operations are spread over one source file per concern (PreScene*.cpp).
class PreScene : public UIPage {
public:
    PreScene();

    engine::WeakRef<engine::Button> startBtn;
    engine::WeakRef<engine::Button> LeftBtn;
    engine::WeakRef<engine::Button> RightBtn;
    engine::WeakRef<engine::InputField> userNameInputField;
    engine::WeakRef<engine::Text> score;
    engine::WeakRef<engine::Image> PreScenePage;
    engine::WeakRef<engine::Image> PlayingPage;
    engine::WeakRef<engine::Animator> animator;
    engine::WeakRef<engine::Node> PhysicLayer;
    engine::WeakRef<engine::Node> MapAndPlayerLayer;
    engine::WeakRef<engine::Node> ItemLayer;
    engine::WeakRef<engine::Node> LandLayer;
    engine::WeakRef<engine::Image> rankingImg;
    engine::WeakRef<engine::Text> rankingText;
    engine::WeakRef<engine::Button> shakeBtn;
    engine::WeakRef<SoundEffect> loseSound;        // played when the player's car falls and the match is lost
    engine::WeakRef<engine::Node> practiceNotice;  // shown in play when there are no computer cars
    glm::vec2 startPosition{0.0f, 0.0f};
    bool swipeFlag = false;
    engine::WeakRef<engine::Node> mySelfCell;
    engine::WeakRef<engine::Node> map;
    engine::WeakRef<engine::Node> mapCollider;
    engine::WeakRef<engine::Node> door1;
    engine::WeakRef<engine::Node> door2;
    float timeStart = -100.0f;
    std::array<std::string, 7> rankNames;

    // Page contract.
    std::string GetPageName() const override { return "PreScene"; }
    void OnUIMessage(UIMEssageType type, const std::string& name) override;
    void Refresh(const std::any& obj) override;

    // Flow.
    void StartGame();
    void startNewGame();

    // Map building.
    void generateMapInfo();

    // Spawning.
    void initMySelfCell();
    void initEnemyCell();
    static engine::Routine ShowEnemyTimeByTime();
    void deleteAllEnemy();
    static void setPlayerSize(PlayerCell& cell);
    static float getAdjustAngleToOrigin(glm::vec3 myPosition);

    // Items.
    void generateItem();
    bool getOnePoisitionToGenerateItem(glm::vec3& pos) const;

    // The arena's clean-up.
    void DoDestroyTreeAndRock();

    // Swipe steering.
    void On_SwipeStart(const engine::Gesture& g);
    void On_Swipe(const engine::Gesture& g);
    void On_SwipeEnd(const engine::Gesture& g);
    void setPlayerDirection(glm::vec2 endPosition);

    // Match events and results.
    void refreshKillCount();
    void refreshAllPlayerSize();
    void setMVPTag();
    static engine::Routine showGameWinPage();
    static engine::Routine showGameOverPage();
    void saveRank();

    // Menu and display.
    void refreshPreScenePage();
    void OnLeftBtnClicked();
    void OnRightBtnClicked();
    void changePlayerSkin();
    void OnShakeBtnClicked();
    void refrehShake();

    // Engine calls.
    void reflect(engine::Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onUpdate(float dt) override;
    void onLateUpdate(float dt) override;
    void onDestroy() override;

    // The skin texture of a car, when the picture exists; a missing picture leaves the car as it is.
    static void setSkin(engine::Node& car, int skin);

private:
    PlayerCell* mySelfPlayerCell() const;
    void onPlayerToWater();
    void onCollisionDoor(const GameEvent& event);
    void celebrateWin();
    float searchHeadingAfterDoor(const PlayerCell& cell) const;
    void placeDoorsAndObstacles(std::vector<glm::vec3> places);
    void placeObstacle(glm::vec3 place);
    engine::Node* placeOnLand(const std::string& path, glm::vec3 place);
    int chooseMapIndex() const;
    void chooseDefaultName() const;
    void showNameInField() const;
    void runArenaClock(float dt);
    void runCleanUpClock(float dt);

    ClickBinding startClick_;
    ClickBinding leftClick_;
    ClickBinding rightClick_;
    ClickBinding shakeClick_;
    engine::Signal<const engine::Gesture&>::Id swipeStartId_ = 0;
    engine::Signal<const engine::Gesture&>::Id swipeId_ = 0;
    engine::Signal<const engine::Gesture&>::Id swipeEndId_ = 0;
};
