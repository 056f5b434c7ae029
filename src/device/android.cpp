#include "device/android.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/run/Engine.h"
#include "engine/widgets/Button.h"

void android::Moregame() { call("moregame"); }

void android::Ys() { call("yinsi"); }

void android::yuansheng() { call("yuansheng"); }

void android::callOnInstance(std::string_view method) {
    if (_instance) _instance->call(method);
}

void android::call(std::string_view method) const {
    if (!jo) return;
    engine::Engine::current().host().callVoid(jo, method, {});
}

// The instance is taken first, so that it is there even when the host has nothing to give.
void android::onCreate() {
    _instance = this;
    engine::HostBridge& host = engine::Engine::current().host();
    jc = host.findClass(engine::HostBridge::kPlayerClass);
    jo = host.getStaticObjectField(jc, engine::HostBridge::kCurrentActivityField);
}

// A newer bridge behaviour keeps its place when an older one goes.
void android::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

BUMPER_COMPONENT(android)
BUMPER_CLICK_OPERATION(android, Moregame)
BUMPER_CLICK_OPERATION(android, Ys)
BUMPER_CLICK_OPERATION(android, yuansheng)
