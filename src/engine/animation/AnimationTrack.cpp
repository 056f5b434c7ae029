/*
 * Reads, samples, applies and writes back the key frames of one animated property. fromJson checks
 * the keys and sorts them by time, which the binary search in sample relies on. apply writes a
 * sampled pose or active flag straight to the node, while colours go through applyColor and a
 * target cached by colorOf. Values of every property travel in a vec4, and `width` tells how many
 * of its numbers count.
 */
#include "engine/animation/AnimationTrack.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace engine {

namespace {

// Ties a property to its name in the JSON and to the count of numbers its keys hold unless they
// say otherwise.
struct PropertyName {
    AnimatedProperty property;
    std::string_view name;
    int width;
};

// Searched both ways: fromJson goes from name to property, nameOf from property to name. A
// property left out here could not be read from a template. The width 4 of a colour is a starting
// value, which a first key of three numbers lowers to 3.
constexpr std::array<PropertyName, 6> kProperties{{{AnimatedProperty::Position, "position", 3},
                                                   {AnimatedProperty::Rotation, "rotation", 3},
                                                   {AnimatedProperty::Scale, "scale", 3},
                                                   {AnimatedProperty::Color, "color", 4},
                                                   {AnimatedProperty::Alpha, "alpha", 1},
                                                   {AnimatedProperty::Active, "active", 1}}};

std::string_view nameOf(AnimatedProperty p) {
    for (const PropertyName& n : kProperties)
        if (n.property == p) return n.name;
    return {};
}

// A key's value: a number, true/false, or a list of `width` numbers.
bool readValue(const nlohmann::json& v, AnimatedProperty property, int& width, glm::vec4& out) {
    // The flag is stored as 1 or 0 so that it fits the same vec4 as the other values; apply and
    // toJson turn it back by comparing with 0.5.
    if (property == AnimatedProperty::Active) {
        if (!v.is_boolean()) return false;
        out = glm::vec4(v.get<bool>() ? 1.0f : 0.0f);
        return true;
    }
    // A bare number suits a property of one value. A list of one number, such as [0.5] for an
    // alpha, is accepted further down as well.
    if (v.is_number() && width == 1) {
        out = glm::vec4(v.get<float>());
        return true;
    }
    if (!v.is_array()) return false;
    // A colour of three numbers leaves the alpha alone; the track takes the first key's count.
    const int n = static_cast<int>(v.size());
    // A colour may have either count here whatever `width` says; fromJson then refuses a key whose
    // count differs from the first one's.
    const bool fits = property == AnimatedProperty::Color ? (n == 3 || n == 4) : n == width;
    if (!fits || !std::all_of(v.begin(), v.end(), [](const nlohmann::json& x) { return x.is_number(); })) return false;
    // With three numbers the fourth component keeps what the caller had in it, and applyColor does
    // not use it at width 3.
    for (int i = 0; i < n; ++i) out[i] = v[static_cast<std::size_t>(i)].get<float>();
    width = n;
    return true;
}

// What a key's value should look like, for the error line.
std::string_view valueShape(AnimatedProperty p) {
    switch (p) {
        case AnimatedProperty::Active: return "true or false";
        case AnimatedProperty::Alpha: return "a number";
        case AnimatedProperty::Color: return "3 or 4 numbers";
        default: return "3 numbers";
    }
}

}  // namespace

// Between two keys the value is mixed by the share of time passed: with 10 at 1 s and 20 at 3 s,
// time 1.5 gives a share of 0.25 and so 12.5.
glm::vec4 AnimationTrack::sample(float time) const {
    if (keys.empty()) return glm::vec4(0.0f);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The first key later than `time`. The returns above rule out both ends of the list, so `next`
    // can be read and has a key before it. Where several keys share a time, the last of them
    // becomes `a`.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    // The active flag takes the earlier key's value unmixed, which makes it a step.
    if (property == AnimatedProperty::Active || b.time <= a.time) return a.value;
    return glm::mix(a.value, b.value, (time - a.time) / (b.time - a.time));
}

bool AnimationTrack::apply(Node& target, float time) const {
    if (property == AnimatedProperty::Color || property == AnimatedProperty::Alpha) return applyColor(target, time);
    const glm::vec4 v = sample(time);
    const glm::vec3 v3(v);
    // A pose held still changes nothing, so caches of world poses (the physics world's) stay valid.
    switch (property) {
        case AnimatedProperty::Position:
            if (target.localPosition() != v3) target.setLocalPosition(v3);
            return true;
        case AnimatedProperty::Rotation:
            if (target.localEulerAngles() != v3) target.setLocalEulerAngles(v3);
            return true;
        case AnimatedProperty::Scale:
            if (target.localScale() != v3) target.setLocalScale(v3);
            return true;
        // Set on every call without comparing first, unlike the three poses above.
        case AnimatedProperty::Active: target.setActive(v.x > 0.5f); return true;
        case AnimatedProperty::Color:
        case AnimatedProperty::Alpha: break;
    }
    return false;
}

