#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/widgets/Layout.h"

namespace engine {

class Button;
class Canvas;
class InputField;
class Node;
class RenderWorld;

// Pointer and keyboard input for the screen-space widgets: presses and clicks on buttons, the
// focus of text fields and the text typed into them. Positions are screen pixels, y up, origin
// at the bottom left, like the gesture service's. One per run, owned by the platform; it holds
// no widget alive.
class UiInput {
public:
    // The canvases are the render world's.
    explicit UiInput(const RenderWorld& world) : world_(world) {}

    void setScreenSize(glm::vec2 size) { screenSize_ = size; }
    glm::vec2 screenSize() const { return screenSize_; }

    // A press: true when a widget was under it (the press is the UI's, not the game's).
    bool pointerDown(glm::vec2 position);
    void pointerMove(glm::vec2 position);
    // A release over the pressed button clicks it.
    void pointerUp(glm::vec2 position);

    // The topmost node with a widget that takes pointers under this point, or null.
    Node* hit(glm::vec2 position) const;
    bool isOverWidget(glm::vec2 position) const { return hit(position) != nullptr; }

    void textInput(const std::string& text);
    void textEditing(const std::string& composition);
    void backspace();
    // The focused field loses the focus.
    void submit();
    // Enter (or a controller's A): ends editing the focused field, unless the input method is
    // composing (its Enter picks a candidate); with no field focused, clicks the default button.
    void confirm();
    // The topmost default button that is live and interactable under a live canvas, or null.
    Button* defaultButton() const;

    InputField* focused() const { return focused_.get(); }
    void setFocus(InputField* field);
    // Where the focused field is on the screen (for the input method's candidate window).
    Rect focusedRect() const;
    // The topmost field a tap would focus now, and where it is; null when there is none. A
    // browser keeps its text box there, for a phone opens its keyboard only for a box tapped.
    struct FieldOnScreen {
        InputField* field = nullptr;
        Rect rect;
    };
    FieldOnScreen fieldOnScreen() const;
    // The focus moved: the platform starts or stops text input.
    Signal<InputField*> focusChanged;

    // Forgets presses and focus (tests, scene changes).
    void reset();

    // Canvases laid out so far to find what is under a point (each costs a walk of its tree).
    std::uint64_t canvasLayouts() const { return canvasLayouts_; }

private:
    std::vector<LaidOutNode> layout(const Canvas& canvas) const;

    const RenderWorld& world_;
    glm::vec2 screenSize_{1280.0f, 720.0f};
    mutable std::uint64_t canvasLayouts_ = 0;
    WeakRef<Button> pressed_;
    WeakRef<InputField> focused_;
};

}  // namespace engine
