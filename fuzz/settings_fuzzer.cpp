// The settings store's promises, checked on hostile files and any order of operations: what the
// game stores reads back the same after a save and a fresh open; what the store cannot mean stays
// in the file as it was; a file that is not an object is kept aside whole; nothing crashes.
//
// An input is the file's text, then optionally "\n#ops\n" and bytes that choose the operations.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>
#include "ScratchFolder.h"

#include "engine/assets/private/JsonText.h"
#include "engine/settings/Settings.h"
#include "match/StoredKeys.h"

namespace {

namespace fs = std::filesystem;
using engine::Settings;
using nlohmann::json;

constexpr std::string_view kOpsMarker = "\n#ops\n";

// What the store should hold for a key: an integer, a text, a text that was not valid UTF-8 (it
// comes back as some valid text), or what the file held that the store cannot mean.
struct AnyText {};
struct Foreign {
    json value;
};
using Expected = std::variant<int, std::string, AnyText, Foreign>;
using Model = std::map<std::string, Expected>;

[[noreturn]] void broken(const std::string& promise, const std::string& key) {
    // stderr is closed while fuzzing (the store's lines); the finding's reason goes to stdout.
    std::printf("broken promise: %s (key '%s')\n", promise.c_str(), key.c_str());
    std::fflush(stdout);
    std::abort();
}

bool validUtf8(const std::string& s) {
    try {
        (void)json(s).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const fs::path& folder() { return scratchFolder("settings"); }

// A text of whole code points, quotes, back-slashes, controls and NULs included.
std::string text(FuzzedDataProvider& in) {
    std::string out;
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t c = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 0x7F)
                                           : in.ConsumeIntegralInRange<std::uint32_t>(0x80, 0x10FFFF);
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string key(FuzzedDataProvider& in, const Model& model) {
    constexpr auto& kGameKeys = storedKeys::kAll;
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: return std::string(kGameKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kGameKeys) - 1)].name);
        case 1:
            if (!model.empty()) {
                auto it = model.begin();
                std::advance(it, in.ConsumeIntegralInRange<std::size_t>(0, model.size() - 1));
                return it->first;
            }
            [[fallthrough]];
        default: return text(in);
    }
}

// The store as the file promises it: 32-bit integers and texts read back, the rest is kept.
std::optional<Model> modelOf(const std::string& fileText) {
    const engine::ParsedJson parsed = engine::parseJson(fileText);
    if (!parsed.value.is_object()) return std::nullopt;
    Model model;
    for (auto it = parsed.value.begin(); it != parsed.value.end(); ++it) {
        const json& v = *it;
        const bool int32 = v.is_number_integer() && (v.is_number_unsigned() ? v.get<std::uint64_t>() <= INT32_MAX
                                                                            : v.get<std::int64_t>() >= INT32_MIN &&
                                                                                  v.get<std::int64_t>() <= INT32_MAX);
        if (int32) model[it.key()] = static_cast<int>(v.get<std::int64_t>());
        else if (v.is_string()) model[it.key()] = v.get<std::string>();
        else model[it.key()] = Foreign{v};
    }
    return model;
}

void check(const Settings& s, const Model& model, const fs::path& file) {
    constexpr int kAbsent = 0x5EED;
    const std::string absent =
        "\x01"
        "absent";
    const json saved = fs::exists(file) ? engine::parseJson(readFile(file)).value : json::object();
    for (const auto& [k, expected] : model) {
        if (!s.hasKey(k)) broken("a stored key is there", k);
        if (const int* i = std::get_if<int>(&expected)) {
            if (s.getInt(k, kAbsent) != *i) broken("an integer reads back the same", k);
            if (s.getString(k, absent) != absent) broken("an integer is no text", k);
        } else if (const std::string* t = std::get_if<std::string>(&expected)) {
            if (s.getString(k, absent) != *t) broken("a text reads back the same", k);
            if (s.getInt(k, kAbsent) != kAbsent) broken("a text is no integer", k);
        } else if (std::holds_alternative<AnyText>(expected)) {
            if (!validUtf8(s.getString(k, absent))) broken("a text that was not UTF-8 reads back as UTF-8", k);
        } else {
            if (s.getInt(k, kAbsent) != kAbsent || s.getString(k, absent) != absent)
                broken("what the store cannot mean reads as the default", k);
            if (!saved.is_object() || !saved.contains(k) || saved[k] != std::get<Foreign>(expected).value)
                broken("what the store cannot mean stays in the file as it was", k);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t marker = input.find(kOpsMarker);
    const std::string initial(input.substr(0, marker));
    const std::string_view ops =
        marker == std::string_view::npos ? std::string_view() : input.substr(marker + kOpsMarker.size());

    const fs::path file = folder() / Settings::kFileName;
    const fs::path aside = file.string() + ".corrupt";
    std::error_code ec;
    fs::remove(aside, ec);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << initial;

    Settings s;
    s.open(file);
    std::optional<Model> model = modelOf(initial);
    if (!model) {
        if (fs::exists(file) || readFile(aside) != initial) broken("a corrupt file is kept aside whole", "");
        model = Model{};
    }
    check(s, *model, file);
    Model saved = *model;

    FuzzedDataProvider in(reinterpret_cast<const std::uint8_t*>(ops.data()), ops.size());
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 6)) {
            case 0: {
                const std::string k = key(in, *model);
                const int v = in.ConsumeIntegral<int>();
                s.setInt(k, v);
                (*model)[k] = v;
                break;
            }
            case 1: {
                const std::string k = key(in, *model);
                const std::string v = text(in);
                s.setString(k, v);
                (*model)[k] = v;
                break;
            }
            case 2: {
                // Any bytes at all: the store keeps what it can of them.
                const std::string k = key(in, *model);
                const std::string v = in.ConsumeRandomLengthString(16);
                s.setString(k, v);
                (*model)[k] = validUtf8(v) ? Expected(v) : Expected(AnyText{});
                break;
            }
            case 3: {
                const std::string k = key(in, *model);
                s.deleteKey(k);
                model->erase(k);
                break;
            }
            case 4:
                if (!s.save()) broken("a save into a writable folder succeeds", "");
                saved = *model;
                break;
            case 5:
                // A fresh open: what was saved, and nothing after it.
                s.open(file);
                *model = saved;
                check(s, *model, file);
                break;
            default:
                s.flush();
                if (s.hasUnsavedChanges()) broken("a flush saves", "");
                saved = *model;
                break;
        }
    }
    if (!s.save()) broken("a save into a writable folder succeeds", "");
    s.open(file);
    check(s, *model, file);
    s.reset();
    return 0;
}
