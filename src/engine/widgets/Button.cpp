/*
 * Delivers a click in two steps: first to handlers bound to onClick in code, then to the operation
 * a template names by string. Named operations sit in one table shared by all buttons, which
 * addOperationCall fills and findOperation searches by exact component type and name.
 */
#include "engine/widgets/Button.h"

#include <map>
#include <typeindex>
#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
using Key = std::pair<std::type_index, std::string>;
// A function-local static is built on first use, so registrations that run during static
// initialisation of other source files find it ready.
std::map<Key, Button::Operation>& operations() {
    static std::map<Key, Button::Operation> table;
    return table;
}
}  // namespace

void Button::click() {
    if (!isLive() || !interactable) return;
    // A handler that closes the button's page only asks for it: the page goes at the end of the
    // frame, so the operation named in the template still runs.
    onClick.emit();
    callOperation();
}

void Button::callOperation() {
    if (clickOperation.empty()) return;
    // Names are copied and nodes held weakly because an operation may destroy the target or this
    // button.
    const WeakRef<Node> target = clickTarget ? clickTarget : WeakRef<Node>(&node());
    const std::string operation = clickOperation;
    const std::string buttonName = node().name();
    const WeakRef<Button> self(this);
    bool received = false;
    // Target and component count are read again on each pass, since the previous call may have
    // changed both. Every live component with a matching operation is called.
    for (std::size_t i = 0;; ++i) {
        Node* n = target.get();
        if (!n || i >= n->components().size()) break;
        Component& c = *n->components()[i];
        if (!c.isLive()) continue;
        if (const Operation* call = findOperation(typeid(c), operation)) {
            received = true;
            (*call)(c);
        }
    }
    // One error per button; self is tested before its flag is touched.
    if (received || !self || self->reportedMissing_) return;
    self->reportedMissing_ = true;
    log::error("Button on node '" + buttonName + "': no live behaviour on node '" +
               (target ? target->name() : std::string("(gone)")) + "' takes the click operation '" + operation + "'");
}

bool Button::addOperationCall(const std::type_info& type, std::string name, Operation call) {
    operations()[Key(std::type_index(type), std::move(name))] = std::move(call);
    return true;
}

const Button::Operation* Button::findOperation(const std::type_info& type, std::string_view name) {
    auto it = operations().find(Key(std::type_index(type), std::string(name)));
    return it == operations().end() ? nullptr : &it->second;
}

void Button::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("interactable", interactable);
    f.field("defaultButton", defaultButton);
    f.field("pressedTint", pressedTint);
    f.field("clickTarget", clickTarget);
    f.field("clickOperation", clickOperation);
}

}  // namespace engine

using engine::Button;
BUMPER_COMPONENT(Button)
