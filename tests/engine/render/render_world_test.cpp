// The render world's lists follow the drawables' lives, and a mesh renderer makes its mesh when it
// is built, headless, once for every renderer of the same mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/geometry/MeshData.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/RingEffect.h"
#include "engine/render/TrailRenderer.h"
#include "engine/run/Engine.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "support/CaseNames.h"
#include "support/EngineFixture.h"

namespace {

using engine::Component;
using engine::Node;
using engine::RenderWorld;

template <class List>
bool holds(const List& list, const Component& c) {
    // Compares addresses and never looks inside c, since the life test asks once more after the
    // component has been destroyed.
    return std::find(list.begin(), list.end(), &c) != list.end();
}

// One kind of drawable for the tests below. The two functions hide the component's type and its
// list, so that a single test body serves every kind.
struct Drawable {
    const char* name;
    std::function<Component&(Node&)> add;
    std::function<bool(const Component&)> listed;
};

// GoogleTest finds this by its name and prints the case with it, in place of the struct's bytes.
void PrintTo(const Drawable& d, std::ostream* os) { *os << d.name; }

// Takes the list as a pointer to a member of RenderWorld. The world itself is looked up at each
// call, because the cases are made before any test has its engine.
template <class T, class List>
Drawable drawable(const char* name, List RenderWorld::*list) {
    return {name, [](Node& n) -> Component& { return n.addComponent<T>(); },
            [list](const Component& c) { return holds(engine::Engine::current().renderWorld().*list, c); }};
}

// EngineFixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class DrawListMembership : public EngineFixture, public ::testing::WithParamInterface<Drawable> {};

TEST_P(DrawListMembership, FollowsTheComponentsLifeFromEnableToDisable) {
    Node& parent = root("parent");
    Node& node = parent.createChild("drawable");
    Component& c = GetParam().add(node);
    const auto listed = [&] { return GetParam().listed(c); };
    EXPECT_TRUE(listed()) << "live on a live node";
    c.setEnabled(false);
    EXPECT_FALSE(listed()) << "disabled";
    c.setEnabled(true);
    EXPECT_TRUE(listed()) << "enabled again";
    // The component's own enabled flag stays true here: what counts is whether its node and all
    // those above are active.
    parent.setActive(false);
    EXPECT_FALSE(listed()) << "a node above deactivated";
    parent.setActive(true);
    EXPECT_TRUE(listed());
    // Destruction is put off to the end of the frame, so the list may still hold the component
    // until then.
    engine().destroy(parent);
    EXPECT_TRUE(listed()) << "still there until the end of the frame";
    frames(1);
    EXPECT_FALSE(listed()) << "destroyed";
}

TEST_P(DrawListMembership, ANodeBuiltInactiveJoinsWhenItIsShown) {
    Node& node = root("drawable");
    node.setActive(false);
    // Adding a component to an inactive node does not list it; activating the node does.
    Component& c = GetParam().add(node);
    EXPECT_FALSE(GetParam().listed(c));
    node.setActive(true);
    EXPECT_TRUE(GetParam().listed(c));
}

// Image and Text share the widgets list, so those two cases check one list with different
// component types.
INSTANTIATE_TEST_SUITE_P(Kinds, DrawListMembership,
                         ::testing::Values(drawable<engine::MeshRenderer>("MeshRenderer", &RenderWorld::meshes),
                                           drawable<engine::TrailRenderer>("TrailRenderer", &RenderWorld::trails),
                                           drawable<engine::BurstEffect>("BurstEffect", &RenderWorld::particles),
                                           drawable<engine::RingEffect>("RingEffect", &RenderWorld::rings),
                                           drawable<engine::Image>("Image", &RenderWorld::widgets),
                                           drawable<engine::Text>("Text", &RenderWorld::widgets),
                                           drawable<engine::Camera>("Camera", &RenderWorld::cameras),
                                           drawable<engine::Light>("Light", &RenderWorld::lights)),
                         NameOfCase());

using RenderWorldTest = EngineFixture;

TEST_F(RenderWorldTest, TheWorldIsDrawnWithoutWhatIsBeingDestroyedOrUnderACanvas) {
    Node& a = root("a");
    Node& child = a.createChild("child");
    Node& ui = root("ui");
    Node& label = ui.createChild("panel").createChild("label");
    // The caller hands in the canvas nodes. A node is left out if it is one of them or lies below
    // one at any depth, as label does two levels down.
    const std::vector<const Node*> canvases{&ui};
    EXPECT_TRUE(RenderWorld::drawnInWorld(child, canvases));
    EXPECT_FALSE(RenderWorld::drawnInWorld(ui, canvases));
    EXPECT_FALSE(RenderWorld::drawnInWorld(label, canvases));
    EXPECT_TRUE(RenderWorld::drawnInWorld(label, {})) << "no canvas there";
    // No frame is run after this: the node and its child must drop out of the picture at once,
    // though they still exist and a draw list may still hold them.
    engine().destroy(a);
    EXPECT_FALSE(RenderWorld::drawnInWorld(a, canvases));
    EXPECT_FALSE(RenderWorld::drawnInWorld(child, canvases)) << "below a node handed for destruction";
}

TEST_F(RenderWorldTest, AMisspeltMeshIsToldOnceWhenItsTemplateIsBuiltWithoutAWindow) {
    engine::LogCapture log;
    engine().assets().addInline("t/typo", R"({"name": "rock", "components": [{"type": "MeshRenderer", "mesh": "sphre",
        "meshParams": {"radius": 0.5}}]})");
    // Building alone must already report the mesh, with no frame run and nothing drawn.
    std::unique_ptr<Node> built = engine().assets().build("t/typo");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"mesh 'sphre' on node 'rock': unknown mesh or bad meshParams {\"radius\":0.5}"});
    // Asking for the mesh again gives null without a second message, and so do another instance
    // and a frame below.
    EXPECT_EQ(built->getComponent<engine::MeshRenderer>()->meshData(), nullptr);
    engine().assets().instantiate("t/typo", nullptr);
    frames(1);
    EXPECT_EQ(log.errors().size(), 1u) << "told once";
}

