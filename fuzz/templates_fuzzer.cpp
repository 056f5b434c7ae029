// Templates and scenes from hostile data: whatever the bytes, building them gives lines, never a
// crash, a hang or memory that grows with a number in the data. The meshes they name are made too.
//
// BUMPER_FUZZ_DICT=FILE writes a dictionary of every component's name and field names and exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/assets/private/TemplateBuilder.h"
#include "engine/core/Node.h"
#include "engine/geometry/MeshData.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/run/Engine.h"

namespace {

constexpr const char* kPath = "fuzz/input";

// Collects the names a component's reflect() reads.
class FieldNames final : public engine::Fields {
public:
    using Fields::field;
    std::set<std::string> names;

    void field(std::string_view name, bool&) override { add(name); }
    void field(std::string_view name, int&, engine::Range) override { add(name); }
    void field(std::string_view name, float&, engine::Range) override { add(name); }
    void field(std::string_view name, std::string&) override { add(name); }
    void field(std::string_view name, glm::vec2&) override { add(name); }
    void field(std::string_view name, glm::vec3&, engine::Range) override { add(name); }
    void field(std::string_view name, glm::vec4&) override { add(name); }
    void field(std::string_view name, std::vector<std::string>&) override { add(name); }
    void field(std::string_view name, nlohmann::json&) override { add(name); }

protected:
    void reference(std::string_view name, std::string_view, Binder) override { add(name); }
    void referenceList(std::string_view name, std::string_view, std::function<void(std::size_t)>,
                       std::function<bool(std::size_t, engine::Node&)>) override {
        add(name);
    }

private:
    void add(std::string_view name) { names.emplace(name); }
};

void writeDictionary(const char* path) {
    std::set<std::string> words = {"type", "components", "children", "template", "roots", "name", "tag", "layer",
                                   "active", "position", "rotation", "scale", "node",
                                   // generated meshes and their parameters
                                   "box", "plane", "sphere", "cylinder", "cone", "carBody", "island", "ringWall",
                                   "size", "radius", "segments", "rings", "height", "outline", "bottomScale",
                                   "thickness",
                                   // animation clips
                                   "states", "transitions", "length", "loop", "next", "events", "tracks", "path",
                                   "property", "keys", "time", "value", "function", "color", "alpha"};
    engine::Engine engine;
    for (const std::string& type : engine::ComponentRegistry::names()) {
        words.insert(type);
        FieldNames fields;
        engine::ComponentRegistry::create(type)->reflect(fields);
        words.insert(fields.names.begin(), fields.names.end());
    }
    std::ofstream out(path);
    for (const std::string& w : words) out << nlohmann::json(nlohmann::json(w).dump()).dump() << "\n";
    for (const char* token : {"{", "}", "[", "]", ":", ",", "true", "false", "null", "-1", "0", "4294967296",
                              "2147483648", "99999999999", "18446744073709551616", "1e39", "-1e39", "1e-45"})
        out << nlohmann::json(token).dump() << "\n";
}

// What drawing and the physics would make of the meshes the tree names.
void makeMeshes(engine::Node& node) {
    for (engine::Node* child : node.children()) makeMeshes(*child);
    if (const auto* renderer = node.getComponent<engine::MeshRenderer>())
        (void)engine::generateMesh(renderer->mesh, renderer->meshParams);
    if (const auto* collider = node.getComponent<engine::MeshCollider>()) {
        const engine::ShapeDesc shape = collider->shape();
        if (shape.meshParams) (void)engine::generateMesh(shape.mesh, *shape.meshParams);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dict = std::getenv("BUMPER_FUZZ_DICT")) {
        writeDictionary(dict);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An engine takes milliseconds to make; one serves many inputs. What an input leaves in it is
    // only the lines it told once and the parses of shipped files, so it is renewed now and then
    // just to keep its memory flat.
    static std::unique_ptr<engine::Engine> engine;
    static int uses = 0;
    if (!engine || ++uses % 5000 == 0) {
        engine.reset();
        engine = std::make_unique<engine::Engine>();
    }
    engine::Assets& assets = engine->assets();
    assets.addInline(kPath, std::string(reinterpret_cast<const char*>(data), size));
    const nlohmann::json* json = assets.loadJson(kPath);
    if (!json) return 0;
    if (json->is_object() && json->contains("roots")) {
        engine::TemplateBuilder builder(assets, kPath);
        for (auto& root : builder.buildScene(*json)) makeMeshes(*root);
    } else if (std::unique_ptr<engine::Node> root = assets.build(kPath)) {
        makeMeshes(*root);
    }
    return 0;
}
