// Draws off screen and looks at the picture: broken meshes and pictures, and the sun's shadows.
// (The shipped test scene's picture is checked in tests/app.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "support/OffscreenRender.h"

namespace {

TEST_F(OffscreenRender, BrokenMeshesAndMissingPicturesLogOnceAndDrawTheRest) {
    engine::LogCapture log;
    engine::Node& cam = root("camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 0, -5});
    cam.addComponent<engine::Camera>();
    engine::Node& good = root("good");
    auto& r = good.addComponent<engine::MeshRenderer>();
    r.materials.front().mainTexture = "art/Textures/no_such_picture";
    r.materials.front().color = {1, 0, 0, 1};
    engine::Node& bad = root("bad");
    bad.addComponent<engine::MeshRenderer>().mesh = "teapot";
    frames(3);
    shoot();
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"art/Textures/no_such_picture: picture not found",
                                                      "mesh 'teapot' on node 'bad': unknown mesh or bad meshParams {}"}));
    const Rgb centre = at(kSize.x / 2, kSize.y / 2);
    EXPECT_GT(centre.r, 3 * centre.g + 20) << "the box is drawn red, its picture white";
}

TEST_F(OffscreenRender, TheSunCastsShadowsOnMeshesThatReceiveThem) {
    engine::Node& cam = root("camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 12, 0});
    cam.setLocalEulerAngles({90, 0, 0});
    cam.addComponent<engine::Camera>();
    // Slanted down towards +z: the box's shadow falls two units further along z than the box.
    root("sun").addComponent<engine::Light>().node().setLocalEulerAngles({45, 0, 0});
    engine::Node& box = root("box");
    box.setLocalPosition({0, 2, 0});
    box.addComponent<engine::MeshRenderer>();
    auto& ground = root("ground").addComponent<engine::MeshRenderer>();
    ground.mesh = "plane";
    ground.meshParams = {{"size", {20, 20}}};
    ground.castShadows = false;
    auto brightness = [&](glm::vec3 p) {
        const Rgb c = at(project(p).x, project(p).y);
        return c.r + c.g + c.b;
    };
    frames(2);
    shoot();
    const int shaded = brightness({0, 0, 2}), lit = brightness({0, 0, -3});
    EXPECT_LT(shaded, lit * 0.8) << "no shadow under the box";
    ground.receiveShadows = false;
    frames(1);
    shoot();
    EXPECT_NEAR(brightness({0, 0, 2}), brightness({0, 0, -3}), 6);
}

}  // namespace
