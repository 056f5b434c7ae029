#!/usr/bin/python3
"""Plays the browser build in a real browser: Debian's chromium, headless, drawing WebGL2 with
SwiftShader, driven through the DevTools protocol (Debian's python3-websocket) and checked by
looking at its screenshots, as tests/e2e/play_test.py checks the desktop game.

    browser_test.py WEB_FOLDER [BUMPER_EXECUTABLE]

WEB_FOLDER is what scripts/web builds (build/web). With the desktop game's executable, a match
it records headless is replayed in the browser and the two runs' match lines are compared (told,
not required: the two builds' maths libraries differ). The page is served on 127.0.0.1 by
web/serve.py. At 1280x720 with a mouse: the title, the menu, a typed name with an input-method
composition, the start, a swipe that turns the player's car, a match to the result page and
continue; the settings after a reload; an offline reload. At a phone's 390x844 with pixel ratio
3 and touch: the title, the menu, a match started with a tap and the phone turned on its side
mid-match. No console error, no WebGL error. It measures, in the same run, the download (raw
and compressed), the first frame (from localhost and at 10 Mbit/s), frames a second at both
sizes and the game's own work per frame, and prints them. Exit code 0 when all was seen, 1 when not, 77 (skipped) without chromium or
python3-websocket. Screenshots are kept when it fails (BUMPER_PLAY_SHOTS=DIR keeps them always).
"""
import base64
import importlib.util
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
try:
    import websocket  # Debian's python3-websocket
except ImportError:
    websocket = None

