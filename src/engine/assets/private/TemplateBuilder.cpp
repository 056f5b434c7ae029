/*
 * Turns parsed JSON into a detached node tree in two passes. buildNode and buildInstance recurse
 * over the entries, set node properties and attach components, and each component's reflect pulls
 * its fields through a JsonFieldReader. References to nodes are queued in refs_ on the way and
 * bound by resolveReferences once the file's whole tree stands. An instance runs a builder of its
 * own on the inner file, which binds that file's references before the node is handed back.
 * Nothing is thrown for bad data: a fatal problem goes into error_, and callers must test failed()
 * after each step and unwind.
 */
#include "engine/assets/private/TemplateBuilder.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Layers.h"
#include "engine/core/Node.h"

namespace engine {

namespace {

using nlohmann::json;

// Templates may nest other templates; a loop of them would never end.
constexpr int kMaxNesting = 16;

// A number as it fits a float, or nothing (1e39 is no float).
std::optional<float> asFloat(const json& j) {
    if (!j.is_number()) return std::nullopt;
    // Integers are converted too. The limit is tested before the cast, because converting a double
    // beyond float's range is undefined in C++.
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > FLT_MAX) return std::nullopt;
    return static_cast<float>(d);
}

// All or nothing: `out` is written once every element has passed, so [1, "x", 3] leaves the
// caller's three values as they were. n may be at most 4, the size of the buffer.
bool readVector(const json& j, float* out, int n, Range range = Fields::kAnyFloat) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
    float read[4];
    for (int i = 0; i < n; ++i) {
        const std::optional<float> v = asFloat(j[static_cast<std::size_t>(i)]);
        if (!v || !range.contains(*v)) return false;
        read[i] = *v;
    }
    std::copy(read, read + n, out);
    return true;
}

std::string number(double v) {
    char text[32];
    // Seven digits hide the noise of widening a float: 0.1f is 0.100000001490116 as a double and
    // prints as 0.1.
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

std::string vectorText(const float* v, int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) text += (i ? ", " : "") + number(static_cast<double>(v[i]));
    return text + "]";
}

// What a number field takes, for the line about a value outside it.
std::string rangeText(Range r, bool integer) {
    if (integer && r.min == Fields::kAnyInt.min && r.max == Fields::kAnyInt.max) return "an integer of 32 bits";
    if (!integer && r.min == Fields::kAnyFloat.min && r.max == Fields::kAnyFloat.max)
        return "a number a float can hold";
    const std::string kind = integer ? "an integer " : "a number ";
    // With aboveMin the lower limit itself is excluded, so limits 0 and 1 read "above 0 and at
    // most 1" instead of "from 0 to 1".
    if (r.aboveMin) return kind + "above " + number(r.min) + " and at most " + number(r.max);
    return kind + "from " + number(r.min) + " to " + number(r.max);
}

// A text a player reads, given by its key in the language tables: {"key": "result.title"}.
const json* textKey(const json& j) {
    // The single-key test leaves {"key": "a", "x": 1} out, which then counts as a wrong value. The
    // pointer returned points into j and lives no longer than it.
    if (!j.is_object() || j.size() != 1) return nullptr;
    const auto key = j.find("key");
    return key != j.end() && key->is_string() ? &*key : nullptr;
}

}  // namespace

// Reads a component's fields from its JSON object and records the bound references.
class JsonFieldReader final : public Fields {
public:
    // Keeps references to the builder and the JSON object, so the reader must not outlive either;
    // addComponents makes one per component and drops it after checkAllUsed.
    JsonFieldReader(TemplateBuilder& builder, const json& object, std::string type)
        : builder_(builder), object_(object), type_(std::move(type)) {}

    using Fields::field;

