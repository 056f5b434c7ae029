#pragma once

#include <cfloat>
#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Node.h"
#include "engine/core/Object.h"

namespace engine {

// The fields of a component that templates set by name. A component lists them in reflect():
//
//     void DestroySelf::reflect(Fields& f) { f.field("liveTime", liveTime); }
//
// A number may be given the range of what it can mean; one outside it, like a value of the wrong
// kind, leaves the field at its default with one line naming the file and the field:
//
//     f.field("count", count, Range{0, 10000});
//     f.field("radius", radius, Range::positive(1e4));
//
// Without a range an integer must fit an int and a number a float.
//
// A reference field (WeakRef<Node> or WeakRef<SomeComponent>) is "bound": the template names a node of
// the same template by path, and the component of the field's type on that node is bound.
struct Range {
    double min;
    double max;
    bool aboveMin = false;  // min itself is outside

    static constexpr Range positive(double max) { return {0.0, max, true}; }
    bool contains(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
};

class Fields {
public:
    static constexpr Range kAnyInt{INT_MIN, INT_MAX};
    static constexpr Range kAnyFloat{-FLT_MAX, FLT_MAX};

    virtual ~Fields() = default;

    virtual void field(std::string_view name, bool& value) = 0;
    virtual void field(std::string_view name, int& value, Range range) = 0;
    virtual void field(std::string_view name, float& value, Range range) = 0;
    virtual void field(std::string_view name, std::string& value) = 0;
    virtual void field(std::string_view name, glm::vec2& value) = 0;
    // Every coordinate in the range.
    virtual void field(std::string_view name, glm::vec3& value, Range range) = 0;
    virtual void field(std::string_view name, glm::vec4& value) = 0;
    void field(std::string_view name, int& value) { field(name, value, kAnyInt); }
    void field(std::string_view name, float& value) { field(name, value, kAnyFloat); }
    void field(std::string_view name, glm::vec3& value) { field(name, value, kAnyFloat); }
    virtual void field(std::string_view name, std::vector<std::string>& value) = 0;
    // Free-form data (animation clips, mesh parameters) that the component reads itself.
    virtual void field(std::string_view name, nlohmann::json& value) = 0;

    template <class T>
    void field(std::string_view name, WeakRef<T>& ref) {
        reference(name, typeLabel<T>(), [&ref](Node& node) { return bind(node, ref); });
    }

    template <class T>
    void field(std::string_view name, std::vector<WeakRef<T>>& refs) {
        referenceList(
            name, typeLabel<T>(), [&refs](std::size_t count) { refs.assign(count, WeakRef<T>()); },
            [&refs](std::size_t i, Node& node) { return bind(node, refs[i]); });
    }

protected:
    using Binder = std::function<bool(Node&)>;
    virtual void reference(std::string_view name, std::string_view type, Binder bind) = 0;
    virtual void referenceList(std::string_view name, std::string_view type, std::function<void(std::size_t)> resize,
                               std::function<bool(std::size_t, Node&)> bind) = 0;

private:
    template <class T>
    static bool bind(Node& node, WeakRef<T>& ref) {
        if constexpr (std::is_same_v<T, Node>) {
            ref = WeakRef<Node>(&node);
            return true;
        } else {
            T* component = node.getComponent<T>();
            if (!component) return false;
            ref = WeakRef<T>(component);
            return true;
        }
    }

    template <class T>
    static std::string_view typeLabel() {
        if constexpr (std::is_same_v<T, Node>) return "node";
        else return "component";
    }
};

}  // namespace engine
