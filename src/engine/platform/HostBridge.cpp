#include "engine/platform/HostBridge.h"

namespace engine {

namespace {
HostBridge*& installed() {
    static HostBridge* bridge = nullptr;
    return bridge;
}
}  // namespace

HostHandle HostBridge::currentActivity() {
    const HostHandle player = findClass(kPlayerClass);
    if (!player) return {};
    return getStaticObjectField(player, kCurrentActivityField);
}

HostBridge& HostBridge::current() {
    static DesktopHostBridge desktop;
    return installed() ? *installed() : desktop;
}

void HostBridge::install(HostBridge* bridge) { installed() = bridge; }

}  // namespace engine