    // As in the other overloads, an absent key leaves v alone: what the component held before
    // reflect is its default. Nothing is converted, so 1 or "true" is refused here.
    void field(std::string_view name, bool& v) override {
        const json* j = take(name);
        if (!j) return;
        if (j->is_boolean()) v = j->get<bool>();
        else keep(name, "true or false", v ? "true" : "false");
    }
    void field(std::string_view name, int& v, Range range) override {
        // The cast to int further down relies on the range lying within int's.
        assert(range.min >= kAnyInt.min && range.max <= kAnyInt.max);
        const json* j = take(name);
        if (!j) return;
        // True for signed and unsigned integers alike. A value written 3.0 parses as a float, so
        // it skips this block and is refused by the last line.
        if (j->is_number_integer()) {
            // Read as 64 bits: narrowing first would turn 2^32 + 3 into 3.
            const double d = j->is_number_unsigned() ? static_cast<double>(j->get<std::uint64_t>())
                                                     : static_cast<double>(j->get<std::int64_t>());
            // A double holds each 32-bit integer exactly. Integers above 2^53 may round here, but
            // they stay far outside the range, so the answer is the same.
            if (range.contains(d)) {
                v = static_cast<int>(j->get<std::int64_t>());
                return;
            }
            return keep(name, rangeText(range, true) + ", not " + j->dump(), std::to_string(v));
        }
        keep(name, rangeText(range, true), std::to_string(v));
    }
    void field(std::string_view name, float& v, Range range) override {
        const json* j = take(name);
        if (!j) return;
        // The range is tested on the rounded float, the value that gets stored: 1.00000001 becomes
        // 1.0f and passes a maximum of 1.
        const std::optional<float> read = asFloat(*j);
        if (read && range.contains(static_cast<double>(*read))) {
            v = *read;
            return;
        }
        keep(name, rangeText(range, false) + (j->is_number() ? ", not " + j->dump() : ""),
             number(static_cast<double>(v)));
    }
    // A {"key": ...} object is looked up while the tree is built and the text copied into the
    // field, so choosing another language later does not change it. In the message about a wrong
    // value, the replace handler lets dump print a default with broken UTF-8, where the strict one
    // would throw.
    void field(std::string_view name, std::string& v) override {
        const json* j = take(name);
        if (!j) return;
        if (j->is_string()) v = j->get<std::string>();
        else if (const json* key = textKey(*j)) v = builder_.assets_.texts().get(key->get<std::string>());
        else keep(name, "a text", json(v).dump(-1, ' ', false, json::error_handler_t::replace));
    }
    // The vector overloads hand over the address of x as a run of floats, since glm stores the
    // parts next to each other.
    void field(std::string_view name, glm::vec2& v) override { vector(name, &v.x, 2, kAnyFloat); }
    void field(std::string_view name, glm::vec3& v, Range range) override { vector(name, &v.x, 3, range); }
    void field(std::string_view name, glm::vec4& v) override { vector(name, &v.x, 4, kAnyFloat); }
    void field(std::string_view name, std::vector<std::string>& v) override {
        const json* j = take(name);
        if (!j) return;
        // The whole list is checked before v is cleared, so one number among the texts keeps the
        // full default. An empty list passes the check and empties v.
        const bool strings =
            j->is_array() && std::all_of(j->begin(), j->end(), [](const json& e) { return e.is_string(); });
        if (!strings)
            return keep(name, "a list of texts", json(v).dump(-1, ' ', false, json::error_handler_t::replace));
        v.clear();
        for (const json& item : *j) v.push_back(item.get<std::string>());
    }
    // The whole file was refused at read if it nested too deep, so this copy stays shallow.
    void field(std::string_view name, json& v) override {
        // Takes a value of any kind, an explicit null included; judging its shape is left to the
        // component.
        if (const json* j = take(name)) v = *j;
    }
    // Keys that no field took are typing mistakes in the data.
    void checkAllUsed() {
        // Must run after reflect, because used_ fills up as reflect asks for fields. "type" is
        // skipped since addComponents reads it directly. The first unknown key ends the search, as
        // fail keeps one problem only.
        for (auto it = object_.begin(); it != object_.end(); ++it) {
            if (it.key() == "type" || used_.count(it.key())) continue;
            builder_.fail("component " + type_ + " has no field '" + it.key() + "'");
            return;
        }
    }

protected:
    // Only queues the reference: the node it names may stand later in the file and not exist yet.
    // A malformed one fails the build, where a bad plain value would fall back to its default.
    void reference(std::string_view name, std::string_view type, Binder bind) override {
        const json* j = take(name);
        if (!j) return;
        std::string path;
        if (!readPath(*j, path)) return wrong(name, "a reference {\"node\": \"path\"}");
        builder_.refs_.push_back({type_, std::string(name), std::string(type), path, std::move(bind)});
    }

