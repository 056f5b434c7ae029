/*
 * Names a widget's layout rectangle and touch switch to the field visitor, each under its member's
 * own name.
 */
#include "engine/widgets/Widget.h"

#include "engine/assets/Fields.h"

namespace engine {

void Widget::reflect(Fields& f) {
    f.field("anchorMin", anchorMin);
    f.field("anchorMax", anchorMax);
    f.field("pivot", pivot);
    f.field("anchoredPosition", anchoredPosition);
    f.field("sizeDelta", sizeDelta);
    f.field("raycastTarget", raycastTarget);
}

}  // namespace engine
