/*
 * Builds node trees from JSON templates and checks what comes out, or which error line comes out
 * in its place. A probe component with a field of each tested kind is registered under its own
 * name, so templates can fill it, bind its references or name it wrongly. Broken structure refuses
 * the whole template, while a bad field value costs that field alone. Most tests add a small
 * template under a path, start capturing the log, instantiate, and compare the exact lines. The
 * last ones cover limits on nesting, checking a scene without loading it, and which file an error
 * names.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/assets/private/TemplateBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "support/EngineFixture.h"

namespace {

using engine::Node;
using engine::WeakRef;

// Holds the kinds of value a template can give: numbers, text, a flag, vectors, a list, free JSON
// and references. The error texts and the checks for bad values repeat the defaults below, so they
// have to change together.
class TemplateProbe : public engine::Component {
public:
    float speed = 0;
    int count = 0;
    std::string label;
    bool flag = false;
    glm::vec3 offset{0};
    int segments = 8;
    float radius = 0.5f;
    glm::vec3 size{1.0f};
    std::vector<std::string> names{"a"};
    // Takes JSON of any shape, which makes it the field through which a very deep document can be
    // pushed.
    nlohmann::json data;
    // Three kinds of reference: to a node, to a component on another node, and to the component
    // that holds it.
    WeakRef<Node> target;
    WeakRef<TemplateProbe> peer;
    WeakRef<TemplateProbe> self;
    bool createdWithFields = false;

    // Ties each JSON name to its member. A name missing here is an unknown field, which refuses
    // the template. The ranges include their upper end, and Range{3, 256} its lower one too;
    // Range::positive leaves zero out.
    void reflect(engine::Fields& f) override {
        f.field("speed", speed);
        f.field("count", count);
        f.field("label", label);
        f.field("flag", flag);
        f.field("offset", offset);
        f.field("segments", segments, engine::Range{3, 256});
        f.field("radius", radius, engine::Range::positive(100));
        f.field("size", size, engine::Range::positive(100));
        f.field("names", names);
        f.field("data", data);
        f.field("target", target);
        f.field("peer", peer);
        f.field("self", self);
    }
    // Fields and bound references are in place before the first hook.
    void onCreate() override { createdWithFields = speed != 0.0f || !peer; }
};

}  // namespace

// Registers the probe, so "type":"TemplateProbe" in a template finds it. The unnamed namespace is
// closed around this line to keep it at global scope.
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
    // The reference must give the same node as a lookup by path from the template's root.
    EXPECT_EQ(c->target.get(), probe->find("arm/hand"));
    EXPECT_EQ(c->peer.get(), probe->findChild("arm")->getComponent<TemplateProbe>());
    EXPECT_EQ(c->self.get(), c);
    EXPECT_TRUE(c->createdWithFields);

    // The arm is inactive, yet the references to it and to the hand below it were bound: binding
    // does not depend on a node being active.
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
    // The second instance is the one to look at: references bound once for the template would
    // leave it pointing into the first.
    EXPECT_EQ(b->getComponent<TemplateProbe>()->self.get(), b->getComponent<TemplateProbe>());
}

TEST_F(TemplateTest, WithoutParentBecomesRootOfTheActiveScene) {
    Node* leaf = assets().instantiate("core/leaf", nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->parent(), nullptr);
    // The new node must be the last of the roots, behind those that were there before.
    EXPECT_EQ(scene().rootNodes().back(), leaf);
}

// A template that cannot be built, and the one line it must give.
struct BrokenCase {
    const char* path;
    const char* json;  // null: the file under tests/data
    const char* error;
};

class BrokenTemplateTest : public TemplateTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTemplateTest, GivesOneErrorLineAndNothing) {
    const BrokenCase& c = GetParam();
    // With no JSON given nothing is added, so the path is looked up among the files. That is how
    // the missing, the malformed and the invalid path are reached.
    if (c.json) assets().addInline(c.path, c.json);
    engine::LogCapture log;
    // An existing parent shows whether a build that failed half way left children behind.
    Node& parent = root("parent");
    EXPECT_EQ(assets().instantiate(c.path, &parent), nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{c.error});
    EXPECT_EQ(parent.childCount(), 0u) << "nothing half-built is left behind";
}

// The line starts with the file at fault. A reference to a template that does not exist is the
// fault of the file that names it, so 't/missingInner' comes first there. A template that contains
// itself has no end of its own; the limit on nesting is what stops it.
INSTANTIATE_TEST_SUITE_P(
    Errors, BrokenTemplateTest,
    ::testing::Values(
        BrokenCase{"core/missing", nullptr, "core/missing: resource not found"},
        BrokenCase{"t/missingInner", R"({"children":[{"template":"t/nowhere"}]})",
                   "t/missingInner: cannot instance template 't/nowhere': resource not found"},
        BrokenCase{"core/malformed", nullptr, "core/malformed: malformed JSON"},
        BrokenCase{"../secret", nullptr, "../secret: not a valid resource path"},
        BrokenCase{"t/unknownComponent", R"({"name":"a","components":[{"type":"NoSuchThing"}]})",
                   "t/unknownComponent: unknown component 'NoSuchThing' on node 'a'"},
        BrokenCase{"t/unknownField", R"({"name":"a","components":[{"type":"TemplateProbe","sped":1}]})",
                   "t/unknownField: component TemplateProbe has no field 'sped'"},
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
        // A test name may hold only letters, digits and underscores, so other characters are
        // replaced: "t/badProperty" becomes "t_badProperty". Two paths that differ only in such
        // characters would collide.
        std::string name = param.param.path;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A value a field cannot take costs that field only: it keeps its default, the rest of the
// template is built, and one line names the file and the field.
struct BadValueCase {
    const char* name;
    // Pasted behind the label in the same object, so it must be valid JSON members without a
    // leading comma.
    const char* fields;  // the probe's fields, as JSON members
    const char* error;
};

class BadFieldValueTest : public TemplateTest, public ::testing::WithParamInterface<BadValueCase> {};

// Checks every ranged or plain field after each bad value, so both the refused field and its
// neighbours are seen at their defaults. The good label comes through, which shows that reading
// did not stop at the error.
TEST_P(BadFieldValueTest, KeepsTheDefaultWithOneLine) {
    const BadValueCase& c = GetParam();
    assets().addInline("t/v",
                       std::string(R"({"components":[{"type":"TemplateProbe","label":"read",)") + c.fields + "}]}");
    engine::LogCapture log;
    Node* n = assets().instantiate("t/v", &root());
    ASSERT_NE(n, nullptr) << "a bad value does not stop the build";
    auto* p = n->getComponent<TemplateProbe>();
    EXPECT_EQ(log.errors(), std::vector<std::string>{std::string("t/v: component TemplateProbe field ") + c.error});
    EXPECT_EQ(p->label, "read") << "the other fields are read";
    EXPECT_EQ(p->count, 0);
    EXPECT_EQ(p->speed, 0.0f);
    EXPECT_EQ(p->segments, 8);
    EXPECT_EQ(p->radius, 0.5f);
    EXPECT_EQ(p->size, glm::vec3(1.0f));
    EXPECT_FALSE(p->flag);
    EXPECT_EQ(p->offset, glm::vec3(0.0f));
    EXPECT_EQ(p->names, std::vector<std::string>{"a"});
}

// 4294967299 is 2^32 + 3 and would wrap to 3, a valid count and also the lowest valid number of
// segments, so only a check before narrowing can refuse it. 18446744073709551615 is 2^64 - 1,
// which would read as -1 in 64 signed bits. Values of the wrong type, fractions given for an
// integer and bad lists are described without quoting them. One bad coordinate costs the whole
// vector, and one number the whole list of texts.
INSTANTIATE_TEST_SUITE_P(
    Values, BadFieldValueTest,
    ::testing::Values(
        BadValueCase{"TextForANumber", R"("speed":"fast")",
                     "'speed' must be a number a float can hold; using the default 0"},
        BadValueCase{"BeyondAFloat", R"("speed":1e39)",
                     "'speed' must be a number a float can hold, not 1e+39; using the default 0"},
        BadValueCase{"IntegerBeyond32Bits", R"("count":99999999999)",
                     "'count' must be an integer of 32 bits, not 99999999999; using the default 0"},
        BadValueCase{"IntegerThatWouldWrapToThree", R"("count":4294967299)",
                     "'count' must be an integer of 32 bits, not 4294967299; using the default 0"},
        BadValueCase{"IntegerBeyond64SignedBits", R"("count":18446744073709551615)",
                     "'count' must be an integer of 32 bits, not 18446744073709551615; using the default 0"},
        BadValueCase{"FractionForAnInteger", R"("count":1.5)",
                     "'count' must be an integer of 32 bits; using the default 0"},
        BadValueCase{"IntegerBelowItsRange", R"("segments":-1)",
                     "'segments' must be an integer from 3 to 256, not -1; using the default 8"},
        BadValueCase{"IntegerAboveItsRange", R"("segments":4294967299)",
                     "'segments' must be an integer from 3 to 256, not 4294967299; using the default 8"},
        BadValueCase{"ZeroForAPositiveNumber", R"("radius":0)",
                     "'radius' must be a number above 0 and at most 100, not 0; using the default 0.5"},
        BadValueCase{"NegativeRadius", R"("radius":-2.5)",
                     "'radius' must be a number above 0 and at most 100, not -2.5; using the default 0.5"},
        BadValueCase{"VectorWithACoordinateOutOfRange", R"("size":[1,-1,1])",
                     "'size' must be a list of 3 numbers, each above 0 and at most 100; using the default [1, 1, 1]"},
        BadValueCase{"VectorBeyondAFloat", R"("offset":[0,1e39,0])",
                     "'offset' must be a list of 3 numbers; using the default [0, 0, 0]"},
        BadValueCase{"ShortVector", R"("offset":[0,1])",
                     "'offset' must be a list of 3 numbers; using the default [0, 0, 0]"},
        BadValueCase{"NumberForAFlag", R"("flag":1)", "'flag' must be true or false; using the default false"},
        BadValueCase{"ListWithANumber", R"("names":["b",2])",
                     "'names' must be a list of texts; using the default [\"a\"]"}),
    [](const ::testing::TestParamInfo<BadValueCase>& param) { return std::string(param.param.name); });

// The counterpart of the table above: values on or just inside a limit pass without a line. Zero
// is excluded for sizes, so 1e-6 stands near that end, and -3.4e38 is just within a float.
TEST_F(TemplateTest, ValuesAtTheEndsOfTheirRangesAreTaken) {
    assets().addInline("t/ends", R"({"components":[{"type":"TemplateProbe","count":-2147483648,"segments":256,
        "radius":100,"size":[1e-6,100,100],"speed":-3.4e38}]})");
    engine::LogCapture log;
    Node* n = assets().instantiate("t/ends", &root());
    ASSERT_NE(n, nullptr);
    auto* p = n->getComponent<TemplateProbe>();
    EXPECT_TRUE(log.lines().empty());
    // Written as a difference because 2147483648 does not fit an int, so its negative cannot be
    // written directly as one.
    EXPECT_EQ(p->count, -2147483647 - 1);
    EXPECT_EQ(p->segments, 256);
    EXPECT_EQ(p->radius, 100.0f);
    EXPECT_EQ(p->size, glm::vec3(1e-6f, 100.0f, 100.0f));
    EXPECT_EQ(p->speed, -3.4e38f);
}

TEST_F(TemplateTest, ABadValueIsToldOnceHoweverOftenItsTemplateIsBuilt) {
    assets().addInline("t/spark", R"({"components":[{"type":"TemplateProbe","count":99999999999}]})");
    engine::LogCapture log;
    // The bad count must not stop any of the five builds, yet only one line may remain of them.
    for (int i = 0; i < 5; ++i) ASSERT_NE(assets().instantiate("t/spark", &root()), nullptr);
    EXPECT_EQ(log.errors().size(), 1u);
}

// Nesting is bounded where data is read and where node trees are built, with one line, far from
// where recursion would run out of stack (these depths used to crash the game).
std::string nestedChildren(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"children":[)";
    text += "{}";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

std::string nestedArrays(int levels) {
    // The round brackets matter: they choose the constructor that repeats a character, where
    // braces would make a text of two characters.
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

// A document that nests too deep. The flag chooses whether it is loaded as a scene or as a
// template.
struct DeepCase {
    const char* name;
    std::string json;
    bool scene;
    const char* error;
};

class DeepDataTest : public TemplateTest, public ::testing::WithParamInterface<DeepCase> {};

TEST_P(DeepDataTest, IsRefusedWithOneLine) {
    const DeepCase& c = GetParam();
    assets().addInline("t/deep", c.json);
    engine::LogCapture log;
    // A scene reports failure by returning false and must be left without roots; a template
    // reports it by returning null.
    if (c.scene) {
        engine::Scene& s = engine().scenes().createScene("deep");
        EXPECT_FALSE(assets().instantiateScene("t/deep", s));
        EXPECT_TRUE(s.rootNodes().empty());
    } else {
        EXPECT_EQ(assets().instantiate("t/deep", &root()), nullptr);
    }
    EXPECT_EQ(log.errors(), std::vector<std::string>{c.error});
}

// Two limits are told apart: 100 levels of JSON and 40 of nodes. With kMaxNodeDepth parents there
// are 41 nodes but only 2 × 40 + 1 = 81 levels of JSON, or 83 inside a scene's object and list of
// roots, so the node limit is the one that speaks. 5000 parents make 10001 levels and meet the
// JSON limit first. The arrays hold no nodes at all, so only the JSON limit can refuse them,
// whichever component they are in.
INSTANTIATE_TEST_SUITE_P(
    Depth, DeepDataTest,
    ::testing::Values(
        DeepCase{"ChildrenThousandsDeep", nestedChildren(5000), false, "t/deep: nests deeper than 100 levels"},
        DeepCase{"SceneChildrenThousandsDeep", R"({"roots":[)" + nestedChildren(5000) + "]}", true,
                 "t/deep: nests deeper than 100 levels"},
        DeepCase{"ChildrenBeyondTheNodeLimit", nestedChildren(engine::TemplateBuilder::kMaxNodeDepth), false,
                 "t/deep: nodes nest deeper than 40 levels"},
        DeepCase{"SceneChildrenBeyondTheNodeLimit",
                 R"({"roots":[)" + nestedChildren(engine::TemplateBuilder::kMaxNodeDepth) + "]}", true,
                 "t/deep: nodes nest deeper than 40 levels"},
        DeepCase{"FreeFormFieldOfDeepArrays",
                 R"({"components":[{"type":"TemplateProbe","data":)" + nestedArrays(200000) + "}]}", false,
                 "t/deep: nests deeper than 100 levels"},
        DeepCase{
            "KeyFramesOfDeepArrays",
            R"({"components":[{"type":"Animator","states":[{"name":"a","tracks":[{"property":"scale","keys":[{"time":0,"value":)" +
                nestedArrays(200000) + "}]}]}]}]}",
            false, "t/deep: nests deeper than 100 levels"},
        DeepCase{"MeshParametersOfDeepArrays",
                 R"({"components":[{"type":"MeshRenderer","mesh":"island","meshParams":{"outline":)" +
                     nestedArrays(200000) + "}}]}",
                 false, "t/deep: nests deeper than 100 levels"}),
    [](const ::testing::TestParamInfo<DeepCase>& param) { return std::string(param.param.name); });

TEST_F(TemplateTest, NodesAsDeepAsTheLimitAreBuilt) {
    // One parent fewer than the limit, as the innermost empty node counts too. The node it is hung
    // under does not count.
    assets().addInline("t/deepest", nestedChildren(engine::TemplateBuilder::kMaxNodeDepth - 1));
    engine::LogCapture log;
    Node* n = assets().instantiate("t/deepest", &root());
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(log.lines().empty());
    int depth = 1;
    // Follows the single child of each node down to the leaf, starting from 1 for the template's
    // own root.
    for (; n->childCount() > 0; n = n->children().front()) ++depth;
    EXPECT_EQ(depth, engine::TemplateBuilder::kMaxNodeDepth);
}

TEST_F(TemplateTest, NodeDepthCountsThroughInstancesOfOtherTemplates) {
    // Five files of ten levels each: every file alone is shallow.
    for (int i = 0; i < 5; ++i) {
        // Each file ends in an instance of the next one, and the fifth ends in an empty node.
        std::string inner = i == 4 ? "{}" : R"({"template":"t/chain)" + std::to_string(i + 1) + R"("})";
        std::string text = inner;
        // Nine parents around the inner node make the ten levels. The first four files together
        // stay within 40, so the limit is passed inside the fifth, and t/chain4 is the file the
        // error names.
        for (int level = 0; level < 9; ++level) text = R"({"children":[)" + text + "]}";
        assets().addInline("t/chain" + std::to_string(i), text);
    }
    engine::LogCapture log;
    EXPECT_EQ(assets().instantiate("t/chain0", &root()), nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"t/chain4: nodes nest deeper than 40 levels"});
}

// A check goes as far as finding an unknown component, yet gives only true or false and leaves the
// active scene alone. The sound scene must pass without a line, and the two others give one each,
// in the order they were checked.
TEST_F(TemplateTest, ASceneIsCheckedWithoutBeingLoaded) {
    assets().addInline("scenes/whole", R"({"roots":[{"name":"a","components":[{"type":"TemplateProbe"}]}]})");
    assets().addInline("scenes/broken", R"({"roots":[{"name":"a","components":[{"type":"Nope"}]}]})");
    engine::LogCapture log;
    EXPECT_TRUE(assets().checkScene("scenes/whole"));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(assets().checkScene("scenes/broken"));
    EXPECT_FALSE(assets().checkScene("scenes/missing"));
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"scenes/broken: unknown component 'Nope' on node 'a'",
                                                      "scenes/missing: resource not found"}));
    EXPECT_EQ(scene().findRoot("a"), nullptr) << "nothing of a checked scene is kept";
}

TEST_F(TemplateTest, NestedTemplateErrorNamesTheInnerFile) {
    // The outer template is added before the one it names: the reference is looked up when the
    // template is built and not when it is added.
    assets().addInline("t/outer", R"({"children":[{"template":"t/inner"}]})");
    assets().addInline("t/inner", R"({"components":[{"type":"Nope"}]})");
    engine::LogCapture log;
    EXPECT_EQ(assets().instantiate("t/outer", &root()), nullptr);
    ASSERT_EQ(log.errors().size(), 1u);
    // The unnamed node is reported under the default name 'Node'. The outer file does not appear,
    // unlike when the inner template is not found at all.
    EXPECT_EQ(log.errors()[0], "t/inner: unknown component 'Nope' on node 'Node'");
}

}  // namespace