    void referenceList(std::string_view name, std::string_view type, std::function<void(std::size_t)> resize,
                       std::function<bool(std::size_t, Node&)> bind) override {
        const json* j = take(name);
        if (!j) return;
        if (!j->is_array()) return wrong(name, "a list of references");
        // The list gets its full size first, so that each bind queued below has a slot i to fill.
        // The entries are named by position for the error line: the second one of "slots" is
        // "slots[1]".
        resize(j->size());
        for (std::size_t i = 0; i < j->size(); ++i) {
            std::string path;
            if (!readPath((*j)[i], path)) return wrong(name, "a list of references");
            // Captures copies of bind and i, not the reader, which is gone by the time
            // resolveReferences calls this.
            builder_.refs_.push_back({type_, std::string(name) + "[" + std::to_string(i) + "]", std::string(type), path,
                                      [bind, i](Node& n) { return bind(i, n); }});
        }
    }

private:
    static bool readPath(const json& j, std::string& path) {
        // contains comes first because operator[] on a const json requires the key to exist.
        // Further keys beside "node" make the reference malformed; an empty path is accepted.
        if (!j.is_object() || !j.contains("node") || !j["node"].is_string() || j.size() != 1) return false;
        path = j["node"].get<std::string>();
        return true;
    }

    const json* take(std::string_view name) {
        auto it = object_.find(name);
        if (it == object_.end()) return nullptr;
        // Marked before the value is looked at, so a field with a refused value is not reported as
        // an unknown one as well.
        used_.insert(std::string(name));
        return &*it;
    }

    void vector(std::string_view name, float* out, int n, Range range) {
        const json* j = take(name);
        // A refused list leaves `out` untouched, so vectorText below still prints the default.
        if (!j || readVector(*j, out, n, range)) return;
        std::string expected = "a list of " + std::to_string(n) + " numbers";
        // Cuts the leading "a number " off the range's text, giving for example "a list of 3
        // numbers, each from 0 to 1".
        if (range.min != kAnyFloat.min || range.max != kAnyFloat.max)
            expected += ", each " + rangeText(range, false).substr(std::string("a number ").size());
        keep(name, expected, vectorText(out, n));
    }

    // A field given what it cannot take keeps its default, and the build goes on.
    void keep(std::string_view name, const std::string& expected, const std::string& fallback) {
        builder_.note("component " + type_ + " field '" + std::string(name) + "' must be " + expected +
                      "; using the default " + fallback);
    }

    // Unlike keep, this ends the build. reflect still runs on through its remaining fields;
    // addComponents sees the failure when it returns.
    void wrong(std::string_view name, const std::string& expected) {
        builder_.fail("component " + type_ + " field '" + std::string(name) + "' must be " + expected);
    }

    TemplateBuilder& builder_;
    const json& object_;
    std::string type_;
    // Names that reflect asked for and the object had.
    std::set<std::string, std::less<>> used_;
};

// `nesting` counts the templates opened through one another, and `nodeDepth` the node levels above
// this file's root, which is therefore built at nodeDepth + 1.
TemplateBuilder::TemplateBuilder(Assets& assets, std::string path, int nesting, int nodeDepth)
    : assets_(assets), path_(std::move(path)), nesting_(nesting), nodeDepth_(nodeDepth) {}

void TemplateBuilder::fail(std::string problem) {
    // The first problem wins; whatever is reported while the callers unwind is dropped.
    if (error_.empty()) error_ = path_ + ": " + problem;
}

void TemplateBuilder::note(std::string problem) { problems_.push_back(path_ + ": " + problem); }

std::unique_ptr<Node> TemplateBuilder::buildTemplate(const json& j) {
    std::unique_ptr<Node> root = buildNode(j, nodeDepth_ + 1);
    if (failed()) return nullptr;
    // All nodes of the file exist now, so a reference may point forward as well as back. Paths
    // start at this root, not at the tree it may be put into.
    resolveReferences({root.get()}, false);
    if (failed()) return nullptr;
    return root;
}

