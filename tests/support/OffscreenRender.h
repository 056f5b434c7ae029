#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/draw/Renderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/run/Engine.h"
#include "engine/run/Platform.h"
#include "engine/sceneloading/SceneManager.h"
#include "support/EngineFixture.h"

// A headless engine whose frames are drawn off screen at 1280 x 720 (Mesa's software GL, through
// EGL), with the picture read back after shoot(): at() and countIn() take screen coordinates, y
// up, as the camera and the layout give them.
class OffscreenRender : public EngineFixture {
protected:
    static constexpr glm::ivec2 kSize{1280, 720};
    struct Rgb {
        int r, g, b;
    };

    void SetUp() override {
        // Run by hand, the test still draws off screen; CTest sets the same.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowConfig config;
        config.width = kSize.x;
        config.height = kSize.y;
        config.vsync = false;
        ASSERT_TRUE(engine().platform().openWindow(config)) << "no off-screen OpenGL context";
        ASSERT_EQ(engine().platform().window()->drawableSize(), kSize);
    }

    void loadScene(const std::string& name) {
        engine().scenes().loadSceneAsync(name, engine::LoadSceneMode::Single);
        frames(1);
        ASSERT_NE(engine().scenes().findScene(name), nullptr);
    }

    // The main camera 12 units above the origin looking straight down, and the sun slanted
    // down towards +z, so that a shadow falls as far along z as its caster is high.
    void overheadCameraAndSun() {
        engine::Node& cam = root("camera");
        cam.setTag("MainCamera");
        cam.setLocalPosition({0, 12, 0});
        cam.setLocalEulerAngles({90, 0, 0});
        cam.addComponent<engine::Camera>();
        root("sun").addComponent<engine::Light>().node().setLocalEulerAngles({45, 0, 0});
    }

    void shoot() { pixels_ = renderer().readPixels(kSize); }
    engine::Renderer& renderer() { return *engine().platform().renderer(); }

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
        const engine::Camera* camera = engine::Camera::main(engine::Engine::current().renderWorld());
        EXPECT_NE(camera, nullptr);
        const auto p = camera->worldToScreen(world, glm::vec2(kSize));
        EXPECT_TRUE(p.has_value());
        return p ? glm::ivec2(*p) : glm::ivec2(-1);
    }

    std::vector<std::uint8_t> pixels_;
};