# The menu and the match's layout are the desktop test's own: where buttons are, what colours.
def load_play_test():
    spec = importlib.util.spec_from_file_location("play_test", os.path.join(ROOT, "tests", "e2e", "play_test.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


PLAY = load_play_test()


class layout:
    """The desktop test's pictures and places for a page of this size: its functions and colours,
    and the places of its layout under the names used here."""

    def __init__(self, width, height):
        L = PLAY.Layout(width, height)
        self.L, self.WIDTH, self.HEIGHT, self.SCALE = L, L.width, L.height, L.scale
        self.WORLD, self.NAME_FIELD, self.CONTINUE_BTN, self.TITLE = L.world(), L.name_field(), L.continue_btn(), L.title()
        self.at, self.box = L.at, L.box
        self.own_car_shown = PLAY.own_car_marked

    def Shot(self, data):
        return PLAY.Shot(data, self.L)

    def __getattr__(self, name):
        return getattr(PLAY, name)


class Failed(Exception):
    pass


def log(line):
    print(line, flush=True)


class DevTools:
    """One page of the browser, over its DevTools socket."""

    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.console = []
        self.errors = []

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == mine:
                if "error" in message:
                    raise Failed("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.event(message)

    def event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append(text)
            # The page's sounds are packed apart from the desktop's: each must still play.
            if params.get("type") == "error" or "GL_INVALID" in text or "WebGL:" in text or \
                    "not a playable sound" in text or "sound clip not found" in text:
                self.errors.append(text)
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            self.errors.append("exception: " + d.get("text", "") + " " + str(d.get("exception", {}).get("description", "")))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            text = entry.get("text", "")
            # The service worker's first fetch of a page it does not yet control is no error of ours.
            if entry.get("level") == "error" and "favicon" not in text:
                self.errors.append("browser: " + text)

    def eval(self, expression, timeout=30):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True,
                      timeout=timeout * 1000)
        if "exceptionDetails" in r:
            raise Failed("%s: %s" % (expression, r["exceptionDetails"].get("text")))
        return r.get("result", {}).get("value")

    def pump(self, seconds):
        """Lets events arrive for a while."""
        deadline = time.monotonic() + seconds
        self.ws.settimeout(0.05)
        try:
            while time.monotonic() < deadline:
                try:
                    self.event(json.loads(self.ws.recv()))
                except websocket.WebSocketTimeoutException:
                    pass
        finally:
            self.ws.settimeout(60)

    def close(self):
        self.ws.close()


class Browser:
    def __init__(self, tmp):
        chromium = shutil.which("chromium")
        args = [chromium, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--remote-debugging-port=0", "--user-data-dir=" + os.path.join(tmp, "profile"), "--no-first-run",
                "--no-default-browser-check", "--disable-background-timer-throttling",
                "--autoplay-policy=no-user-gesture-required", "--window-size=1280,720", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # chromium refuses to run as root in its sandbox
        self.stderr = open(os.path.join(tmp, "chromium.log"), "w+")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=self.stderr)
        deadline = time.monotonic() + 30
        self.port = None
        while time.monotonic() < deadline and self.port is None:
            time.sleep(0.2)
            self.stderr.seek(0)
            for line in self.stderr:
                if "DevTools listening on ws://" in line:
                    self.port = int(line.split("ws://")[1].split("/")[0].split(":")[1])
        if self.port is None:
            self.close()
            raise Failed("chromium did not start")

    def page(self):
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port) as r:
            targets = json.load(r)
        page = next(t for t in targets if t["type"] == "page")
        tools = DevTools(page["webSocketDebuggerUrl"])
        for domain in ("Runtime", "Log", "Page", "Network"):
            tools.call(domain + ".enable")
        return tools

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.stderr.close()


class Server:
    def __init__(self, folder, rate=0):
        env = dict(os.environ, BUMPER_SERVE_RATE=str(rate))
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "web", "serve.py"), folder, "0"],
                                     stdout=subprocess.PIPE, env=env, text=True)
        line = self.proc.stdout.readline()
        if "http://" not in line:
            raise Failed("the page's server did not start")
        self.url = line.split()[-1]

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class Run:
    """The page in one size, and how to look at it and touch it."""

    def __init__(self, tools, width, height, ratio, touch, shots):
        self.tools, self.width, self.height, self.ratio, self.touch = tools, width, height, ratio, touch
        self.play = layout(width * ratio, height * ratio)
        self.shots = shots
        tools.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                   mobile=touch)
        tools.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)

    def open(self, url, timeout=60):
        # The pictures looked for are the Chinese ones, whatever language the browser has.
        if "lang=" not in url:
            url += ("&" if "?" in url else "?") + "lang=zh"
        began = time.monotonic()
        self.tools.call("Page.navigate", url=url)
        deadline = began + timeout
        while time.monotonic() < deadline:
            try:
                first = self.tools.eval("typeof Module !== 'undefined' && Module.bumper && Module.bumper.firstFrame")
            except Failed:
                first = None
            if first:
                return first / 1000.0  # the page's clock starts with the navigation
            self.tools.pump(0.1)
        raise Failed("no first frame within %d s of %s" % (timeout, url))

    def shot(self):
        data = base64.b64decode(self.tools.call("Page.captureScreenshot", format="png")["data"])
        convert = self.play.imagemagick("convert")
        r = subprocess.run([convert, "png:-", "-depth", "8", "rgb:-"], input=data, capture_output=True)
        shot = self.play.Shot(r.stdout)
        shot.png = data
        return shot

    def keep(self, shot, what):
        if not self.shots or shot is None:
            return
        os.makedirs(self.shots, exist_ok=True)
        name = "%dx%d_" % (self.width, self.height) + "".join(c if c.isalnum() else "_" for c in what)[:60]
        with open(os.path.join(self.shots, name + ".png"), "wb") as f:
            f.write(shot.png)

    def wait_for(self, what, test, timeout):
        deadline = time.monotonic() + timeout
        shot = None
        while time.monotonic() < deadline:
            shot = self.shot()
            if test(shot):
                log("seen at %dx%d: %s" % (self.width, self.height, what))
                self.keep(shot, what)
                return shot
            self.tools.pump(0.2)
        self.keep(shot, "not seen " + what)
        raise Failed("not seen within %g s at %dx%d: %s" % (timeout, self.width, self.height, what))

    # Points come in device pixels, as the layout gives them; events take CSS pixels.
    def css(self, point):
        return point[0] / self.ratio, point[1] / self.ratio

    def click(self, point):
        x, y = self.css(point)
        if self.touch:
            self.tools.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
            self.tools.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        else:
            # SDL takes a press's place from the last move.
            self.tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
            self.tools.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
            self.tools.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=1)
        self.tools.pump(0.15)

    def swipe(self, start, end, steps=10, hold=0.0):
        (x0, y0), (x1, y1) = self.css(start), self.css(end)
        if self.touch:
            self.tools.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x0, "y": y0}])
        else:
            self.tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=x0, y=y0)
            self.tools.call("Input.dispatchMouseEvent", type="mousePressed", x=x0, y=y0, button="left", clickCount=1)
        for i in range(1, steps + 1):
            x, y = x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps
            if self.touch:
                self.tools.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": x, "y": y}])
            else:
                self.tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y, button="left", buttons=1)
            self.tools.pump(0.03)
        self.tools.pump(hold)
        if self.touch:
            self.tools.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        else:
            self.tools.call("Input.dispatchMouseEvent", type="mouseReleased", x=x1, y=y1, button="left", clickCount=1)

    def key(self, key, code, keycode):
        for kind in ("rawKeyDown", "keyUp"):
            self.tools.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=keycode)

    def rate(self, seconds=3.0):
        """Frames a second and the game's own work per frame (median and 95th percentile, ms)."""
        start = self.tools.eval("[Module.bumper.turns, performance.now(), Module.bumper.turnMs.length]")
        self.tools.pump(seconds)
        end = self.tools.eval("[Module.bumper.turns, performance.now()]")
        work = self.tools.eval("Module.bumper.turnMs.slice(-%d)" % max(1, end[0] - start[0]))
        fps = (end[0] - start[0]) / ((end[1] - start[1]) / 1000.0)
        work.sort()
        return fps, statistics.median(work), work[int(0.95 * (len(work) - 1))]