// A scene with an empty "roots" list and a failed build both return an empty vector; failed()
// tells them apart.
std::vector<std::unique_ptr<Node>> TemplateBuilder::buildScene(const json& j) {
    std::vector<std::unique_ptr<Node>> roots;
    if (!j.is_object() || !j.contains("roots") || !j["roots"].is_array()) {
        fail("a scene must be an object with a list \"roots\"");
        return {};
    }
    std::vector<Node*> tops;
    for (const json& entry : j["roots"]) {
        roots.push_back(buildNode(entry, nodeDepth_ + 1));
        if (failed()) return {};
        // Stays valid while `roots` grows: the vector moves the unique_ptrs, not the nodes they
        // own.
        tops.push_back(roots.back().get());
    }
    resolveReferences(tops, true);
    if (failed()) return {};
    return roots;
}

// The outermost root has depth 1 and each child one more, so a node at level 40 is built and one
// at level 41 refused before it is created. Null is returned only together with an error.
std::unique_ptr<Node> TemplateBuilder::buildNode(const json& j, int depth) {
    if (!j.is_object()) {
        fail("a node must be a JSON object");
        return nullptr;
    }
    // Building, destroying and walking a node tree all recurse once per level.
    if (depth > kMaxNodeDepth) {
        fail("nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels");
        return nullptr;
    }
    // Instances take their own set of keys, without "components" and "children", so they branch
    // off before the check below.
    if (j.contains("template")) return buildInstance(j, depth);

    static const std::set<std::string, std::less<>> keys = {"name",     "tag",   "layer",      "active",  "position",
                                                            "rotation", "scale", "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!keys.count(it.key())) {
            fail("unknown node property '" + it.key() + "'");
            return nullptr;
        }
    }
    auto node = std::make_unique<Node>();
    if (!applyNodeProperties(*node, j)) return nullptr;
    if (j.contains("components") && !addComponents(*node, j["components"])) return nullptr;
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            fail("\"children\" of node '" + node->name() + "' must be a list");
            return nullptr;
        }
        for (const json& c : j["children"]) {
            std::unique_ptr<Node> child = buildNode(c, depth + 1);
            // Tested before addChild, as the child is null after a failure. Returning destroys the
            // part of the tree built so far.
            if (failed()) return nullptr;
            node->addChild(std::move(child));
        }
    }
    return node;
}

std::unique_ptr<Node> TemplateBuilder::buildInstance(const json& j, int depth) {
    if (!j["template"].is_string()) {
        fail("\"template\" must be a resource path");
        return nullptr;
    }
    const std::string inner = j["template"].get<std::string>();
    // An instance at the very root of a file adds no node level, so the depth limit would not stop
    // a loop of such files; this count does. The outermost builder has nesting 0, and one with
    // nesting 16 may open no further template.
    if (nesting_ >= kMaxNesting) {
        fail("templates nest too deep at '" + inner + "' (a template that contains itself?)");
        return nullptr;
    }
    // A missing one is told here, with the template that names it, and not again by the load.
    if (Assets::isSafePath(inner) && !assets_.exists(inner)) {
        fail("cannot instance template '" + inner + "': resource not found");
        return nullptr;
    }
    const json* data = assets_.loadJson(inner);
    if (!data) {
        fail("cannot instance template '" + inner + "'");
        return nullptr;
    }
    // Its root stands where the instance does.
    TemplateBuilder nested(assets_, inner, nesting_ + 1, depth - 1);
    // buildTemplate adds the level that depth - 1 took away: an instance at depth 3 gives
    // nodeDepth 2, and the inner root is built at 3.
    std::unique_ptr<Node> node = nested.buildTemplate(*data);
    // Copied before the failure test, so field problems of the inner file are told even when it
    // fails.
    problems_.insert(problems_.end(), nested.problems_.begin(), nested.problems_.end());
    if (nested.failed()) {
        // Set directly, because the line already names the inner file and fail would put this
        // file's path in front.
        error_ = nested.error();
        return nullptr;
    }
    static const std::set<std::string, std::less<>> keys = {"template", "name",     "tag",      "layer",
                                                            "active",   "position", "rotation", "scale"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!keys.count(it.key())) {
            fail("an instance of '" + inner + "' cannot set '" + it.key() + "'");
            return nullptr;
        }
    }
    // Applied last, so the instance's values override those of the template's root, and what it
    // does not mention stays. References of the outer file are bound later and see the new name.
    if (!applyNodeProperties(*node, j)) return nullptr;
    return node;
}

