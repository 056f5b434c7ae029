#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

namespace {

using engine::Node;
using engine::Ref;

class TemplateProbe : public engine::Component {
public:
    float speed = 0;
    int count = 0;
    std::string label;
    bool flag = false;
    glm::vec3 offset{0};
    Ref<Node> target;
    Ref<TemplateProbe> peer;
    Ref<TemplateProbe> self;
    bool createdWithFields = false;

    void reflect(engine::Fields& f) override {
        f.field("speed", speed);
        f.field("count", count);
        f.field("label", label);
        f.field("flag", flag);
        f.field("offset", offset);
        f.field("target", target);
        f.field("peer", peer);
        f.field("self", self);
    }
    // Fields and bound references are in place before the first hook.
    void onCreate() override { createdWithFields = speed != 0.0f || !peer; }
};

}  // namespace

BUMPER_COMPONENT(TemplateProbe)

namespace {

class TemplateTest : public EngineFixture {
protected:
    engine::Assets& assets() { return engine().assets(); }
};

TEST_F(TemplateTest, InstantiatesTreeWithFieldsAndBoundReferences) {
    Node& parent = root("parent");
    Node* probe = assets().instantiate("core/probe", &parent);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->parent(), &parent);
    EXPECT_EQ(probe->tag(), "playertag");
    EXPECT_EQ(probe->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(probe->localScale(), glm::vec3(2));

    auto* c = probe->getComponent<TemplateProbe>();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->speed, 2.5f);
    EXPECT_EQ(c->count, 3);
    EXPECT_EQ(c->label, "粉色");
    EXPECT_TRUE(c->flag);
    EXPECT_EQ(c->offset, glm::vec3(0, 1, 0));
    EXPECT_EQ(c->target.get(), probe->find("arm/hand"));
    EXPECT_EQ(c->peer.get(), probe->findChild("arm")->getComponent<TemplateProbe>());
    EXPECT_EQ(c->self.get(), c);
    EXPECT_TRUE(c->createdWithFields);

    EXPECT_FALSE(probe->findChild("arm")->activeSelf());
    Node* leaf = probe->findChild("leafCopy");
    ASSERT_NE(leaf, nullptr) << "a nested template instance, renamed";
    EXPECT_EQ(leaf->tag(), "rock");
    EXPECT_EQ(leaf->localPosition(), glm::vec3(0, 5, 0));
    EXPECT_EQ(leaf->getComponent<TemplateProbe>()->self.get(), leaf->getComponent<TemplateProbe>())
        << "references inside a nested template resolve against its own root";
}

TEST_F(TemplateTest, EachInstanceIsIndependent) {
    Node* a = assets().instantiate("core/leaf", &root());
    Node* b = assets().instantiate("core/leaf", &root());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->getComponent<TemplateProbe>()->self.get(), b->getComponent<TemplateProbe>());
}

TEST_F(TemplateTest, WithoutParentBecomesRootOfTheActiveScene) {
    Node* leaf = assets().instantiate("core/leaf", nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->parent(), nullptr);
    EXPECT_EQ(scene().rootNodes().back(), leaf);
}

struct BrokenCase {
    const char* path;
    const char* json;  // null: the file under tests/data
    const char* error;
};

class BrokenTemplateTest : public TemplateTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTemplateTest, GivesOneErrorLineAndNothing) {
    const BrokenCase& c = GetParam();
    if (c.json) assets().addInline(c.path, c.json);
    engine::LogCapture log;
    Node& parent = root("parent");
    EXPECT_EQ(assets().instantiate(c.path, &parent), nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{c.error});
    EXPECT_EQ(parent.childCount(), 0u) << "nothing half-built is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BrokenTemplateTest,
    ::testing::Values(
        BrokenCase{"core/missing", nullptr, "core/missing: resource not found"},
        BrokenCase{"core/malformed", nullptr, "core/malformed: malformed JSON"},
        BrokenCase{"../secret", nullptr, "../secret: not a valid resource path"},
        BrokenCase{"t/unknownComponent", R"({"name":"a","components":[{"type":"NoSuchThing"}]})",
                   "t/unknownComponent: unknown component 'NoSuchThing' on node 'a'"},
        BrokenCase{"t/unknownField", R"({"name":"a","components":[{"type":"TemplateProbe","sped":1}]})",
                   "t/unknownField: component TemplateProbe has no field 'sped'"},
        BrokenCase{"t/wrongType", R"({"components":[{"type":"TemplateProbe","speed":"fast"}]})",
                   "t/wrongType: component TemplateProbe field 'speed' must be a number"},
        BrokenCase{"t/brokenRef", R"({"components":[{"type":"TemplateProbe","target":{"node":"nope"}}]})",
                   "t/brokenRef: broken reference: TemplateProbe.target names no node 'nope'"},
        BrokenCase{"t/refWithoutComponent",
                   R"({"components":[{"type":"TemplateProbe","peer":{"node":"c"}}],"children":[{"name":"c"}]})",
                   "t/refWithoutComponent: broken reference: TemplateProbe.peer wants a component of the right "
                   "type on node 'c'"},
        BrokenCase{"t/unknownLayer", R"({"layer":"nowhere"})", "t/unknownLayer: unknown layer 'nowhere'"},
        BrokenCase{"t/badProperty", R"({"positon":[0,0,0]})", "t/badProperty: unknown node property 'positon'"},
        BrokenCase{"t/loop", R"({"children":[{"template":"t/loop"}]})",
                   "t/loop: templates nest too deep at 't/loop' (a template that contains itself?)"},
        BrokenCase{"t/notAnObject", R"([1,2,3])", "t/notAnObject: a node must be a JSON object"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) {
        std::string name = param.param.path;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(TemplateTest, NestedTemplateErrorNamesTheInnerFile) {
    assets().addInline("t/outer", R"({"children":[{"template":"t/inner"}]})");
    assets().addInline("t/inner", R"({"components":[{"type":"Nope"}]})");
    engine::LogCapture log;
    EXPECT_EQ(assets().instantiate("t/outer", &root()), nullptr);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0], "t/inner: unknown component 'Nope' on node 'Node'");
}

}  // namespace