def result_shown(play, s):
    """The result page, popped open or standing still: the continue button, and the panel's blue
    edge just inside where the still panel ends."""
    edge = play.box((0.5, 0.5), (-308, 0), (10, 200))
    return s.share(play.CONTINUE_BTN, play.orange, 2) > 0.6 and s.share(edge, play.panel_blue, 1) > 0.6


def match_to_result(run, play, timeout=120):
    """Steers towards the camera, off the island, until the result page shows."""
    directions = [(0, 1), (-1, 0), (1, 0), (0, -1)]
    deadline = time.monotonic() + timeout
    turn = 0
    while time.monotonic() < deadline:
        d = directions[turn % len(directions)]
        turn += 1
        mid = (play.WIDTH // 2, play.HEIGHT // 2)
        run.swipe(mid, (mid[0] + int(d[0] * 200 * play.SCALE), mid[1] + int(d[1] * 200 * play.SCALE)))
        shot = run.shot()
        if result_shown(play, shot):
            log("seen at %dx%d: the result page" % (run.width, run.height))
            run.keep(shot, "the result page")
            return
        run.tools.pump(1.5)
        if result_shown(play, run.shot()):
            log("seen at %dx%d: the result page" % (run.width, run.height))
            return
    shot = run.shot()
    if result_shown(play, shot):
        return
    run.keep(shot, "not seen the result page")
    raise Failed("no result page within %d s" % timeout)


def title_shown(play):
    return lambda s: s.count(play.TITLE, play.yellow, 2) > 2000 * play.SCALE ** 2 and \
        s.count(play.TITLE, play.brown, 2) > 300 * play.SCALE ** 2


def stored_settings(tools):
    text = tools.eval("(function(){ try { return FS.readFile('/data/settings.json', {encoding: 'utf8'}); }"
                      " catch (e) { return ''; } })()")
    return json.loads(text) if text else {}


def desktop(tools, url, shots, figures):
    run = Run(tools, 1280, 720, 1, False, shots)
    play = run.play
    # A fast island shrink and a quick result page, as the desktop test plays it.
    address = url + "?" + "&".join("set=" + t for t in play.TUNING)
    figures["first frame from localhost (s)"] = run.open(address)
    steps = run.tools.eval("[Module.bumper.codeReady, Module.bumper.gameReady]")
    figures["from localhost: code compiled / game set up (s)"] = tuple((t or 0) / 1000.0 for t in steps)
    run.wait_for("the title over the sea", title_shown(play), 30)
    menu = run.wait_for("the menu with a rank and a name", play.menu_shown, 30)
    first_name = menu.mask(play.NAME_FIELD, play.dark_text)
    fps, median, p95 = run.rate()
    figures["1280x720 frames a second"] = fps
    figures["1280x720 game's work a frame, median / 95th percentile (ms)"] = (median, p95)

    run.click(play.at((0.5, 0), (0, 210)))
    if not tools.eval("document.activeElement === document.getElementById('textbox')"):
        raise Failed("the text box is not focused over the name field")
    for _ in range(8):
        run.key("Backspace", "Backspace", 8)
    tools.call("Input.insertText", text="Zed")
    # An input method composes "ni" and commits it as one character.
    tools.call("Input.imeSetComposition", text="ni", selectionStart=2, selectionEnd=2)
    tools.pump(0.2)
    tools.call("Input.insertText", text="你")
    run.key("Enter", "Enter", 13)
    run.wait_for("the typed name", play.steady(lambda s: s.mask(play.NAME_FIELD, play.dark_text),
                 lambda m: play.similar(m, first_name) < 0.6 and len(m) > 20), 15)
    if play.countdown_shown(run.shot()):
        raise Failed("Enter in the name field started the match")

    run.click(play.at((0.5, 0), (0, 100)))
    run.wait_for("the countdown", play.countdown_shown, 15)
    run.wait_for("the match with the player's car marked in the middle", lambda s: not play.countdown_shown(s) and
                 play.own_car_shown(s) and len(s.cars()) >= 2, 30)
    turned(run, play)
    match_to_result(run, play)
    run.wait_for("the result page standing still", play.steady(lambda s: s.mask(play.CONTINUE_BTN, play.orange, 2),
                 lambda m: len(m) > 0), 10)
    for attempt in range(3):
        run.click(play.at((0.5, 0.5), (-130, -200)))
        try:
            run.wait_for("the menu again", lambda s: play.menu_shown(s) and not result_shown(play, s), 10)
            break
        except Failed:
            if attempt == 2:
                raise
    name = stored_settings(tools).get("PlayerName")
    if name != "Zed你":
        raise Failed("the stored name is %r, not 'Zed你'" % name)
    log("seen: the name typed with an input method is stored")

    # Settings are in the browser's storage: a reload finds them.
    tools.eval("new Promise(function (done) { Module._bumper_save_settings(); FS.syncfs(false, done); })")
    run.open(url)
    run.wait_for("the menu after a reload", play.menu_shown, 40)
    if stored_settings(tools).get("PlayerName") != "Zed你":
        raise Failed("the name did not survive a reload")
    log("seen: the settings survive a reload")

    # Offline: the service worker has the page's files.
    tools.eval("navigator.serviceWorker.ready.then(function () { return true; })")
    tools.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
               uploadThroughput=-1)
    try:
        run.open(url)
        run.wait_for("the menu offline", play.menu_shown, 40)
    finally:
        tools.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                   uploadThroughput=-1)
    log("seen: an offline reload plays")


