#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// A handle on an object or class of the host the game runs in (on the phone, the Android
// activity, through Java). Empty when there is none.
struct HostHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const HostHandle&) const = default;
};

// An argument of a host call, boxed as the host's own type (a 32-bit integer is an Integer).
using HostValue = std::variant<bool, std::int32_t, std::int64_t, float, double, std::string>;

// The bridge into the host: a class by its full name, a static object field of it, and a call
// of an instance method by name with boxed arguments and no result. Calls on empty handles do
// nothing. Off the device the desktop bridge stands in for the host (see below).
class HostBridge {
public:
    // The engine's player class on the host and its static field holding the current activity.
    static constexpr const char* kPlayerClass = "org.bumperisland.engine.BumperPlayer";
    static constexpr const char* kCurrentActivityField = "currentActivity";

    virtual ~HostBridge() = default;

    virtual HostHandle findClass(std::string_view qualifiedName) = 0;
    virtual HostHandle getStaticObjectField(HostHandle hostClass, std::string_view field) = 0;
    virtual void callVoid(HostHandle object, std::string_view method, const std::vector<HostValue>& args) = 0;

    // The activity the game runs in, read through the player class; empty off the device.
    HostHandle currentActivity();
};

// Off the device: the player class and its activity exist, and the activity's "shake" (one
// integer, in milliseconds) rumbles the first connected game controller while the game has a
// window. Its other methods do nothing; other classes and fields are not there.
class DesktopHostBridge final : public HostBridge {
public:
    static constexpr HostHandle kPlayer{1};
    static constexpr HostHandle kActivity{2};

    HostHandle findClass(std::string_view qualifiedName) override;
    HostHandle getStaticObjectField(HostHandle hostClass, std::string_view field) override;
    void callVoid(HostHandle object, std::string_view method, const std::vector<HostValue>& args) override;
};

}  // namespace engine
