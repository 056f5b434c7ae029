#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace engine {

class Component;
class Node;
struct Lifeline;

// What a track of a clip moves: the local position, rotation (Euler angles in degrees) and
// scale of a node, the colour or only the alpha of its widget (or, on a node without one, of
// its mesh's first material; only while the engine draws), or its active flag.
enum class AnimatedProperty { Position, Rotation, Scale, Color, Alpha, Active };

struct Keyframe {
    float time = 0.0f;  // seconds into the clip
    glm::vec4 value{0.0f};
};

// One property of one node over the clip: key frames in time order, straight lines between
// them, the first value before the first key and the last after the last. The active flag
// steps: it keeps each key's value until the next key.
struct AnimationTrack {
    std::string path;  // below the animator's node, by child names; empty: that node itself
    AnimatedProperty property = AnimatedProperty::Position;
    // Values a key holds: 3 for a colour that leaves the alpha alone, otherwise the property's own.
    int width = 3;
    std::vector<Keyframe> keys;

    glm::vec4 sample(float time) const;
    // Sets the property of `target` to the clip's value at `time`. False when the node has
    // nothing that takes it (a colour track on a node with no widget and no mesh).
    bool apply(Node& target, float time) const;

    // From a template's {"path": "flash", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}]}.
    // Null, with the problem in `problem`, when the entry is malformed.
    static std::optional<AnimationTrack> fromJson(const nlohmann::json& j, std::string& problem);
    nlohmann::json toJson() const;

private:
    // What a colour or alpha track coloured last time, so that a clip playing every frame does
    // not look through the node's components each time. A node only ever gains components, so
    // the same node with as many components has the same target.
    struct ColorTarget {
        enum class Kind { None, Image, Text, Mesh };
        std::shared_ptr<Lifeline> node;
        std::size_t components = 0;
        Component* owner = nullptr;
        Kind kind = Kind::None;
    };
    glm::vec4* colorOf(Node& node) const;
    bool applyColor(Node& target, float time) const;

    mutable ColorTarget colorTarget_;
};

}  // namespace engine