// An absent property counts as success and changes nothing. On failure the node may be half set;
// the callers then drop it.
bool TemplateBuilder::applyNodeProperties(Node& node, const json& j) {
    auto string = [&](const char* key, auto apply) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string()) {
            fail(std::string("node property '") + key + "' must be a string");
            return false;
        }
        apply(j[key].get<std::string>());
        return true;
    };
    auto vec3 = [&](const char* key, auto apply) {
        if (!j.contains(key)) return true;
        glm::vec3 v;
        if (!readVector(j[key], &v.x, 3)) {
            fail(std::string("node property '") + key + "' must be a list of 3 numbers");
            return false;
        }
        apply(v);
        return true;
    };
    if (!string("name", [&](std::string s) { node.setName(std::move(s)); })) return false;
    if (!string("tag", [&](std::string s) { node.setTag(std::move(s)); })) return false;
    // The callback has no way to report failure through `string`, so an unknown layer name, a
    // negative number from nameToLayer, is carried out in this flag.
    bool layerOk = true;
    if (!string("layer", [&](const std::string& s) {
            const int layer = Layers::nameToLayer(s);
            if (layer < 0) layerOk = false;
            else node.setLayer(layer);
        }))
        return false;
    if (!layerOk) {
        fail("unknown layer '" + j["layer"].get<std::string>() + "'");
        return false;
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) {
            fail("node property 'active' must be true or false");
            return false;
        }
        // Sets the bare flag, so nothing else runs on a node that is still being built.
        node.activeSelf_ = j["active"].get<bool>();
    }
    if (!vec3("position", [&](glm::vec3 v) { node.setLocalPosition(v); })) return false;
    if (!vec3("rotation", [&](glm::vec3 v) { node.setLocalEulerAngles(v); })) return false;
    if (!vec3("scale", [&](glm::vec3 v) { node.setLocalScale(v); })) return false;
    return true;
}

bool TemplateBuilder::addComponents(Node& node, const json& list) {
    if (!list.is_array()) {
        fail("\"components\" of node '" + node.name() + "' must be a list");
        return false;
    }
    for (const json& entry : list) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            fail("a component of node '" + node.name() + "' has no \"type\"");
            return false;
        }
        const std::string type = entry["type"].get<std::string>();
        std::unique_ptr<Component> component = ComponentRegistry::create(type);
        if (!component) {
            fail("unknown component '" + type + "' on node '" + node.name() + "'");
            return false;
        }
        // Attached before its fields are read, in the order of the list. The node owns the
        // component from here on, and the returned reference is used to fill it.
        Component& attached = node.attach(std::move(component));
        JsonFieldReader reader(*this, entry, type);
        attached.reflect(reader);
        // Comes before checkAllUsed so that a broken reference is the problem told. Fields that
        // kept their default do not count as failure.
        if (failed()) return false;
        reader.checkAllUsed();
        if (failed()) return false;
    }
    return true;
}

// In a scene the first part of the path picks the root: "Hud/score" looks for "score" below the
// root "Hud", and "Hud" alone is that root. Of roots with the same name the first is taken, even
// if the rest of the path exists only below another. Outside a scene `tops` must hold its one
// root.
Node* TemplateBuilder::resolvePath(const std::vector<Node*>& tops, bool isScene, const std::string& path) const {
    if (!isScene) return tops.front()->find(path);
    const std::size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (Node* top : tops) {
        if (top->name() != first) continue;
        return slash == std::string::npos ? top : top->find(path.substr(slash + 1));
    }
    return nullptr;
}

void TemplateBuilder::resolveReferences(const std::vector<Node*>& tops, bool isScene) {
    for (PendingRef& ref : refs_) {
        Node* target = resolvePath(tops, isScene, ref.path);
        if (!target) {
            fail("broken reference: " + ref.owner + "." + ref.field + " names no node '" + ref.path + "'");
            return;
        }
        // bind returns false when the node exists but does not have what the field wants, hence a
        // different message from a missing node.
        if (!ref.bind(*target)) {
            fail("broken reference: " + ref.owner + "." + ref.field + " wants a " + ref.type +
                 " of the right type on node '" + ref.path + "'");
            return;
        }
    }
    // Emptied so that the same builder would not bind these again for another tree.
    refs_.clear();
}

}  // namespace engine
