#include "engine/platform/HostBridge.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

namespace {

constexpr Uint16 kRumbleStrength = 0xC000;

// The first connected game controller. One the window's event loop has not opened is opened
// here and stays open until SDL's controller subsystem goes down.
SDL_GameController* connectedController() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i))) return pad;
        if (SDL_GameController* pad = SDL_GameControllerOpen(i)) return pad;
    }
    return nullptr;
}

// Only a run with a window brings the controller subsystem up: headless runs and tests touch
// no device.
void rumble(std::int32_t milliseconds) {
    if (milliseconds <= 0 || SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
#ifdef __EMSCRIPTEN__
    // A phone's browser shakes the phone itself.
    EM_ASM(
        {
            if (navigator.vibrate) navigator.vibrate($0);
        },
        milliseconds);
#endif
    if (SDL_GameController* pad = connectedController())
        SDL_GameControllerRumble(pad, kRumbleStrength, kRumbleStrength, static_cast<Uint32>(milliseconds));
}

}  // namespace

HostHandle HostBridge::currentActivity() {
    const HostHandle player = findClass(kPlayerClass);
    if (!player) return {};
    return getStaticObjectField(player, kCurrentActivityField);
}

HostHandle DesktopHostBridge::findClass(std::string_view qualifiedName) {
    return qualifiedName == kPlayerClass ? kPlayer : HostHandle{};
}

HostHandle DesktopHostBridge::getStaticObjectField(HostHandle hostClass, std::string_view field) {
    return hostClass == kPlayer && field == kCurrentActivityField ? kActivity : HostHandle{};
}

void DesktopHostBridge::callVoid(HostHandle object, std::string_view method, const std::vector<HostValue>& args) {
    if (object != kActivity || method != "shake" || args.size() != 1) return;
    if (const auto* milliseconds = std::get_if<std::int32_t>(&args[0])) rumble(*milliseconds);
}

}  // namespace engine
