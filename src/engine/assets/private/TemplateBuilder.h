#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Fields.h"

namespace engine {

class Assets;

// Builds the node tree of one template file, detached from any scene, so that no lifecycle
// hook runs before every field and bound reference is in place. The first problem met stops
// the build and is kept as one line naming the file.
//
// A node entry: {"name", "tag", "layer", "active", "position", "rotation", "scale",
// "components": [{"type": "Name", field: value, ...}], "children": [...]}, or an instance of
// another template, {"template": "path", with optional name, tag, layer, active and transform}.
// A bound field is {"node": "child/path"}, the path taken from the template's root ("" is the
// root itself); in a scene, from the scene, its first part naming a root node.
//
// A field whose value is of the wrong kind or out of its range does not stop the build: the
// field keeps its default, and the problem is kept as a line of its own (problems()).
class TemplateBuilder {
public:
    // Nodes nest at most this deep, counted through instances of other templates.
    static constexpr int kMaxNodeDepth = 40;

    TemplateBuilder(Assets& assets, std::string path, int nesting = 0, int nodeDepth = 0);

    std::unique_ptr<Node> buildTemplate(const nlohmann::json& json);
    std::vector<std::unique_ptr<Node>> buildScene(const nlohmann::json& json);

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Lines about fields left at their defaults, each naming the file.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct PendingRef {
        std::string owner;
        std::string field;
        std::string type;
        std::string path;
        std::function<bool(Node&)> bind;
    };
    friend class JsonFieldReader;

    std::unique_ptr<Node> buildNode(const nlohmann::json& json, int depth);
    std::unique_ptr<Node> buildInstance(const nlohmann::json& json, int depth);
    bool applyNodeProperties(Node& node, const nlohmann::json& json);
    bool addComponents(Node& node, const nlohmann::json& list);
    void resolveReferences(const std::vector<Node*>& tops, bool isScene);
    Node* resolvePath(const std::vector<Node*>& tops, bool isScene, const std::string& path) const;
    void fail(std::string problem);
    void note(std::string problem);

    Assets& assets_;
    std::string path_;
    int nesting_;
    int nodeDepth_;
    std::string error_;
    std::vector<std::string> problems_;
    std::vector<PendingRef> refs_;
};

}  // namespace engine