def replayed(tools, run, url, exe, tmp, figures):
    """A match recorded by the desktop build, replayed by the page: the match lines of both."""
    record = os.path.join(tmp, "match.jsonl")
    args = ["--matches", "1", "--seed", "8", "--set", "enemyCout=2", "--set", "timeStartToScaleMap=0"]
    desktop = subprocess.run([exe, "--headless", *args, "--record", record], capture_output=True, text=True,
                             timeout=300)
    if desktop.returncode != 0:
        raise Failed("the desktop build did not record its match: " + desktop.stderr[-500:])
    wanted = [line for line in desktop.stdout.splitlines() if line.startswith(("match ", "total "))]
    with open(record) as f:
        tools.eval("FS.writeFile('/data/match.jsonl', %s); true" % json.dumps(f.read()))
    tools.eval("new Promise(function (done) { FS.syncfs(false, function () { done(true); }); })")
    seen = len(tools.console)
    run.open(url + "?headless&replay=/data/match.jsonl")
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and not any(l.startswith("total ") for l in tools.console[seen:]):
        tools.pump(0.5)
    got = [line for line in tools.console[seen:] if line.startswith(("match ", "total "))]
    if not got:
        figures["desktop recording replayed in the browser"] = "no match lines: " + " | ".join(tools.console[seen:][-3:])
    elif got == wanted:
        figures["desktop recording replayed in the browser"] = "the same match lines"
    else:
        differ = next((i for i, (a, b) in enumerate(zip(wanted, got)) if a != b), min(len(wanted), len(got)))
        figures["desktop recording replayed in the browser"] = "differs at line %d: desktop %r, browser %r" % (
            differ + 1, wanted[differ] if differ < len(wanted) else None, got[differ] if differ < len(got) else None)
    log("seen: a desktop recording replayed in the browser: " + figures["desktop recording replayed in the browser"])


