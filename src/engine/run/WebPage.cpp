// What the page's script (web/page.js) calls in the game: only the browser build has a page.
#ifdef __EMSCRIPTEN__

#include <cstdlib>
#include <string>

#include <emscripten.h>

#include "engine/input/InputRecording.h"
#include "engine/render/TextRasterizer.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/UiInput.h"

extern "C" {

// The page has fetched the full font for a typed name: texts drawn from now on use it.
EMSCRIPTEN_KEEPALIVE void bumper_use_font(const char* path) {
    setenv("BUMPER_FONT", path, 1);
    engine::Engine::current().text().shutdown();
}

// The tab goes out of sight, where it gets no frames and may be closed.
EMSCRIPTEN_KEEPALIVE void bumper_save_settings() { engine::Engine::current().settings().flush(); }

// The page's text box over the name field: what the phone's keyboard or the input method typed.
EMSCRIPTEN_KEEPALIVE void bumper_text(const char* text) { engine::Engine::current().input().textInput(text); }
EMSCRIPTEN_KEEPALIVE void bumper_compose(const char* text) { engine::Engine::current().input().textEditing(text); }
EMSCRIPTEN_KEEPALIVE void bumper_backspace() { engine::Engine::current().input().backspace(); }
EMSCRIPTEN_KEEPALIVE void bumper_confirm() { engine::Engine::current().input().confirm(); }

// The waiting text box was tapped: the tap goes to the field under it, as a click would.
EMSCRIPTEN_KEEPALIVE void bumper_tap_field() {
    engine::Engine& engine = engine::Engine::current();
    const engine::UiInput::FieldOnScreen found = engine.ui().fieldOnScreen();
    if (!found.field) return;
    engine.input().pointerDown(found.rect.center());
    engine.input().pointerUp(found.rect.center());
}
}

#endif
