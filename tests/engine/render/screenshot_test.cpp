// Renders the test scene off screen and looks at the picture where the camera sees the island,
// a car and the Chinese title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRasterizer.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Text.h"
#include "support/EngineFixture.h"

namespace {

constexpr glm::ivec2 kSize{1280, 720};

struct Rgb {
    int r, g, b;
};

class OffscreenRender : public EngineFixture {
protected:
    void SetUp() override {
        // Run by hand, the test still draws off screen; CTest sets the same.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowConfig config;
        config.width = kSize.x;
        config.height = kSize.y;
        config.vsync = false;
        window_ = engine::Window::open(config);
        ASSERT_TRUE(window_) << "no off-screen OpenGL context";
        ASSERT_EQ(window_->drawableSize(), kSize);
        ASSERT_TRUE(renderer_.init());
        engine().setDrawHook([this] { renderer_.draw(engine(), kSize); });
    }
    void TearDown() override {
        engine().setDrawHook(nullptr);
        engine::TextRasterizer::get().shutdown();
    }

    void loadScene(const std::string& name) {
        engine().scenes().loadSceneAsync(name, engine::LoadSceneMode::Single);
        frames(1);
        ASSERT_NE(engine().scenes().findScene(name), nullptr);
    }

    void shoot() { pixels_ = renderer_.readPixels(kSize); }

    // Pixel in screen coordinates (y up), as the camera and the layout give them.
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(kSize.y - 1 - y) * kSize.x + static_cast<std::size_t>(x)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }

    template <class Pred>
    int countIn(glm::ivec2 lo, glm::ivec2 hi, Pred pred) const {
        int n = 0;
        for (int y = std::max(0, lo.y); y < std::min(kSize.y, hi.y); ++y)
            for (int x = std::max(0, lo.x); x < std::min(kSize.x, hi.x); ++x) n += pred(at(x, y)) ? 1 : 0;
        return n;
    }

    glm::ivec2 project(glm::vec3 world) const {
        const engine::Camera* camera = engine::Camera::main();
        EXPECT_NE(camera, nullptr);
        const auto p = camera->worldToScreen(world, glm::vec2(kSize));
        EXPECT_TRUE(p.has_value());
        return p ? glm::ivec2(*p) : glm::ivec2(-1);
    }

    std::unique_ptr<engine::Window> window_;
    engine::Renderer renderer_;
    std::vector<std::uint8_t> pixels_;
};

TEST_F(OffscreenRender, TestSceneShowsTheIslandACarAndTheChineseTitle) {
    loadScene("TestScene");
    frames(30);
    shoot();

    std::set<int> colours;
    for (int y = 0; y < kSize.y; y += 7)
        for (int x = 0; x < kSize.x; x += 7) {
            const Rgb c = at(x, y);
            colours.insert(c.r << 16 | c.g << 8 | c.b);
        }
    EXPECT_GT(colours.size(), 100u) << "the picture is (nearly) blank";

    // The middle of the island: no car drives there, grass is green.
    const glm::ivec2 island = project({0.0f, 0.0f, 0.0f});
    const int grass = countIn(island - 3, island + 4, [](Rgb c) { return c.g > c.r + 30 && c.g > c.b + 30; });
    EXPECT_GE(grass, 25) << "island centre seen at " << island.x << "," << island.y;

    // A car's body is red (skin 1).
    engine::Node* car = engine().scenes().activeScene()->findRoot("car1");
    ASSERT_NE(car, nullptr);
    const glm::ivec2 body = project(car->find("body/car")->position());
    const int red = countIn(body - 8, body + 9, [](Rgb c) { return c.r > 150 && c.g < 110 && c.b < 110; });
    EXPECT_GE(red, 12) << "car seen at " << body.x << "," << body.y;

    // The title is white ink inside its rectangle, and the ink goes with the text.
    engine::Node* title = engine().scenes().activeScene()->findRoot("Canvas")->findChild("title");
    ASSERT_NE(title, nullptr);
    const engine::Canvas* canvas = engine::Canvas::of(*title);
    ASSERT_NE(canvas, nullptr);
    engine::Rect rect;
    for (const engine::LaidOutNode& n : engine::layoutCanvas(*canvas, glm::vec2(kSize)))
        if (n.node == title) rect = n.rect;
    ASSERT_GT(rect.size.x, 0.0f);
    auto white = [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; };
    const glm::ivec2 lo(rect.min), hi(rect.max());
    const int ink = countIn(lo, hi, white);
    EXPECT_GE(ink, 800) << "no ink where the title is laid out";
    title->getComponent<engine::Text>()->text.clear();
    frames(1);
    shoot();
    EXPECT_LT(countIn(lo, hi, white), ink / 10) << "the ink was not the title's";
}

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
