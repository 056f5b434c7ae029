#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/MeshCache.h"
#include "engine/assets/Texts.h"

namespace engine {

class Node;
class Scene;

// Data files by resource path ("art/Prefabs/car1" is assets/art/Prefabs/car1.json) and the
// instantiation of templates: node trees with components and their fields. Every failure gives
// one error line naming the resource and what is wrong, and the operation returns nothing.
class Assets {
public:
    Assets();

    // Another folder searched after the earlier ones (tests add their own data).
    void addRoot(std::filesystem::path root);
    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    // A template given as text, found before the folders (tests).
    void addInline(std::string path, std::string json);

    // The file of a resource path with this extension, if one exists. Paths that are absolute
    // or climb out with ".." are refused. A picture has words in it: the chosen language's
    // "lang/<language>/" copy comes first.
    std::optional<std::filesystem::path> locate(std::string_view path, std::string_view extension) const;
    bool exists(std::string_view path) const;

    // The parsed JSON of a resource, or null (after one error line). Parses are kept. A file
    // that nests deeper than kMaxJsonDepth (JsonText.h) is refused.
    const nlohmann::json* loadJson(std::string_view path);

    // Where instantiate puts a template given no parent: the run's active scene (the engine's).
    void setActiveScene(std::function<Scene*()> activeScene) { activeScene_ = std::move(activeScene); }
    // A new instance of the template under parent (null: a root of the active scene), or null.
    Node* instantiate(std::string_view path, Node* parent);
    // The template's node tree, built but in no scene, so that no hook has run yet; or null.
    std::unique_ptr<Node> build(std::string_view path);
    // Fills a scene from the scene template at path; false (after one error line) when broken.
    bool instantiateScene(std::string_view path, Scene& scene);
    // Whether the scene template at path builds whole; false after its error line. What it
    // builds is thrown away, so that a start-up can refuse a scene before it runs.
    bool checkScene(std::string_view path);

    static bool isSafePath(std::string_view path);

    // The texts of the run's language.
    Texts& texts() { return texts_; }
    // The generated meshes of the run.
    MeshCache& meshes() { return meshes_; }

private:
    void reportProblems(const std::vector<std::string>& problems);

    std::vector<std::filesystem::path> roots_;
    std::map<std::string, std::string, std::less<>> inline_;
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> cache_;
    std::set<std::string, std::less<>> reported_;
    Texts texts_{*this};
    std::function<Scene*()> activeScene_;
    MeshCache meshes_;
};

}  // namespace engine
