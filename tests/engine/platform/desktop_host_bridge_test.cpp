// Off the device the desktop stands in for the host activity: its "shake" rumbles a game
// controller, checked here on one of SDL's virtual controllers.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/platform/HostBridge.h"

namespace {

using engine::DesktopHostBridge;
using engine::HostBridge;
using engine::HostHandle;
using engine::HostValue;

TEST(DesktopHostBridge, OffersThePlayerClassAndItsActivityAndNothingElse) {
    DesktopHostBridge desktop;
    const HostHandle player = desktop.findClass(HostBridge::kPlayerClass);
    EXPECT_TRUE(player);
    EXPECT_TRUE(desktop.currentActivity());
    EXPECT_FALSE(desktop.findClass("java.lang.String"));
    EXPECT_FALSE(desktop.getStaticObjectField(player, "somethingElse"));
    EXPECT_FALSE(desktop.getStaticObjectField(HostHandle{}, HostBridge::kCurrentActivityField));
}

// A virtual controller that writes down the rumbles it is asked for.
class VirtualController {
public:
    VirtualController() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "rumble probe";
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualController*>(self)->rumbles.push_back(low > 0 || high > 0);
            return 0;
        };
        index_ = SDL_JoystickAttachVirtualEx(&desc);
    }
    ~VirtualController() {
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    }
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    bool attached() const { return index_ >= 0 && SDL_IsGameController(index_); }

    std::vector<bool> rumbles;  // one entry per rumble: true when it was not a stop

private:
    int index_ = -1;
};

TEST(DesktopHostBridge, ShakeRumblesAConnectedControllerWhileTheControllersAreUp) {
    DesktopHostBridge desktop;
    const HostHandle activity = desktop.currentActivity();
    const std::vector<HostValue> shake = {HostValue(std::int32_t{200})};

    // No window, so nobody brought the controllers up: the bridge does not either.
    desktop.callVoid(activity, "shake", shake);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);

    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        GTEST_SKIP() << "no game controller support: " << SDL_GetError();
    desktop.callVoid(activity, "shake", shake);  // no controller connected: nothing to do
    {
        VirtualController pad;
        ASSERT_TRUE(pad.attached()) << SDL_GetError();
        desktop.callVoid(activity, "shake", shake);
        EXPECT_EQ(pad.rumbles, std::vector<bool>{true});

        // Only "shake" on the activity, with a length, rumbles.
        desktop.callVoid(activity, "yuansheng", {});
        desktop.callVoid(activity, "shake", {});
        desktop.callVoid(activity, "shake", {HostValue(std::int32_t{0})});
        desktop.callVoid(desktop.findClass(HostBridge::kPlayerClass), "shake", shake);
        EXPECT_EQ(pad.rumbles, std::vector<bool>{true});
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
