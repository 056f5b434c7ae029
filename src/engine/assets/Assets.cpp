/*
 * Turns resource paths into JSON and then into node trees. The constructor collects an ordered
 * list of root folders; locate walks it and the first match wins. loadJson looks in the cache,
 * then the inline templates, then the folders, and keeps a parse only when it succeeds, so a
 * broken resource is tried and logged again on the next request. build, instantiateScene and
 * checkScene hand that JSON to a TemplateBuilder and log what it reports, and instantiate gives
 * the built tree to its new owner.
 */
#include "engine/assets/Assets.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/assets/private/JsonText.h"
#include "engine/assets/private/TemplateBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

// Our largest file is a few kilobytes; a content file of this size is not ours.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Data beside the binary: a build tree (bin/.., with generated-assets), a copied game folder
// (assets/ next to the binary or a few levels up) or an install (share/bumper/assets).
std::vector<std::filesystem::path> foldersNearExecutable() {
    std::error_code ec;
    // The link names the running binary, whatever the working directory. Where it cannot be read
    // the list is empty and the constructor's other folders have to do.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    std::vector<std::filesystem::path> found;
    const auto addIf = [&](const std::filesystem::path& dir, const std::filesystem::path& marker) {
        std::error_code missing;
        if (std::filesystem::is_directory(marker, missing)) found.push_back(dir);
    };
    std::filesystem::path dir = exe.parent_path();
    // Starts in the binary's own folder and climbs at most four parents, so nearer data comes
    // first. The root folder is its own parent, which ends the climb early.
    for (int level = 0; level < 5 && !dir.empty(); ++level) {
        addIf(dir / "assets", dir / "assets" / "scenes");
        addIf(dir / "generated-assets", dir / "generated-assets");
        addIf(dir / "share" / "bumper" / "assets", dir / "share" / "bumper" / "assets" / "scenes");
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return found;
}

}  // namespace

Assets::Assets() {
    // BUMPER_ASSETS points an installed or moved game at its data.
    if (const char* dir = std::getenv("BUMPER_ASSETS"); dir && *dir) roots_.emplace_back(dir);
    // An installed game reads its own data only, never the tree it was built from.
    std::vector<std::filesystem::path> near = foldersNearExecutable();
    // True for a folder such as /usr/share/bumper/assets, found from a binary in /usr/bin.
    const bool installed = std::any_of(near.begin(), near.end(), [](const std::filesystem::path& dir) {
        return dir.filename() == "assets" && dir.parent_path().filename() == "bumper" &&
               dir.parent_path().parent_path().filename() == "share";
    });
    if (installed) {
        roots_.insert(roots_.end(), near.begin(), near.end());
        return;
    }
    roots_.emplace_back(BUMPER_ASSET_DIR);
    roots_.emplace_back(BUMPER_GENERATED_ASSET_DIR);
    // Searched after the compiled-in folders, so a build tree whose sources moved still finds
    // its data beside it.
    for (auto& dir : near)
        if (std::find(roots_.begin(), roots_.end(), dir) == roots_.end()) roots_.push_back(std::move(dir));
}

void Assets::addRoot(std::filesystem::path root) { roots_.push_back(std::move(root)); }

void Assets::addInline(std::string path, std::string json) {
    // loadJson asks the cache first, so an earlier parse must go or the new text would not be
    // read. Pointers that loadJson gave out for this path end here.
    cache_.erase(path);
    inline_[std::move(path)] = std::move(json);
}

bool Assets::isSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    const std::filesystem::path p(path);
    // Compares whole parts: "art/../x" is refused, "art/a..b" passes.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

