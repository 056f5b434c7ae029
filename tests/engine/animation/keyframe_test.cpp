// Clips as key frames: what a track does to the node it animates, and when events fire.
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "engine/animation/AnimationEvents.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/widgets/Image.h"
#include "support/CaseNames.h"
#include "support/EngineFixture.h"

using engine::Node;
using Strings = std::vector<std::string>;

namespace {

// A node with an animator playing the state "clip"; its child "part" has a half-transparent
// white image, and "part/tip" a white mesh.
std::string thing(const std::string& clip) {
    // The clip's JSON is pasted into the list of states, so it must call itself "clip" to match
    // the default state. The image's alpha of 0.5 differs from full opacity, which lets a test
    // tell a kept alpha from a written one.
    return R"({"name": "thing", "components": [{"type": "Animator", "defaultState": "clip", "states": [)" + clip +
           R"(]}], "children": [{"name": "part", "components": [{"type": "Image", "color": [1, 1, 1, 0.5]}],
               "children": [{"name": "tip", "components": [{"type": "MeshRenderer"}]}]}]})";
}

class Keyframes : public EngineFixture {
protected:
    // Builds the node as a root of the active scene. The clip is the default state, so it plays
    // from the first frame without a call to play, and a test's frame count is also the clip's
    // time.
    Node& make(const std::string& clip) {
        engine().assets().addInline("t/thing", thing(clip));
        Node* n = engine().assets().instantiate("t/thing", nullptr);
        EXPECT_NE(n, nullptr);
        return *n;
    }
};

// One row of the pose table. The reader turns whichever property the track drives into four
// numbers, so a single comparison serves vectors, colours and flags alike.
struct PoseCase {
    const char* name;
    const char* track;
    bool loop;
    int frames;  // of 0.02 s
    glm::vec4 (*read)(Node& thing);
    glm::vec4 expected;
};

// The fourth number is padded with 0, so the expected values of position, rotation and scale end
// in 0.
glm::vec4 position(Node& n) { return glm::vec4(n.find("part")->localPosition(), 0); }
glm::vec4 rotation(Node& n) { return glm::vec4(n.find("part")->localEulerAngles(), 0); }
glm::vec4 scale(Node& n) { return glm::vec4(n.find("part")->localScale(), 0); }
glm::vec4 imageColor(Node& n) { return n.find("part")->getComponent<engine::Image>()->color; }
glm::vec4 meshColor(Node& n) {
    return n.find("part/tip")->getComponent<engine::MeshRenderer>()->materials.front().color;
}
// The flag fills all four numbers, hence the expected vectors of ones or zeros.
glm::vec4 tipActive(Node& n) { return glm::vec4(n.find("part/tip")->activeSelf() ? 1.0f : 0.0f); }

// Time is frames × 0.02 s. 25 frames are 0.5 s, half way to (2, 4, -2), so (1, 2, -1). 12 frames
// are 0.24 s of 0.5 s, 48% of 90 degrees, so 43.2. 60 frames of a looping 1 s clip are 0.2 s into
// the second lap, so 2 of 10. 40 frames leave an alpha of 1 - 0.8 = 0.2. The "after the last key"
// row lists its keys latest first, so it also needs them put in order of time. The two "active"
// rows stand at 0.48 s and 0.52 s, around the key at 0.5 s.
const PoseCase kPoses[] = {
    {"position between two keys",
     R"({"path": "part", "property": "position", "keys": [
        {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [2, 4, -2]}]})",
     false,
     25,
     position,
     {1, 2, -1, 0}},
    {"before the first key the first value",
     R"({"path": "part", "property": "scale", "keys": [
        {"time": 0.4, "value": [2, 2, 2]}, {"time": 0.8, "value": [4, 4, 4]}]})",
     false,
     10,
     scale,
     {2, 2, 2, 0}},
    {"after the last key the last value",
     R"({"path": "part", "property": "scale", "keys": [
        {"time": 0.8, "value": [4, 4, 4]}, {"time": 0.4, "value": [2, 2, 2]}]})",
     false,
     60,
     scale,
     {4, 4, 4, 0}},
    {"rotation as angles",
     R"({"path": "part", "property": "rotation", "keys": [
        {"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 90, 0]}]})",
     false,
     12,
     rotation,
     {0, 43.2f, 0, 0}},
    {"a loop starts its pose over",
     R"({"path": "part", "property": "position", "keys": [
        {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [10, 0, 0]}]})",
     true,
     60,
     position,
     {2, 0, 0, 0}},
    {"three colour numbers keep the widget's alpha",
     R"({"path": "part", "property": "color", "keys": [
        {"time": 0, "value": [1, 0, 0]}, {"time": 1, "value": [0, 0, 1]}]})",
     false,
     25,
     imageColor,
     {0.5f, 0, 0.5f, 0.5f}},
    {"alpha alone",
     R"({"path": "part", "property": "alpha", "keys": [
        {"time": 0, "value": 1}, {"time": 1, "value": 0}]})",
     false,
     40,
     imageColor,
     {1, 1, 1, 0.2f}},
    {"a mesh's colour where there is no widget",
     R"({"path": "part/tip", "property": "color", "keys": [
        {"time": 0, "value": [1, 1, 1, 1]}, {"time": 1, "value": [0, 0, 0, 0]}]})",
     false,
     25,
     meshColor,
     {0.5f, 0.5f, 0.5f, 0.5f}},
    {"active keeps a key's value until the next", R"({"path": "part/tip", "property": "active", "keys": [
        {"time": 0, "value": true}, {"time": 0.5, "value": false}]})",
     false, 24, tipActive, glm::vec4(1)},
    {"active switches at its key", R"({"path": "part/tip", "property": "active", "keys": [
        {"time": 0, "value": true}, {"time": 0.5, "value": false}]})",
     false, 26, tipActive, glm::vec4(0)},
};

