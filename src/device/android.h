#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/platform/HostBridge.h"

// The handle on the host activity the game runs in, and three of its services: a page of more
// games, the privacy page and the native hook. Scene content binds the three operations to
// controls; the result pages reach the activity through the last one created.
class android : public engine::Component {
public:
    engine::HostHandle jc;  // the engine's player class on the host
    engine::HostHandle jo;  // the current activity, read from that class

    // The behaviour created last, or null once its node is gone.
    static inline android* _instance = nullptr;

    void Moregame();
    void Ys();
    void yuansheng();

    // Calls `method` without arguments on the activity of `_instance`; nothing when there is no
    // bridge behaviour or it has no activity (off the device).
    static void callOnInstance(std::string_view method);

    void onCreate() override;
    void onDestroy() override;

private:
    void call(std::string_view method) const;
};
