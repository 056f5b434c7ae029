// A captured frame lists every draw call the renderer made, in its order, with what each drew:
// enough for a bare loop to issue the same calls (the match scene's frame benchmark does).
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/draw/FrameCapture.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "support/OffscreenRender.h"

namespace {

using Pass = engine::FrameCapture::Pass;

// Builds a scene with shadow casters, a plane, a see-through box and a canvas, captures one frame
// of it, and walks the calls while adding up what they drew.
TEST_F(OffscreenRender, ACapturedFrameListsEachDrawCallInOrderWithWhatItDrew) {
    overheadCameraAndSun();
    for (float x : {-2.0f, 2.0f}) {
        engine::Node& box = root("box");
        box.setLocalPosition({x, 1, 0});
        box.addComponent<engine::MeshRenderer>();
    }
    auto& ground = root("ground").addComponent<engine::MeshRenderer>();
    ground.mesh = "plane";
    ground.meshParams = {{"size", {20, 20}}};
    ground.castShadows = false;
    engine::Node& glassNode = root("glass");
    glassNode.setLocalPosition({0, 1, 3});
    auto& glass = glassNode.addComponent<engine::MeshRenderer>();
    // An alpha below one makes the box see-through, which keeps it out of the shadow map.
    glass.materials.front().color = {1, 1, 1, 0.5f};
    engine::Node& canvas = root("Canvas");
    canvas.addComponent<engine::Canvas>();
    canvas.createChild("panel").addComponent<engine::Image>();

    engine::FrameCapture capture;
    renderer().capture(&capture);
    frames(1);
    // The renderer holds a pointer to the local capture, so it is taken back as soon as the one
    // frame is drawn.
    renderer().capture(nullptr);

    ASSERT_EQ(static_cast<int>(capture.calls.size()), renderer().stats().drawCalls);
    // Running totals of what the calls so far have drawn. Each call must start where the last one
    // of its sort ended: after a call with first 0 and count 2, the next starts at 2.
    std::size_t instances = 0, vertices = 0;
    int shadowInstances = 0;
    bool meshesDrawn = false;
    for (std::size_t i = 0; i < capture.calls.size(); ++i) {
        const engine::FrameCapture::Call& c = capture.calls[i];
        if (i > 0) {
            // Compares the enum's values, so Pass must list the passes in the order they are
            // drawn.
            EXPECT_LE(capture.calls[i - 1].pass, c.pass) << "passes in the renderer's order";
        }
        EXPECT_GT(c.count, 0);
        // These two passes have no mesh: first and count are vertices in spriteVertices. For the
        // other passes they are entries in instances.
        if (c.pass == Pass::Sprites || c.pass == Pass::Canvas) {
            EXPECT_EQ(c.mesh, nullptr);
            EXPECT_EQ(static_cast<std::size_t>(c.first), vertices);
            vertices += static_cast<std::size_t>(c.count);
            continue;
        }
        ASSERT_NE(c.mesh, nullptr);
        EXPECT_EQ(static_cast<std::size_t>(c.first), instances) << "instances in drawing order";
        instances += static_cast<std::size_t>(c.count);
        if (c.pass == Pass::ShadowMap) shadowInstances += c.count;
        else meshesDrawn = true;
    }
    EXPECT_TRUE(meshesDrawn);
    // With no gaps between calls, equal totals mean that no captured instance or vertex is left
    // without a call.
    EXPECT_EQ(instances, capture.instances.size());
    EXPECT_EQ(vertices, capture.spriteVertices.size());
    EXPECT_EQ(shadowInstances, 2) << "the two boxes cast; neither the ground nor the see-through glass";
    EXPECT_EQ(capture.calls.back().pass, Pass::Canvas);
    // A quad is two triangles of three vertices each.
    EXPECT_EQ(capture.calls.back().count, 6) << "the panel, one quad";

    const std::size_t calls = capture.calls.size();
    frames(1);
    EXPECT_EQ(capture.calls.size(), calls) << "no longer captured";
}

}  // namespace
