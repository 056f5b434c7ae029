/*
 * Checks that the camera widens its vertical field of view on screens narrower than the fit
 * aspect, and that a fit aspect of zero turns this off.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/render/Camera.h"

namespace {

// Half the width seen at distance 1, so equal results mean equal views across.
float halfWidth(const engine::Camera& c, float aspect) {
    return std::tan(glm::radians(c.verticalFieldOfView(aspect)) * 0.5f) * aspect;
}

TEST(CameraFit, AnUprightScreenSeesAsMuchAcrossAsTheFitAspect) {
    engine::Camera camera;
    camera.fieldOfView = 50.0f;
    camera.fitAspect = 1.3f;
    EXPECT_FLOAT_EQ(camera.verticalFieldOfView(16.0f / 9.0f), 50.0f);
    EXPECT_FLOAT_EQ(camera.verticalFieldOfView(1.3f), 50.0f);
    EXPECT_NEAR(halfWidth(camera, 720.0f / 1280.0f), halfWidth(camera, 1.3f), 1e-5f);
    EXPECT_GT(camera.verticalFieldOfView(0.5f), 50.0f);
    camera.fitAspect = 0.0f;
    EXPECT_FLOAT_EQ(camera.verticalFieldOfView(0.5f), 50.0f);
}

}  // namespace