std::optional<std::filesystem::path> Assets::locate(std::string_view path, std::string_view extension) const {
    if (!isSafePath(path)) return std::nullopt;
    // All roots are tried for the language's copy before any root for the plain picture, so a
    // translated one in a late root beats a plain one in the first.
    if (extension == ".png" && texts_.language() != Texts::kDefaultLanguage)
        for (const auto& root : roots_) {
            std::filesystem::path candidate =
                root / "lang" / texts_.language() / std::filesystem::path(std::string(path) + std::string(extension));
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    for (const auto& root : roots_) {
        // The extension is appended as text, because replace_extension would cut a name such as
        // "car.v2" at its dot.
        std::filesystem::path candidate = root / std::filesystem::path(std::string(path) + std::string(extension));
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

bool Assets::exists(std::string_view path) const {
    return inline_.count(std::string(path)) > 0 || locate(path, ".json").has_value();
}

const nlohmann::json* Assets::loadJson(std::string_view path) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second.get();
    if (!isSafePath(path)) {
        log::error(std::string(path) + ": not a valid resource path");
        return nullptr;
    }
    std::string text;
    if (auto it = inline_.find(path); it != inline_.end()) {
        text = it->second;
    } else {
        const auto file = locate(path, ".json");
        if (!file) {
            log::error(std::string(path) + ": resource not found");
            return nullptr;
        }
        std::error_code ec;
        // On failure file_size returns the largest value and sets ec, so without the second test
        // an unreadable size would be told as a file too large.
        if (std::filesystem::file_size(*file, ec) > kMaxFileBytes && !ec) {
            log::error(std::string(path) + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
            return nullptr;
        }
        std::ifstream in(*file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        if (!in.good() && !in.eof()) {
            log::error(std::string(path) + ": cannot read " + file->string());
            return nullptr;
        }
        text = buffer.str();
    }
    ParsedJson read = parseJson(text);
    if (read.tooDeep) {
        log::error(std::string(path) + ": nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        return nullptr;
    }
    if (read.value.is_discarded()) {
        log::error(std::string(path) + ": malformed JSON");
        return nullptr;
    }
    auto parsed = std::make_shared<nlohmann::json>(std::move(read.value));
    // The parse lives on the heap, so this pointer stays good while the cache grows.
    const nlohmann::json* result = parsed.get();
    cache_[std::string(path)] = std::move(parsed);
    return result;
}

std::unique_ptr<Node> Assets::build(std::string_view path) {
    const nlohmann::json* data = loadJson(path);
    if (!data) return nullptr;
    TemplateBuilder builder(*this, std::string(path));
    std::unique_ptr<Node> root = builder.buildTemplate(*data);
    // Problems are logged even when a tree comes back; only a null root means that the whole
    // template failed.
    reportProblems(builder.problems());
    if (!root) log::error(builder.error());
    return root;
}

Node* Assets::instantiate(std::string_view path, Node* parent) {
    std::unique_ptr<Node> root = build(path);
    if (!root) return nullptr;
    // Taken before the move, as the parent or the scene owns the tree from then on.
    Node* result = root.get();
    if (parent) {
        parent->addChild(std::move(root));
        return result;
    }
    Scene* scene = activeScene_ ? activeScene_() : nullptr;
    if (!scene) {
        log::error(std::string(path) + ": no active scene to instantiate into");
        return nullptr;
    }
    scene->addRoot(std::move(root));
    return result;
}

bool Assets::instantiateScene(std::string_view path, Scene& scene) {
    const nlohmann::json* data = loadJson(path);
    if (!data) return false;
    TemplateBuilder builder(*this, std::string(path));
    std::vector<std::unique_ptr<Node>> roots = builder.buildScene(*data);
    reportProblems(builder.problems());
    // The scene is still untouched here, so a failed build leaves it as it was, and the roots
    // built so far are dropped.
    if (builder.failed()) {
        log::error(builder.error());
        return false;
    }
    scene.addRoots(std::move(roots));
    return true;
}

bool Assets::checkScene(std::string_view path) {
    const nlohmann::json* data = loadJson(path);
    if (!data) return false;
    TemplateBuilder builder(*this, std::string(path));
    // The returned roots die at once. The parse stays in the cache, so a later instantiateScene of
    // the same path does not read the file again.
    builder.buildScene(*data);
    reportProblems(builder.problems());
    if (builder.failed()) log::error(builder.error());
    return !builder.failed();
}

// A template is built again for every instance; its problems are told once.
void Assets::reportProblems(const std::vector<std::string>& problems) {
    for (const std::string& line : problems)
        if (reported_.insert(line).second) log::error(line);
}

}  // namespace engine