def turned(run, play):
    """A swipe to one side turns the player's car that way: the screen's picture of the world
    shifts the way the camera follows it. The car is in the middle at the start; after a swipe
    to the right and a second, the red of the player's car is right of the middle."""
    mid = (play.WIDTH // 2, play.HEIGHT // 2)
    run.swipe(mid, (mid[0] + int(220 * play.SCALE), mid[1]), hold=1.2)
    shot = run.shot()
    left = shot.count((0, play.WORLD[1], play.WIDTH // 2, play.HEIGHT), play.red, 2)
    right = shot.count((play.WIDTH // 2, play.WORLD[1], play.WIDTH, play.HEIGHT), play.red, 2)
    run.keep(shot, "after a swipe to the right")
    if right <= left:
        raise Failed("after a swipe to the right the player's car is not right of the middle (%d left, %d right)"
                     % (left, right))
    log("seen: a swipe to the right turns the player's car to the right (%d red right, %d left)" % (right, left))


def phone(tools, url, shots, figures):
    run = Run(tools, 390, 844, 3, True, shots)
    play = run.play
    tools.call("Storage.clearDataForOrigin", origin=url.rstrip("/"), storageTypes="service_workers,cache_storage")
    run.open(url + "?set=maxLandscpe=0")
    run.wait_for("the title on a phone", lambda s: s.count(play.WORLD, play.yellow, 4) > 200, 40)
    run.wait_for("the menu on a phone", lambda s: s.count(play.WORLD, play.orange, 4) > 500, 40)
    fps, median, p95 = run.rate()
    figures["390x844 at 3x (1170x2532) frames a second"] = fps
    figures["1170x2532 game's work a frame, median / 95th percentile (ms)"] = (median, p95)
    before = run.shot()
    run.click(play.at((0.5, 0), (0, 100)))
    tools.pump(2)
    after = run.shot()
    if play.similar(before.mask(play.WORLD, play.orange, 4), after.mask(play.WORLD, play.orange, 4)) > 0.9:
        run.keep(after, "not started by a tap")
        raise Failed("a tap on the start button did not start the match on a phone")
    run.keep(after, "the match started by a tap")
    log("seen: a tap starts the match on a phone")
    # The phone turned on its side mid-match: the picture fills the new shape.
    turned_phone = Run(tools, 844, 390, 3, True, shots)
    play = turned_phone.play
    turned_phone.wait_for("the match on a phone turned on its side",
                          lambda s: s.share(play.WORLD, play.grass, 8) > 0.05, 20)


def throttled(browser, folder, figures):
    """The first frame at 10 Mbit/s, from a fresh browser profile's point of view."""
    rate = 10_000_000 / 8
    server = Server(folder, rate)
    tools = browser.page()
    try:
        tools.call("Storage.clearDataForOrigin", origin=server.url.rstrip("/"), storageTypes="all")
        tools.call("Network.setCacheDisabled", cacheDisabled=True)
        run = Run(tools, 1280, 720, 1, False, None)
        figures["first frame at 10 Mbit/s (s)"] = run.open(server.url, timeout=60)
    finally:
        tools.close()
        server.close()


def download_sizes(folder):
    first = ["index.html", "bumper.js", "bumper.wasm", "bumper.data", "sw.js", "manifest.webmanifest", "icon-192.png"]
    raw = sum(os.path.getsize(os.path.join(folder, f)) for f in first)
    gz = sum(os.path.getsize(os.path.join(folder, f + ".gz")) for f in first)
    br = sum(os.path.getsize(os.path.join(folder, f + ".br")) for f in first)
    return raw, gz, br


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    folder = os.path.abspath(sys.argv[1])
    exe = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else None
    if not shutil.which("chromium") or websocket is None:
        log("skipped: chromium or python3-websocket is not installed (scripts/web installs them)")
        return SKIP
    if not os.path.isfile(os.path.join(folder, "bumper.wasm")):
        if os.environ.get("BUMPER_BROWSER_REQUIRED"):
            log("FAILED: %s holds no page (scripts/web builds it)" % folder)
            return 1
        log("skipped: %s holds no page (scripts/web builds it)" % folder)
        return SKIP
    tmp = tempfile.mkdtemp(prefix="bumper_browser_")
    shots = os.environ.get("BUMPER_PLAY_SHOTS") or os.path.join(tmp, "shots")
    figures = {}
    raw, gz, br = download_sizes(folder)
    figures["first download raw / gzip / brotli (MB)"] = (raw / 1e6, gz / 1e6, br / 1e6)
    began = time.monotonic()
    passed = False
    browser = server = tools = None
    try:
        browser = Browser(tmp)
        server = Server(folder)
        tools = browser.page()
        desktop(tools, server.url, shots, figures)
        if exe:
            replayed(tools, Run(tools, 1280, 720, 1, False, shots), server.url, exe, tmp, figures)
        phone(tools, server.url, shots, figures)
        tools.pump(0.5)
        if tools.errors:
            raise Failed("console errors:\n  " + "\n  ".join(tools.errors[:20]))
        tools.close()
        tools = None
        throttled(browser, folder, figures)
        for name, value in figures.items():
            if isinstance(value, tuple):
                shown = " / ".join("%.2f" % v for v in value)
            else:
                shown = value if isinstance(value, str) else "%.2f" % value
            log("measured: %s: %s" % (name, shown))
        log("passed in %.1f s" % (time.monotonic() - began))
        passed = True
        return 0
    except (Failed, subprocess.TimeoutExpired, OSError, websocket.WebSocketException) as e:
        log("FAILED after %.1f s: %s" % (time.monotonic() - began, e))
        if tools:
            log("the page's last lines:\n  " + "\n  ".join(tools.console[-25:]))
        log("screenshots and chromium's log are kept in " + tmp)
        return 1
    finally:
        if tools:
            tools.close()
        if server:
            server.close()
        if browser:
            browser.close()
        if passed and not os.environ.get("BUMPER_PLAY_SHOTS"):
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
