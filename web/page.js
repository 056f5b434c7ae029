// The page's side of the game, run before the game's own script: the options from the address,
// the storage, the loading bar, sound, the text box over the name field, vibration and timing.
(function () {
  var canvas = document.getElementById("canvas");
  var bar = document.querySelector("#loading div");
  var message = document.getElementById("message");
  var textbox = document.getElementById("textbox");

  // ?scene=TestScene&seed=7 is the command line --scene TestScene --seed 7; a name alone is a flag.
  // Only options that choose what is played: a link must not name the files the game writes.
  var fromAddress = ["scene", "seed", "lang", "set", "replay", "headless", "matches", "frames"];
  function addressArguments() {
    var args = [];
    new URLSearchParams(location.search).forEach(function (value, key) {
      if (fromAddress.indexOf(key) < 0) {
        console.warn("the address's option " + JSON.stringify(key) + " is not one a page takes: left out");
        return;
      }
      args.push("--" + key);
      if (value !== "") args.push(value);
    });
    return args;
  }

  // Fullscreen on request: a corner button where the browser allows it (not on an iPhone).
  var full = document.getElementById("fullscreen");
  function showFullscreenButton() {
    full.style.display = document.fullscreenEnabled && !document.fullscreenElement ? "block" : "none";
  }
  full.addEventListener("click", function () {
    document.documentElement.requestFullscreen().catch(function (err) {
      console.warn("fullscreen refused: " + err);
    });
  });
  document.addEventListener("fullscreenchange", showFullscreenButton);

  Module.canvas = canvas;
  // The first WebGL context can take a second to make (a browser starts its GPU process for it):
  // made now, it is ready by the time the game's code has downloaded and compiled. The game's
  // window takes it as it is, with the attributes it would have asked for.
  Module.preinitializedWebGLContext = canvas.getContext("webgl2", {
    alpha: false, antialias: false, depth: true, stencil: false, premultipliedAlpha: true,
    preserveDrawingBuffer: false, powerPreference: "default"
  });
  Module.arguments = ["--data-dir", "/data", "--size", Math.max(16, innerWidth) + "x" + Math.max(16, innerHeight)]
    .concat(addressArguments());
  // For the page's test: when the code was ready, when the game had set itself up, the first frame.
  Module.bumper = { turns: 0, turnMs: [], codeReady: null, gameReady: null, firstFrame: null, errors: [] };
  Module.onRuntimeInitialized = function () { Module.bumper.codeReady = performance.now(); };

  Module.setStatus = function (text) {
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
    if (m) bar.style.width = (100 * m[1] / m[2]) + "%";
  };
  Module.printErr = function (text) {
    console.warn(text);
  };
  Module.onAbort = function (what) {
    message.textContent = "The game stopped: " + what;
  };

  // The settings live in the browser's storage, copied in before the game starts.
  // The data file's loader may have put its own steps in already.
  Module.preRun = Module.preRun || [];
  Module.postRun = Module.postRun || [];
  Module.preRun.push(function () {
    ENV.BUMPER_FONT = "/fonts/game.ttf";
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    addRunDependency("bumper-storage");
    FS.syncfs(true, function (err) {
      if (err) console.warn("storage: " + err);
      removeRunDependency("bumper-storage");
    });
  });
  var syncing = false, again = false;
  function store() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn("storage: " + err);
      syncing = false;
      if (again) { again = false; store(); }
    });
  }
  Module.bumperSaved = store;
  function saveNow() {
    if (Module.calledRun) Module._bumper_save_settings();
  }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") saveNow();
  });
  addEventListener("pagehide", saveNow);

  Module.postRun.push(function () {
    Module.bumper.gameReady = performance.now();
    document.getElementById("loading").style.display = "none";
    message.textContent = "";
    showFullscreenButton();
    requestAnimationFrame(function () { Module.bumper.firstFrame = performance.now(); });
  });

  // Browsers start sound only from a gesture, and a touch's start does not count as one.
  function unlockSound() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  ["touchend", "pointerup", "keydown"].forEach(function (type) {
    addEventListener(type, unlockSound, true);
  });

  // The name field: a text box at its place brings up a phone's keyboard and input methods.
  function call(name, text) {
    Module.ccall(name, null, text === undefined ? [] : ["string"], text === undefined ? [] : [text]);
  }
  var fullFont = null;
  function loadFullFont() {
    if (fullFont) return;
    fullFont = fetch("font-full.ttc").then(function (r) {
      if (!r.ok) throw new Error(r.status);
      return r.arrayBuffer();
    }).then(function (data) {
      FS.writeFile("/fonts/full.ttc", new Uint8Array(data));
      call("bumper_use_font", "/fonts/full.ttc");
    }).catch(function (err) { console.warn("the full font cannot be loaded: " + err); });
  }
  function placeBox(x, y, w, h) {
    var r = canvas.getBoundingClientRect();
    textbox.style.left = (r.left + x) + "px";
    textbox.style.top = (r.top + y) + "px";
    textbox.style.width = Math.max(w, 1) + "px";
    textbox.style.height = Math.max(h, 1) + "px";
    textbox.style.display = "block";
  }
  // Where a tap would focus a field, while none is being typed into: the box waits there, so the
  // tap lands on it and a phone (iOS above all) opens its keyboard.
  var waiting = null;
  Module.bumperPlaceTextBox = function (x, y, w, h) {
    waiting = w > 0 ? [x, y, w, h] : null;
    if (document.activeElement === textbox) return;
    if (waiting) placeBox(x, y, w, h);
    else textbox.style.display = "none";
  };
  var typing = false;
  textbox.addEventListener("focus", function () {
    // The player tapped the waiting box: the game's field takes the focus, as from a click.
    if (!typing) call("bumper_tap_field");
  });
  Module.bumperTextBox = function (on, x, y, w, h) {
    typing = on;
    if (!on) {
      textbox.blur();
      canvas.focus();
      if (waiting) placeBox.apply(null, waiting);
      else textbox.style.display = "none";
      return;
    }
    loadFullFont();
    placeBox(x, y, w, h);
    textbox.value = " ";  // something for a phone keyboard's backspace to delete
    if (document.activeElement !== textbox) textbox.focus();
  };
  var composing = false;
  textbox.addEventListener("compositionstart", function () { composing = true; });
  textbox.addEventListener("compositionupdate", function (e) { call("bumper_compose", e.data || ""); });
  textbox.addEventListener("compositionend", function (e) {
    composing = false;
    call("bumper_compose", "");
    if (e.data) call("bumper_text", e.data);
    textbox.value = " ";
  });
  textbox.addEventListener("beforeinput", function (e) {
    if (composing || e.isComposing) return;
    if (e.inputType === "insertText" && e.data) call("bumper_text", e.data);
    else if (e.inputType === "deleteContentBackward") call("bumper_backspace");
    else if (e.inputType === "insertLineBreak") call("bumper_confirm");
    e.preventDefault();
  });
  // The game's own key handling (SDL's, on the window) would type the letters a second time.
  ["keydown", "keypress", "keyup"].forEach(function (type) {
    textbox.addEventListener(type, function (e) {
      e.stopPropagation();
      if (type !== "keydown" || composing || e.isComposing) return;
      if (e.key === "Enter") { call("bumper_confirm"); e.preventDefault(); }
      else if (e.key === "Backspace") { call("bumper_backspace"); e.preventDefault(); }
    });
  });

  // The game's own work per frame, and frames counted, for the page's test.
  Module.bumperTurn = function (ms) {
    var b = Module.bumper;
    b.turns++;
    b.turnMs.push(ms);
    if (b.turnMs.length > 2000) b.turnMs.splice(0, 1000);
  };
})();
