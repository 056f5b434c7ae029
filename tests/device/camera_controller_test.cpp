/*
 * Checks that CameraController moves the camera with a car at a fixed offset, and when it stops
 * doing so. The fixture poses the camera before any frame runs, since the first frame takes that
 * pose as the offset. Each test then moves or destroys the car, runs frames and reads the camera's
 * position.
 */
#include "device/CameraController.h"
#include "engine/render/Camera.h"
#include "match/GameController.h"
#include "support/EngineFixture.h"

using engine::Node;

namespace {

class CameraFollow : public EngineFixture {
protected:
    CameraFollow() {
        camera_ = &root("Main Camera");
        camera_->setTag("MainCamera");
        camera_->setLocalPosition({0.0f, 10.0f, -8.0f});
        camera_->setLocalEulerAngles({50.0f, 0.0f, 0.0f});
        camera_->addComponent<engine::Camera>();
        follow_ = &camera_->addComponent<CameraController>();
        car_ = &root("car");
    }

    Node* camera_;
    CameraController* follow_;
    Node* car_;
};

TEST_F(CameraFollow, KeepsItsStartingPositionAsTheOffsetFromTheCar) {
    frames(1);  // the offset is taken on the first frame
    car_->setLocalPosition({2.0f, 0.0f, 3.0f});
    follow_->mySelfPalyer = car_;
    frames(1);
    // The offset is the camera's own start (0, 10, -8), not its distance to the car: plus the
    // car's (2, 0, 3) that gives (2, 10, -5).
    EXPECT_EQ(camera_->position(), glm::vec3(2.0f, 10.0f, -5.0f));
    EXPECT_FLOAT_EQ(camera_->localEulerAngles().x, 50.0f);  // the rotation is never changed
}

TEST_F(CameraFollow, FollowsDownToTheFallHeightAndStopsBelowIt) {
    follow_->mySelfPalyer = car_;
    frames(1);
    const float fall = GameController::instance().fallDefine;
    car_->setLocalPosition({1.0f, fall, 0.0f});
    frames(1);
    EXPECT_FLOAT_EQ(camera_->position().y, 10.0f + fall);
    car_->setLocalPosition({4.0f, fall - 0.001f, 0.0f});
    frames(1);
    // The limit itself still counts as following; 0.001 below it the camera keeps x = 1 although
    // the car is at 4.
    EXPECT_FLOAT_EQ(camera_->position().x, 1.0f);
}

TEST_F(CameraFollow, StaysStillWithoutACarOrOnceItIsDestroyed) {
    frames(3);
    EXPECT_EQ(camera_->position(), glm::vec3(0.0f, 10.0f, -8.0f));
    follow_->mySelfPalyer = car_;
    car_->setLocalPosition({1.0f, 0.0f, 1.0f});
    frames(1);
    engine().destroy(*car_);
    frames(3);
    EXPECT_EQ(camera_->position(), glm::vec3(1.0f, 10.0f, -7.0f));
}

}  // namespace
