/*
 * Routes pointer and keyboard events to buttons and text fields. Pointer events go through hit,
 * which lays the canvases out afresh and searches from the topmost node down; handlerAbove then
 * climbs from that node to the component that reacts. The pressed button and focused field are
 * kept as weak references between events, so each use checks for null. Typed text goes to the
 * focused field, and setFocus is the path that announces a focus change to the platform.
 */
#include "engine/widgets/UiInput.h"

#include "engine/core/Node.h"
#include "engine/render/RenderWorld.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Widget.h"

namespace engine {

namespace {

bool takesPointers(const Node& node) {
    for (const Widget* w : node.getComponents<Widget>())
        if (w->isLive() && w->raycastTarget) return true;
    return false;
}

// The first component of type T at or above the hit node, inside its canvas.
template <class T>
T* handlerAbove(Node* node) {
    // Lets a label or picture inside a button pass its press up to the button. A component that is
    // not live does not stop the climb. The canvas's own node is still searched before the loop
    // breaks.
    for (Node* n = node; n; n = n->parent()) {
        if (T* c = n->getComponent<T>(); c && c->isLive()) return c;
        if (n->getComponent<Canvas>()) break;
    }
    return nullptr;
}

}  // namespace

std::vector<LaidOutNode> UiInput::layout(const Canvas& canvas) const {
    ++canvasLayouts_;
    return layoutCanvas(canvas, screenSize_);
}

Node* UiInput::hit(glm::vec2 position) const {
    const std::vector<Canvas*> canvases = canvasesInOrder(world_);
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        const std::vector<LaidOutNode> nodes = layout(**c);
        // Layout lists nodes in drawing order, so the reverse walk meets the topmost first. The
        // layout checks only each node's own active flag and adds the canvas's node unchecked;
        // activeInHierarchy also covers the ancestors.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            if (it->node->activeInHierarchy() && it->rect.contains(position) && takesPointers(*it->node))
                return it->node;
    }
    return nullptr;
}

bool UiInput::pointerDown(glm::vec2 position) {
    Node* target = hit(position);
    InputField* field = target ? handlerAbove<InputField>(target) : nullptr;
    // Focus moves before the button is pressed, so onEndEdit fires ahead of any click. A press on
    // empty space or on a field that is not interactable clears the focus too.
    setFocus(field && field->interactable ? field : nullptr);
    if (!target) return false;
    if (Button* button = handlerAbove<Button>(target); button && button->interactable) {
        button->setPressed(true);
        pressed_ = WeakRef<Button>(button);
    }
    // True even when nothing reacts: a plain panel still keeps the press from the game.
    return true;
}

void UiInput::pointerMove(glm::vec2 position) {
    Button* button = pressed_.get();
    if (!button) return;
    // The face shows pressed only while the pointer stays on the button.
    Node* target = hit(position);
    // pressed_ is kept when the pointer slides off, so sliding back shows the button pressed
    // again.
    button->setPressed(target && handlerAbove<Button>(target) == button);
}

void UiInput::pointerUp(glm::vec2 position) {
    Button* button = pressed_.get();
    // Cleared before click() runs, so a click handler finds no press still held.
    pressed_.reset();
    if (!button) return;
    button->setPressed(false);
    Node* target = hit(position);
    if (target && handlerAbove<Button>(target) == button) button->click();
}

void UiInput::textInput(const std::string& text) {
    if (InputField* f = focused()) f->insert(text);
}

void UiInput::textEditing(const std::string& composition) {
    if (InputField* f = focused()) f->setComposition(composition);
}

void UiInput::backspace() {
    InputField* f = focused();
    // While composing, the input method itself handles the key.
    if (f && f->composition().empty()) f->backspace();
}

void UiInput::submit() { setFocus(nullptr); }

Button* UiInput::defaultButton() const {
    const std::vector<Canvas*> canvases = canvasesInOrder(world_);
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        const std::vector<LaidOutNode> nodes = layout(**c);
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            for (Button* b : it->node->getComponents<Button>())
                if (b->defaultButton && b->interactable && b->isLive()) return b;
    }
    return nullptr;
}

void UiInput::confirm() {
    if (const InputField* f = focused()) {
        if (f->composition().empty()) submit();
        return;
    }
    if (Button* button = defaultButton()) button->click();
}

void UiInput::setFocus(InputField* field) {
    InputField* current = focused();
    if (current == field) return;
    // Replaced before the fields are told: setFocused(false) emits onEndEdit, and a listener that
    // calls focused() then sees the new field.
    focused_ = WeakRef<InputField>(field);
    if (current) current->setFocused(false);
    if (field) field->setFocused(true);
    focusChanged.emit(field);
}

Rect UiInput::focusedRect() const {
    InputField* f = focused();
    if (!f) return {};
    Canvas* canvas = Canvas::of(f->node());
    if (!canvas) return {};
    for (const LaidOutNode& n : layout(*canvas))
        if (n.node == &f->node()) return n.rect;
    // Reached when the layout left the field's node out, as under an inactive parent.
    return {};
}

UiInput::FieldOnScreen UiInput::fieldOnScreen() const {
    const std::vector<Canvas*> canvases = canvasesInOrder(world_);
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        const std::vector<LaidOutNode> nodes = layout(**c);
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            if (!it->node->activeInHierarchy()) continue;
            InputField* field = it->node->getComponent<InputField>();
            if (!field || !field->interactable || !field->isLive()) continue;
            // A page over the field takes the tap instead.
            Node* target = hit(it->rect.center());
            // A covered field ends the search with an empty result; fields further down are not
            // tried. This hit lays canvases out again and so adds to canvasLayouts.
            if (!target || handlerAbove<InputField>(target) != field) return {};
            return {field, it->rect};
        }
    }
    return {};
}

void UiInput::reset() {
    if (Button* b = pressed_.get()) b->setPressed(false);
    pressed_.reset();
    // Goes round setFocus: the field still emits onEndEdit, but focusChanged stays silent.
    if (InputField* f = focused()) f->setFocused(false);
    focused_.reset();
}

}  // namespace engine
