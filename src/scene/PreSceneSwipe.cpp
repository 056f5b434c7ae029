// Swipe steering: the player's car turns to the chord from where the swipe began to the finger.
#include "car/PlayerCell.h"
#include "match/Heading.h"
#include "scene/PreScene.h"

void PreScene::On_SwipeStart(const engine::Gesture& g) {
    startPosition = g.position;
    swipeFlag = true;
}

void PreScene::On_Swipe(const engine::Gesture& g) { setPlayerDirection(g.position); }

void PreScene::On_SwipeEnd(const engine::Gesture& /*g*/) {
    startPosition = {0.0f, 0.0f};
    swipeFlag = false;
}

void PreScene::setPlayerDirection(glm::vec2 endPosition) {
    if (!swipeFlag) return;
    // A swipe may come between the scene's enable and its first frame, before there is a car.
    engine::Node* car = mySelfCell.get();
    if (!car) return;
    const float heading = headingOf(endPosition - startPosition);
    PlayerCell* cell = car->getComponent<PlayerCell>();
    // On ice only the body turns; the car keeps sliding the way it went in.
    if (cell && cell->iceCount == 0) cell->carAngle = heading;
    car->setLocalEulerAngles({0.0f, heading, 0.0f});
}
