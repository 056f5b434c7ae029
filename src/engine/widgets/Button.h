#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

#include <glm/vec4.hpp>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/widgets/Widget.h"

namespace engine {

// A clickable area; its face is the Image on the same node, if any. A press that ends over the
// button is a click; while the pointer is held down on it the face is tinted by pressedTint.
//
// Code binds handlers to onClick. A template can bind one too: `clickOperation` names an
// operation of a behaviour on the `clickTarget` node (the button's own node when unset),
// registered in the behaviour's .cpp with
//
//     BUMPER_CLICK_OPERATION(audio2, musicBtn)
//
// A default button is what Enter (or a controller's A button) clicks.
class Button : public Widget {
public:
    using Operation = std::function<void(Component&)>;

    Signal<> onClick;
    bool interactable = true;
    bool defaultButton = false;
    glm::vec4 pressedTint{0.75f, 0.75f, 0.75f, 1.0f};
    WeakRef<Node> clickTarget;
    std::string clickOperation;

    // A click as the player makes it: handlers run only on a live, interactable button.
    void click();

    bool pressed() const { return pressed_ && isLive() && interactable; }
    void setPressed(bool pressed) { pressed_ = pressed; }

    void reflect(Fields& fields) override;
    void onDisable() override { pressed_ = false; }

    template <class T>
    static bool addOperation(std::string name, void (T::*operation)()) {
        return addOperationCall(typeid(T), std::move(name),
                                [operation](Component& c) { (static_cast<T&>(c).*operation)(); });
    }
    // The click operation `name` of a behaviour of exactly this type, or null.
    static const Operation* findOperation(const std::type_info& type, std::string_view name);

private:
    static bool addOperationCall(const std::type_info& type, std::string name, Operation call);
    void callOperation();

    bool pressed_ = false;
    bool reportedMissing_ = false;
};

}  // namespace engine

#define BUMPER_CLICK_OPERATION(Type, operation)                             \
    namespace {                                                             \
    [[maybe_unused]] const bool clickOperation_##Type##_##operation =       \
        ::engine::Button::addOperation<Type>(#operation, &Type::operation); \
    }
