// Draws off screen and looks at the picture: broken meshes and pictures, and the sun's shadows.
// (The shipped test scene's picture is checked in tests/app.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/widgets/Image.h"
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
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"art/Textures/no_such_picture: picture not found",
                                        "mesh 'teapot' on node 'bad': unknown mesh or bad meshParams {}"}));
    const Rgb centre = at(kSize.x / 2, kSize.y / 2);
    EXPECT_GT(centre.r, 3 * centre.g + 20) << "the box is drawn red, its picture white";
}

// A box two units above a ground that casts no shadow, seen from straight above: the box's
// shadow falls two units further along z than the box.
class SunAndBox : public OffscreenRender {
protected:
    void SetUp() override {
        OffscreenRender::SetUp();
        overheadCameraAndSun();
        box = &root("box");
        box->setLocalPosition({0, 2, 0});
        box->addComponent<engine::MeshRenderer>();
        ground = &root("ground").addComponent<engine::MeshRenderer>();
        ground->mesh = "plane";
        ground->meshParams = {{"size", {20, 20}}};
        ground->castShadows = false;
    }
    int brightness(glm::vec3 p) const {
        const Rgb c = at(project(p).x, project(p).y);
        return c.r + c.g + c.b;
    }
    engine::Node* box = nullptr;
    engine::MeshRenderer* ground = nullptr;
};

TEST_F(SunAndBox, TheSunCastsShadowsOnMeshesThatReceiveThem) {
    frames(2);
    shoot();
    const int shaded = brightness({0, 0, 2}), lit = brightness({0, 0, -3});
    EXPECT_LT(shaded, lit * 0.8) << "no shadow under the box";
    ground->receiveShadows = false;
    frames(1);
    shoot();
    EXPECT_NEAR(brightness({0, 0, 2}), brightness({0, 0, -3}), 6);
}

// Meshes are lit by the shadow map of the frame before, but the first picture waits for its own:
// it has its shadows, and a moved caster's shadow has moved by the next picture but one.
TEST_F(SunAndBox, ShadowsShowInTheFirstPictureAndFollowAMovedCasterAFrameLater) {
    frames(1);
    shoot();
    const int lit = brightness({-4, 0, 2});
    EXPECT_LT(brightness({0, 0, 2}), lit * 0.8) << "no shadow in the first picture";
    box->setLocalPosition({-4, 2, 0});
    frames(2);
    shoot();
    EXPECT_LT(brightness({-4, 0, 2}), lit * 0.8) << "the shadow has not followed the box";
    EXPECT_NEAR(brightness({0, 0, 2}), lit, 6) << "the shadow is left where the box was";
}

// The first picture draws plain meshes with the textured shader and the white picture, the
// second with their own: a still scene looks the same in both.
TEST_F(OffscreenRender, TheFirstPictureOfAStillSceneIsTheSameAsTheNext) {
    engine::Node& cam = root("camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 6, -6});
    cam.setLocalEulerAngles({45, 0, 0});
    cam.addComponent<engine::Camera>();
    root("sun").addComponent<engine::Light>().node().setLocalEulerAngles({50, 30, 0});
    engine::Node& box = root("box");
    box.setLocalPosition({0, 1, 0});
    box.addComponent<engine::MeshRenderer>().materials.front().color = {0.9f, 0.4f, 0.1f, 1};
    auto& ground = root("ground").addComponent<engine::MeshRenderer>();
    ground.mesh = "plane";
    ground.meshParams = {{"size", {20, 20}}};
    frames(1);
    shoot();
    const std::vector<std::uint8_t> first = pixels_;
    frames(1);
    shoot();
    EXPECT_TRUE(first == pixels_) << "the second picture differs from the first";
    EXPECT_GT(renderer().stats().drawCalls, 1);
}

// Each shader is built the first time something is drawn with it, in the middle of a frame: it
// must be given that frame's view, and each later frame's. The box and the panel in the world
// come into a scene whose first frames drew a plain box alone.
TEST_F(OffscreenRender, ShadersFirstNeededLateDrawWithTheViewOfEachFrame) {
    engine::Node& cam = root("camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 0, -6});
    cam.addComponent<engine::Camera>();
    root("plain").addComponent<engine::MeshRenderer>().node().setLocalPosition({-1.5f, 0, 0});
    frames(2);
    engine::Node& textured = root("textured");
    textured.setLocalPosition({1.5f, 0, 0});
    textured.addComponent<engine::MeshRenderer>().materials.front().mainTexture = "art/Textures/car1";
    engine::Node& panel = root("panel");
    panel.setLocalPosition({0, 1.5f, 0});
    panel.addComponent<engine::Image>().color = {0, 0, 1, 1};
    const auto drawn = [&](glm::ivec2 p) {
        const Rgb c = at(p.x, p.y), sky = at(2, 2);
        return std::abs(c.r - sky.r) + std::abs(c.g - sky.g) + std::abs(c.b - sky.b) > 30;
    };
    frames(1);
    shoot();
    const glm::ivec2 boxWas = project({1.5f, 0, 0}), panelWas = project({0, 1.5f, 0});
    EXPECT_TRUE(drawn(boxWas)) << "the textured box, on its shader's first frame";
    EXPECT_TRUE(drawn(panelWas)) << "the panel, on its shader's first frame";
    // The view moves right: both go left, by more than their size.
    cam.setLocalPosition({1.5f, 0, -6});
    frames(1);
    shoot();
    EXPECT_TRUE(drawn(project({1.5f, 0, 0})));
    EXPECT_FALSE(drawn(boxWas)) << "the textured box drawn with the last frame's view";
    EXPECT_TRUE(drawn(project({0, 1.5f, 0})));
    EXPECT_FALSE(drawn(panelWas)) << "the panel drawn with the last frame's view";
}

}  // namespace