TEST_F(RenderWorldTest, RenderersOfOneMeshShareItAndAChangedMeshIsMadeAgain) {
    engine::LogCapture log;
    auto& a = root("a").addComponent<engine::MeshRenderer>();
    auto& b = root("b").addComponent<engine::MeshRenderer>();
    ASSERT_NE(a.meshData(), nullptr);
    EXPECT_EQ(a.meshData(), b.meshData()) << "two boxes, one mesh";
    // The fields are plain data and nothing is told of the change; the next call of meshData()
    // notices it and makes the new mesh.
    b.mesh = "sphere";
    b.meshParams = {{"radius", 2.0}};
    ASSERT_NE(b.meshData(), nullptr);
    EXPECT_NE(b.meshData(), a.meshData());
    // The highest vertex of a sphere about the origin lies at its radius, so 2 shows that
    // meshParams was used.
    const float top =
        std::max_element(b.meshData()->positions.begin(), b.meshData()->positions.end(), [](glm::vec3 p, glm::vec3 q) {
            return p.y < q.y;
        })->y;
    EXPECT_NEAR(top, 2.0f, 1e-4f);
    // Bad parameters give no mesh, not the last good one. The single error in the log is this one,
    // so the box and the sphere logged nothing.
    b.meshParams["segments"] = -3;
    EXPECT_EQ(b.meshData(), nullptr);
    EXPECT_EQ(log.errors().size(), 1u);
}

// The picture follows the lists' order (the first camera is the main one when none is tagged,
// effects blend in list order), so leaving keeps the others where they were, through the holes
// left and their closing up.
TEST_F(RenderWorldTest, ADrawListKeepsTheOrderOfComingToLifeAsComponentsLeave) {
    std::vector<engine::Camera*> cams;
    for (int i = 0; i < 6; ++i) cams.push_back(&root("cam" + std::to_string(i)).addComponent<engine::Camera>());
    const engine::DrawList<engine::Camera>& list = engine().renderWorld().cameras;
    // Copies what iterating gives, so holes left in the list must be skipped and not show up as
    // null.
    const auto order = [&] { return std::vector<engine::Camera*>(list.begin(), list.end()); };
    // Taking out 0, 2 and 3 leaves holes at the front and side by side in the middle; 1, 4 and 5
    // must keep their order.
    for (int i : {0, 2, 3}) cams[i]->setEnabled(false);
    EXPECT_EQ(order(), (std::vector<engine::Camera*>{cams[1], cams[4], cams[5]}));
    EXPECT_EQ(engine::Camera::main(engine::Engine::current().renderWorld()), cams[1]);
    cams[0]->setEnabled(true);
    EXPECT_EQ(order(), (std::vector<engine::Camera*>{cams[1], cams[4], cams[5], cams[0]})) << "back last";
    // Cameras 2 and 3 are already disabled, so this also disables twice, which must not remove
    // anything else.
    for (engine::Camera* c : cams) c->setEnabled(false);
    EXPECT_TRUE(list.empty());
    // An empty list gives null for its front, so a scene without cameras can be asked for its
    // first.
    EXPECT_EQ(list.front(), nullptr);
    cams[5]->setEnabled(true);
    EXPECT_EQ(order(), std::vector<engine::Camera*>{cams[5]});
}

}  // namespace