class Poses : public Keyframes, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(Poses, TrackSetsItsPropertyAtTheClipsTime) {
    const PoseCase& c = GetParam();
    engine().setDrawing(true);  // colours are only set for a picture
    engine::LogCapture log;
    // Each clip lasts 1 s whatever its last key, so a row can look at times before, between and
    // after its keys.
    Node& n = make(std::string(R"({"name": "clip", "length": 1, "loop": )") + (c.loop ? "true" : "false") +
                   R"(, "tracks": [)" + c.track + "]}");
    frames(c.frames);
    const glm::vec4 got = c.read(n);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(got, c.expected, 1e-3f)))
        << c.name << ": got " << got.x << ", " << got.y << ", " << got.z << ", " << got.w;
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(log.errors().empty()) << c.name << ": " << log.errors().front();
}

INSTANTIATE_TEST_SUITE_P(Table, Poses, ::testing::ValuesIn(kPoses), NameOfCase());

TEST_F(Keyframes, HeadlessColoursStayAsTheyAreWhileThePosePlays) {
    engine::LogCapture log;
    Node& n = make(R"({"name": "clip", "length": 1, "tracks": [
        {"path": "part", "property": "color", "keys": [{"time": 0, "value": [1, 0, 0, 1]}]},
        {"path": "part", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]}]})");
    // Half of the clip's second: the position has reached 0.5 while the image still has the
    // template's white at alpha 0.5.
    frames(25);
    EXPECT_EQ(imageColor(n), glm::vec4(1, 1, 1, 0.5f));
    EXPECT_NEAR(n.find("part")->localPosition().x, 0.5f, 1e-3f);
    // Drawing can be switched on in the middle of a clip. The colour track has a single key, so
    // the very next frame must show exactly that value, alpha included.
    engine().setDrawing(true);
    frames(1);
    EXPECT_EQ(imageColor(n), glm::vec4(1, 0, 0, 1)) << "the first drawn frame has the clip's colour";
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(Keyframes, AFrozenClipHoldsItsPoseAndPlayingAgainStartsIt) {
    Node& n = make(R"({"name": "clip", "length": 1, "tracks": [{"path": "part", "property": "position",
        "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]}]})");
    frames(25);
    auto& animator = *n.getComponent<engine::Animator>();
    animator.speed = 0.0f;
    // The pose is overwritten from outside while the clip stands still. It returns to 0.5 only if
    // a frozen animator goes on writing its pose every frame.
    n.find("part")->setLocalPosition({9, 9, 9});
    frames(5);
    EXPECT_NEAR(n.find("part")->localPosition().x, 0.5f, 1e-3f);
    // The speed is restored by hand before playing again. One frame later x is 0.02, one frame
    // from the start, where a clip that went on from its old time would give 0.52.
    animator.speed = 1.0f;
    animator.play("clip");
    frames(1);
    EXPECT_NEAR(n.find("part")->localPosition().x, 0.02f, 1e-4f);
}