// Colours only show in the picture: headless, the track still finds what it would colour (so a
// track that colours nothing is told either way) and leaves it alone.
bool AnimationTrack::applyColor(Node& target, float time) const {
    glm::vec4* color = colorOf(target);
    if (!color) return false;
    // A node that is in no scene is coloured as if the engine were drawing.
    if (target.scene() && !target.scene()->runtime().isDrawing()) return true;
    const glm::vec4 v = sample(time);
    // readValue fills all four components from a single number, so x holds the alpha.
    if (property == AnimatedProperty::Alpha) color->a = v.x;
    else if (width == 3) *color = glm::vec4(glm::vec3(v), color->a);
    else *color = v;
    return true;
}

// The colour a colour or alpha track drives: the widget's, else the mesh's first material's.
glm::vec4* AnimationTrack::colorOf(Node& node) const {
    using Kind = ColorTarget::Kind;
    ColorTarget& t = colorTarget_;
    // The kept shared pointer holds the old lifeline in memory, so a new node's lifeline cannot
    // turn up at the same address and pass for it. A changed component count forces a new search,
    // since a widget may have been added.
    if (t.node != node.lifeline() || t.components != node.components().size()) {
        // Starts as None and stays so when nothing below matches, so a node with nothing to colour
        // is not searched each frame either.
        t = {node.lifeline(), node.components().size(), nullptr, Kind::None};
        if (auto* image = node.getComponent<Image>()) t = {t.node, t.components, image, Kind::Image};
        else if (auto* text = node.getComponent<Text>()) t = {t.node, t.components, text, Kind::Text};
        else if (auto* mesh = node.getComponent<MeshRenderer>()) t = {t.node, t.components, mesh, Kind::Mesh};
    }
    switch (t.kind) {
        case Kind::Image: return &static_cast<Image*>(t.owner)->color;
        case Kind::Text: return &static_cast<Text*>(t.owner)->color;
        case Kind::Mesh: {
            auto& materials = static_cast<MeshRenderer*>(t.owner)->materials;
            // The address is taken again on each call and only the renderer is cached, because a
            // materials list that grows may move its elements.
            return materials.empty() ? nullptr : &materials.front().color;
        }
        case Kind::None: break;
    }
    return nullptr;
}

// Stops at the first fault and words `problem` to follow a subject, as in "track 2 of state 'x'
// has no "keys""; the caller supplies that beginning.
std::optional<AnimationTrack> AnimationTrack::fromJson(const nlohmann::json& j, std::string& problem) {
    if (!j.is_object()) {
        problem = "is not an object";
        return std::nullopt;
    }
    AnimationTrack track;
    if (j.contains("path")) {
        if (!j["path"].is_string()) {
            problem = "has a \"path\" that is not a text";
            return std::nullopt;
        }
        track.path = j["path"].get<std::string>();
    }
    // A missing property and one that is not a text both become an empty name, which the table
    // lookup then refuses.
    const std::string property =
        j.value("property", nlohmann::json()).is_string() ? j["property"].get<std::string>() : "";
    const auto known =
        std::find_if(kProperties.begin(), kProperties.end(), [&](const PropertyName& n) { return n.name == property; });
    if (known == kProperties.end()) {
        problem = "animates no known property '" + property + "' (position, rotation, scale, color, alpha, active)";
        return std::nullopt;
    }
    track.property = known->property;
    track.width = known->width;
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) {
        problem = "has no \"keys\"";
        return std::nullopt;
    }
    // Passed by reference to readValue, which sets it to the count it found. The first key settles
    // track.width and each later one must equal it, so a colour of three numbers followed by one
    // of four is refused.
    int width = track.width;
    for (const auto& k : j["keys"]) {
        Keyframe key;
        const bool ok = k.is_object() && k.contains("time") && k["time"].is_number() && k.contains("value") &&
                        readValue(k["value"], track.property, width, key.value) &&
                        (track.keys.empty() || width == track.width);
        if (!ok) {
            problem =
                "has a key that is not {\"time\": seconds, \"value\": " + std::string(valueShape(track.property)) +
                "} like its first";
            return std::nullopt;
        }
        track.width = width;
        key.time = k["time"].get<float>();
        track.keys.push_back(key);
    }
    // Stable, so keys at the same time keep their order in the template, and the last listed gives
    // the value from that time on.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    return track;
}

// Writes the form fromJson reads: a flag, a bare number at width 1, otherwise a list of `width`
// numbers. A three-number colour thus comes back with width 3 and still leaves the alpha alone.
nlohmann::json AnimationTrack::toJson() const {
    nlohmann::json keyList = nlohmann::json::array();
    for (const Keyframe& k : keys) {
        nlohmann::json value;
        if (property == AnimatedProperty::Active) value = k.value.x > 0.5f;
        else if (width == 1) value = k.value.x;
        else
            for (int i = 0; i < width; ++i) value.push_back(k.value[i]);
        keyList.push_back({{"time", k.time}, {"value", value}});
    }
    return {{"path", path}, {"property", std::string(nameOf(property))}, {"keys", keyList}};
}

}  // namespace engine
