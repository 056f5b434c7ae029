#pragma once

#include <string>
#include <vector>

#include "engine/platform/HostBridge.h"
#include "engine/run/Engine.h"
#include "engine/run/Platform.h"

// A test's bridge is the running engine's host while it lives; the desktop's comes back as it
// goes, unless the engine went first.
inline void becomeHost(engine::HostBridge& bridge) { engine::Engine::current().platform().installHost(&bridge); }
inline void stopBeingHost(const engine::HostBridge& bridge) {
    if (engine::Engine::exists() && &engine::Engine::current().host() == &bridge)
        engine::Engine::current().platform().installHost(nullptr);
}

// A host that has an activity and writes down every call made on it. It is the running engine's
// bridge while it lives.
class RecordingHost final : public engine::HostBridge {
public:
    struct Call {
        engine::HostHandle object;
        std::string method;
        std::vector<engine::HostValue> args;
    };
    static constexpr engine::HostHandle kPlayer{1};
    static constexpr engine::HostHandle kActivity{2};

    std::vector<Call> calls;

    RecordingHost() { becomeHost(*this); }
    ~RecordingHost() override { stopBeingHost(*this); }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    engine::HostHandle findClass(std::string_view name) override {
        return name == kPlayerClass ? kPlayer : engine::HostHandle{};
    }
    engine::HostHandle getStaticObjectField(engine::HostHandle cls, std::string_view field) override {
        return cls == kPlayer && field == kCurrentActivityField ? kActivity : engine::HostHandle{};
    }
    void callVoid(engine::HostHandle object, std::string_view method,
                  const std::vector<engine::HostValue>& args) override {
        calls.push_back({object, std::string(method), args});
    }

    int count(const std::string& method) const {
        int n = 0;
        for (const Call& c : calls) n += c.method == method;
        return n;
    }
};