// Writes down the frame in which the event "ping" arrives.
struct FrameCounter : engine::Component {
    int frame = 0;
    std::vector<int> heard;
    // Counts from 1: during the first frame the counter already stands at 1 for components updated
    // after this one.
    void onUpdate(float) override { ++frame; }
    void ping() { heard.push_back(frame); }
};

}  // namespace

// Makes the text "ping" in a clip's event reach the method of that name. It stands at global
// scope, so the unnamed namespace is closed before it and opened again after it.
BUMPER_ANIMATION_EVENT(FrameCounter, ping)

namespace {

// One event in one clip, with the frames it should be heard in. Repeated or missing events change
// the list, so the comparison covers both.
struct EventCase {
    const char* name;
    float length;
    bool loop;
    float time;
    std::vector<int> frames;  // in which the event arrives, of the first 30 (0.02 s each)
};

// Frame n ends at n × 0.02 s, and an event arrives in the frame that reaches or passes it. 0.05 s
// lies between 0.04 and 0.06, so frame 3; 0.21 s lies between 0.20 and 0.22, so frame 11. A lap of
// 0.1 s is 5 frames, which repeats frame 3 as 8, 13, 18, 23 and 28.
const EventCase kEvents[] = {
    {"between two frames: the frame that passes it", 0.2f, false, 0.05f, {3}},
    {"at the clip's start: the first frame", 0.2f, false, 0.0f, {1}},
    {"at the end of a clip that holds its end: once", 0.21f, false, 0.21f, {11}},
    {"in a loop: once a lap", 0.1f, true, 0.05f, {3, 8, 13, 18, 23, 28}},
};

class Events : public EngineFixture, public ::testing::WithParamInterface<EventCase> {};

TEST_P(Events, FireOnceAtTheirFrame) {
    const EventCase& c = GetParam();
    Node& n = root("thing");
    // The counter ticks before the animator, so the frame is counted when the event comes.
    auto& counter = n.addComponent<FrameCounter>();
    auto& animator = n.addComponent<engine::Animator>();
    animator.addState({"clip", c.length, c.loop, "", {{c.time, "ping"}}, {}, {}});
    animator.play("clip");
    // 30 frames are 0.6 s, about three lengths of the clips that do not loop, so an event that
    // fired again after the end would be heard.
    frames(30);
    EXPECT_EQ(counter.heard, c.frames) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, Events, ::testing::ValuesIn(kEvents), NameOfCase());

TEST_F(Keyframes, BrokenTracksAreReportedAndTheRestPlays) {
    // The capture starts before the node is made, so errors told while the template is built are
    // caught too.
    engine::LogCapture log;
    // Six tracks with one fault each, then a sound one. In the fourth the first key has three
    // numbers, which binds the later key to three. The sixth names no path and so means the
    // animator's own node, which has neither a widget nor a mesh.
    Node& n = make(R"({"name": "clip", "length": 1, "tracks": [
        {"path": "part", "property": "size", "keys": [{"time": 0, "value": 1}]},
        {"path": "part", "property": "scale"},
        {"path": "part", "property": "position", "keys": [{"time": 0, "value": [1, 2]}]},
        {"path": "part", "property": "color", "keys": [{"time": 0, "value": [1, 2, 3]}, {"time": 1, "value": [1, 2, 3, 4]}]},
        {"path": "nowhere", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}]},
        {"property": "alpha", "keys": [{"time": 0, "value": 0}]},
        {"path": "part", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]}]})");
    frames(10);
    // The whole list is compared after ten frames, so each fault must be told once and not again
    // per frame. Tracks are numbered from 1.
    EXPECT_EQ(
        log.errors(),
        (Strings{
            "Animator on node 'thing': track 1 of state 'clip' animates no known property 'size' (position, rotation, "
            "scale, color, alpha, active)",
            "Animator on node 'thing': track 2 of state 'clip' has no \"keys\"",
            "Animator on node 'thing': track 3 of state 'clip' has a key that is not {\"time\": seconds, \"value\": 3 "
            "numbers} like its first",
            "Animator on node 'thing': track 4 of state 'clip' has a key that is not {\"time\": seconds, \"value\": 3 "
            "or "
            "4 numbers} like its first",
            "Animator on node 'thing': state 'clip' animates no node 'nowhere'",
            "Animator on node 'thing': state 'clip' animates the colour of node 'thing', which has no widget or "
            "mesh"}));
    // 10 frames are 0.2 s of the sound track. The broken position track on the same node must
    // therefore leave the value alone.
    EXPECT_NEAR(n.find("part")->localPosition().x, 0.2f, 1e-4f);
}

}  // namespace
