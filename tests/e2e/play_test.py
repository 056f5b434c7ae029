#!/usr/bin/env python3
"""Plays Bumper Island the way a player does: the real executable in a real X server (Xvfb,
software OpenGL), driven only from outside with real input events (xdotool) and checked by
looking at the screen (ImageMagick's import), at the settings file it leaves behind and at the
steps of the game it tells with -v ("frame 312: countdown").

    play_test.py BUMPER_EXECUTABLE [SCREENSHOT_FOLDER]

Three runs: a new player in Chinese (LANG unset) from the title through a match to the next
menu; the same player again under LANG=en_US.UTF-8, who finds the choices of the first run, no
steering hint, and every screen in English; and a won match in English played by the autopilot
(--matches 1), for the title and the win page. The screen of each milestone is kept as a PNG in
the screenshot folder (default: play_shots in the current folder), which the output names, on
failure too: the menu, the countdown, the match and the result page in Chinese, and the menu and
the result page in English, at 1280x720, 720x1280 and 1920x1080; the others at 1280x720.

Milestones wait on the game's own steps, never on the clock: when the game reaches a step, the
test takes the focus from its window, which stops the game's time while it goes on drawing, and
looks; until what it looks for is there, it gives the game short turns of focus. While the game
stands still the window is resized to each size and looked at again. The only clock is a
generous guard over each run (BUMPER_PLAY_GUARD seconds, default 600), for a game that hangs.

Exit code 0 when every milestone was seen, 1 when one was not, 77 (skipped) when Xvfb, xdotool
or ImageMagick is missing.

Where to click and where to look is worked out from the layouts the game ships: a 1280 x 720
reference canvas (720 x 1280 on a screen taller than wide, except the start scene's) scaled to
fit the window ("expand"), with each widget's anchor and offset as in assets/scenes/*.json and
assets/Prefab/*.json.
"""
import functools
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
# Where the game is played (and clicked), and the other sizes each screen is looked at in.
BASE = (1280, 720)
SIZES = [BASE, (720, 1280), (1920, 1080)]
# The X screen holds every size; the window sits at its top left.
SCREEN = (1920, 1280)
GUARD = float(os.environ.get("BUMPER_PLAY_GUARD", "600"))

# The matches are played with the island's obstacles left out (no tree hides a car from the
# count, no rock stops the car on its way to the water) and short waits between the pages,
# through real tuning settings.
TUNING = ["maxLandscpe=0", "showTimeGap=0.05", "delayTimeToShowGameOverPage=0.5"]
# The autopilot's match for the win page: one computer car, fast cars on an island that soon
# shrinks, a short countdown, and a win page that stays long enough to be looked at on a slow
# machine (the autopilot goes on by itself).
WIN_TUNING = ["maxLandscpe=0", "enemyCout=1", "timeStartToScaleMap=3", "originalSpeed=3", "readyTime=0.5",
              "showPrePlayPageTime=1", "delayTimeToShowGameOverPage=0.5", "winPageStayTime=10"]
ENGLISH = "en_US.UTF-8"


class Failed(Exception):
    pass


BEGAN = time.monotonic()


def log(line):
    print("%6.1f s  %s" % (time.monotonic() - BEGAN, line), flush=True)


class Layout:
    """Where widgets are in a window of this size: anchor (fractions of the window, y up) plus an
    offset of the widget's centre in reference pixels (y up), in window pixels (y down)."""

    def __init__(self, width, height, portrait_layout=True):
        self.width, self.height = width, height
        ref = (720, 1280) if portrait_layout and height > width else (1280, 720)
        self.scale = min(width / ref[0], height / ref[1])

    def at(self, anchor, offset=(0, 0)):
        x = anchor[0] * self.width + offset[0] * self.scale
        y = anchor[1] * self.height + offset[1] * self.scale
        return int(round(x)), int(round(self.height - y))

    def box(self, anchor, offset, size):
        """A widget's rectangle: (x0, y0, x1, y1)."""
        cx, cy = self.at(anchor, offset)
        hw, hh = size[0] * self.scale / 2, size[1] * self.scale / 2
        return int(cx - hw), int(cy - hh), int(cx + hw), int(cy + hh)

    # The match scene's menu and playing display.
    def start_btn(self): return self.box((0.5, 0), (0, 100), (260, 96))
    def start_words(self): return self.box((0.5, 0), (0, 104), (200, 56))
    def left_btn(self): return self.at((0.5, 0.5), (-250, -20))
    def right_btn(self): return self.at((0.5, 0.5), (250, -20))
    def name_field(self): return self.box((0.5, 0), (0, 210), (340, 64))
    def rank_badge(self): return self.box((0.5, 1), (-160, -80), (120, 120))
    def rank_text(self): return self.box((0.5, 1), (30, -80), (240, 60))
    def shake_btn(self): return self.box((1, 1), (-66, -66), (50, 50))
    def music_btn(self): return self.box((1, 1), (-162, -66), (50, 50))
    def score_text(self): return self.box((0, 1), (184, -50), (320, 60))
    # The start scene's title picture (its lettering, not its transparent margin).
    def title(self): return self.box((0.5, 1), (0, -146), (460, 140))
    # The countdown's pictures, above the player's car in the middle of the screen.
    def countdown(self): return self.box((0.5, 0.5), (0, 220), (300, 200))
    # The result page: its panel (between its white middle and its buttons), its title and its
    # continue button.
    def result_panel(self): return self.box((0.5, 0.5), (0, -134), (500, 30))
    def result_title(self): return self.box((0.5, 0.5), (0, 220), (560, 64))
    def continue_btn(self): return self.box((0.5, 0.5), (-130, -200), (200, 70))
    # The win page's picture: the pale disc in its middle, which each of its pictures has whatever
    # the colour of its rays and the ground behind them.
    def win_disc(self): return self.box((0.5, 0.5), (0, 0), (240, 240))
    # The steering hint of a new player's first match: its words.
    def hint_words(self): return self.box((0.5, 0), (0, 120), (380, 50))

    # The 3D view below the top bar of buttons, and round the player's car in the middle.
    def world(self): return (0, int(110 * self.scale), self.width, self.height)

    def centre(self):
        w, h, s = self.width, self.height, self.scale
        return (w // 2 - int(260 * s), h // 2 - int(200 * s), w // 2 + int(260 * s), h // 2 + int(200 * s))

    def mid(self): return self.width // 2, self.height // 2

    def name(self): return "%dx%d" % (self.width, self.height)


def yellow(r, g, b): return r >= 225 and 180 <= g <= 235 and b <= 120
def brown(r, g, b): return 110 <= r <= 190 and 25 <= g <= 85 and b <= 45
def orange(r, g, b): return r >= 220 and 95 <= g <= 205 and b <= 100
def not_sky(r, g, b): return b < 200
def dark_text(r, g, b): return max(r, g, b) < 110
def white(r, g, b): return min(r, g, b) >= 225
def light_grey(r, g, b): return min(r, g, b) >= 185 and max(r, g, b) - min(r, g, b) < 25
def pale(r, g, b): return min(r, g, b) >= 180
def golden(r, g, b): return r >= 200 and 160 <= g <= 235 and b <= 140
def pink(r, g, b): return r >= 170 and 50 <= g <= 150 and 110 <= b <= 230 and r - g >= 70 and b - g >= 25
def red(r, g, b): return r >= 140 and g <= 95 and b <= 95 and r >= 2 * g
def green_face(r, g, b): return g >= r + 60 and g >= b + 30 and g >= 130
def grey(r, g, b): return abs(r - g) < 16 and abs(g - b) < 16 and 90 <= r <= 210
def dark_blue(r, g, b): return r <= 60 and 35 <= g <= 100 and 100 <= b <= 190
def panel_blue(r, g, b): return 20 <= r <= 70 and 55 <= g <= 100 and 95 <= b <= 170
def grass(r, g, b): return g >= r + 40 and g >= b + 25
# The cars' rubber rings and seats: dark and without colour.
def ring(r, g, b): return max(r, g, b) < 75 and max(r, g, b) - min(r, g, b) < 20
# The ring under the player's own car.
def marker(r, g, b): return r <= 120 and g >= 180 and b >= 180 and abs(g - b) < 40


class Shot:
    """One screenshot of the game's window, as raw RGB, with the layout of its size."""

    def __init__(self, data, layout):
        self.L = layout
        self.width, self.height = layout.width, layout.height
        if len(data) != self.width * self.height * 3:
            raise Failed("screenshot of %d bytes, not %s RGB" % (len(data), layout.name()))
        self.data = data
        self.seen_cars = None

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def count(self, rect, test, step=1):
        x0, y0, x1, y1 = rect
        d, n, w = self.data, 0, self.width
        for y in range(max(0, y0), min(self.height, y1), step):
            row = y * w
            for x in range(max(0, x0), min(w, x1), step):
                i = (row + x) * 3
                if test(d[i], d[i + 1], d[i + 2]):
                    n += 1
        return n

    def share(self, rect, test, step=1):
        x0, y0, x1, y1 = rect
        total = len(range(x0, x1, step)) * len(range(y0, y1, step))
        return self.count(rect, test, step) / max(1, total)

    def mask(self, rect, test, step=1):
        x0, y0, x1, y1 = rect
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(self.width, x1), min(self.height, y1)
        return {(x, y) for y in range(y0, y1, step) for x in range(x0, x1, step) if test(*self.pixel(x, y))}

    def cars(self):
        """Cars on the island: blobs of ring pixels, pieces closer than a car's size joined."""
        if self.seen_cars is None:
            self.seen_cars = self.find_cars()
        return self.seen_cars

    def find_cars(self):
        step, s = 2, self.L.scale
        # The name field's lettering is dark too.
        x0, y0, x1, y1 = self.L.name_field()
        points = {q for q in self.mask(self.L.world(), ring, step) if not (x0 <= q[0] < x1 and y0 <= q[1] < y1)}
        cars = [list(p) for p in blobs(points, step)]
        gap = 16 * s / 0.8
        joined = True
        while joined:
            joined = False
            for i in range(len(cars)):
                for j in range(i + 1, len(cars)):
                    a, b = cars[i], cars[j]
                    if a[0] - gap <= b[2] and b[0] - gap <= a[2] and a[1] - gap <= b[3] and b[1] - gap <= a[3]:
                        cars[i] = [min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]), a[4] + b[4]]
                        del cars[j]
                        joined = True
                        break
                if joined:
                    break

        # A car shows a dozen ring pixels or more (at half resolution) in a roundish, well filled
        # patch; the dark lines along an island's cliff are not cars, even where a bend makes
        # their box roundish (they fill a few hundredths of it, a car's ring a sixth or more).
        def car_like(c):
            w, h = c[2] - c[0], c[3] - c[1]
            cells = (w // step + 1) * (h // step + 1)
            return c[4] >= 12 * (s / 0.8) ** 2 and h > 3 * s / 0.8 and w <= 3 * h + 8 and c[4] >= 0.1 * cells
        return [c for c in cars if car_like(c)]


def blobs(points, step):
    """4-connected blobs of a point set on a grid of `step`: (x0, y0, x1, y1, size) each."""
    left, out = set(points), []
    while left:
        seed = left.pop()
        stack, x0, y0, x1, y1, n = [seed], seed[0], seed[1], seed[0], seed[1], 0
        while stack:
            x, y = stack.pop()
            n += 1
            x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
            for q in ((x + step, y), (x - step, y), (x, y + step), (x, y - step)):
                if q in left:
                    left.remove(q)
                    stack.append(q)
        out.append((x0, y0, x1, y1, n))
    return out


def similar(a, b):
    """How much two masks overlap, 0 to 1."""
    if not a and not b:
        return 1.0
    return len(a & b) / len(a | b)


# What each screen shows, in any window size.
def title_shown(s):
    return s.count(s.L.title(), yellow, 2) > 2000 * s.L.scale ** 2 and s.count(s.L.title(), brown, 2) > 300 * s.L.scale ** 2


def menu_shown(s):
    L = s.L
    return s.share(L.start_btn(), orange, 2) > 0.4 and s.share(L.rank_badge(), not_sky, 2) > 0.3 and \
        s.count(L.rank_text(), orange, 1) > 40 * L.scale ** 2 and s.count(L.name_field(), dark_text, 1) > 30 * L.scale ** 2


def countdown_shown(s):
    box = s.L.countdown()
    return s.count(box, dark_blue, 2) > 300 * s.L.scale ** 2 or s.count(box, orange, 2) > 2500 * s.L.scale ** 2


def hint_shown(s):
    # Its words are dimmed while the countdown's shade is over them.
    return s.count(s.L.hint_words(), light_grey, 1) > 120 * s.L.scale ** 2


def own_car(s):
    """The player's car: the largest car by the middle of the screen, or None."""
    mid = s.L.mid()
    near = [c for c in s.cars() if c[0] - 40 <= mid[0] <= c[2] + 40 and c[1] - 40 <= mid[1] <= c[3] + 40]
    return max(near, key=lambda c: c[4], default=None)


def own_car_marked(s):
    """The player's car in the middle of the screen, wearing its ring, and big enough to see which
    it is: at least 56 pixels across in a 1280 x 720 window, in proportion to the shorter side in
    others."""
    car = own_car(s)
    reach = int(120 * s.L.scale)
    mx, my = s.L.mid()
    marked = s.count((mx - reach, my - reach, mx + reach, my + reach), marker, 2)
    return car is not None and car[2] - car[0] >= 56 * min(s.width, s.height) / 720 and marked > 20 * s.L.scale ** 2


def countdown_over_marked_car(s):
    """The countdown with the player's car marked below it, not covered."""
    if not countdown_shown(s) or not own_car_marked(s):
        return False
    car, banner = own_car(s), s.L.countdown()
    return car[1] > banner[3]


def playing(s):
    return not countdown_shown(s) and s.count(s.L.score_text(), white) > 40 * s.L.scale ** 2 and \
        own_car_marked(s) and len(s.cars()) >= 2


def result_shown(s):
    return s.share(s.L.continue_btn(), orange, 2) > 0.6 and s.share(s.L.result_panel(), panel_blue, 2) > 0.6


def win_shown(s):
    return s.share(s.L.win_disc(), pale, 2) > 0.6


# The words of each screen, as a mask to tell one language from another.
WORDS = {
    "title": lambda s: s.mask(s.L.title(), yellow, 2),
    "menu": lambda s: s.mask(s.L.start_words(), white) | s.mask(s.L.rank_text(), orange),
    "countdown": lambda s: s.mask(s.L.countdown(), white, 2),
    "play": lambda s: s.mask(s.L.score_text(), white),
    "result": lambda s: s.mask(s.L.result_title(), golden),
}


class Display:
    """A private X server for the test, as large as the largest window size."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            self.close()
            raise Failed("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        # The root window, which takes the focus from the game's.
        self.root = self.xdotool("search", "--maxdepth", "0", "--name", "").split()[0]

    def run(self, *args, timeout=30):
        return subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)

    def xdotool(self, *args):
        r = self.run("xdotool", *[str(a) for a in args])
        if r.returncode != 0:
            raise Failed("xdotool %s failed: %s" % (" ".join(map(str, args)), r.stderr.decode(errors="replace")))
        return r.stdout.decode()

    def click(self, point):
        self.xdotool("mousemove", point[0], point[1], "click", "1")

    def drag(self, start, end, steps=10):
        self.xdotool("mousemove", start[0], start[1], "mousedown", "1")
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            # Moves a frame or so apart, as a finger's are.
            self.xdotool("mousemove", x, y, "sleep", "0.02")
        self.xdotool("mouseup", "1")

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


# What a game under the sanitizers exits with when LeakSanitizer reports a leak.
LEAKS_REPORTED = 23
STEP_LINE = re.compile(r"^\[info\] frame (\d+): (.+)$")


class Game:
    """One run of the game in the display's window, with its log and its steps."""

    def __init__(self, display, exe, name, data_dir, tmp, language=None, tuning=TUNING, extra=()):
        self.display, self.name = display, name
        self.log_path = os.path.join(tmp, name + ".log")
        self.deadline = time.monotonic() + GUARD
        self.layout = Layout(*BASE)
        self.steps_seen = 0
        env = dict(display.env, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", LIBGL_ALWAYS_SOFTWARE="1")
        env.pop("XDG_DATA_HOME", None)
        # The default language's screens whatever the machine's locale, unless one is asked for.
        for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
            env.pop(variable, None)
        if language:
            env["LANG"] = language
        # Under the sanitizers a leak report ends the game with its own exit code, read by exit_code().
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "exitcode=%d" % LEAKS_REPORTED]))
        self.log_file = open(self.log_path, "w")
        cmd = [exe, "-v", "--size", "%dx%d" % BASE]
        if data_dir:
            cmd += ["--data-dir", data_dir]
        for t in tuning:
            cmd += ["--set", t]
        self.proc = subprocess.Popen(cmd + list(extra), env=env, stdout=self.log_file, stderr=subprocess.STDOUT)
        try:
            self.window = self.find_window()
        except BaseException:
            self.close()
            raise

    def find_window(self):
        r = self.display.run("xdotool", "search", "--sync", "--name", "^Bumper Island$", timeout=60)
        ids = r.stdout.decode().split()
        if not ids:
            raise Failed("the game's window did not appear")
        window = ids[0]
        self.display.xdotool("windowmove", "--sync", window, 0, 0)
        self.display.xdotool("windowfocus", "--sync", window)
        return window

    def guard(self):
        if time.monotonic() > self.deadline:
            raise Failed("%s: not over within the guard of %g s" % (self.name, GUARD))
        if not self.running():
            raise Failed("%s: the game ended (exit code %s)" % (self.name, self.proc.returncode))

    def running(self):
        return self.proc.poll() is None

    def lines(self):
        with open(self.log_path, errors="replace") as f:
            return f.read().splitlines()

    def steps(self):
        return [(int(m.group(1)), m.group(2)) for m in map(STEP_LINE.match, self.lines()) if m]

    def step(self):
        steps = self.steps()
        return steps[-1][1] if steps else None

    def language(self):
        for line in self.lines():
            if line.startswith("[info] language: "):
                return line.split()[2]
        return None

    def wait_step(self, step):
        """Until the game has come to `step` since the last step waited for; its frame."""
        while True:
            steps = self.steps()
            for i in range(self.steps_seen, len(steps)):
                if steps[i][1] == step:
                    self.steps_seen = i + 1
                    log("%s: frame %d: %s" % (self.name, steps[i][0], step))
                    return steps[i][0]
            self.guard()
            time.sleep(0.05)

    # The game's time stands still while its window has not the focus; it goes on drawing.
    def pause(self):
        self.display.xdotool("windowfocus", "--sync", self.display.root)

    def resume(self):
        self.display.xdotool("windowfocus", "--sync", self.window)

    def shot(self):
        r = self.display.run(imagemagick("import"), "-window", self.window, "-depth", "8", "rgb:-")
        if r.returncode != 0:
            raise Failed("import failed: " + r.stderr.decode(errors="replace"))
        return Shot(r.stdout, self.layout)

    def still_shot(self, tries=40):
        """A screenshot of the paused game once two in a row agree (it has drawn its last frame, at
        the window's size)."""
        last = None
        for _ in range(tries):
            try:
                shot = self.shot()
            except Failed:
                shot = None  # the window is still taking its new size
            if shot and last and shot.data == last.data:
                return shot
            last = shot
            self.guard()
            time.sleep(0.05)
        raise Failed("%s: the picture did not settle at %s" % (self.name, self.layout.name()))

    def resize(self, size, portrait_layout=True):
        self.display.xdotool("windowsize", "--sync", self.window, size[0], size[1])
        self.layout = Layout(size[0], size[1], portrait_layout)

    def quit(self, timeout=60):
        """Escape, as a player quits; the exit code."""
        self.display.xdotool("key", "Escape")
        return self.wait_exit(timeout)

    def wait_exit(self, timeout):
        try:
            return self.exit_code(self.proc.wait(timeout))
        except subprocess.TimeoutExpired:
            raise Failed("%s did not end within %d s" % (self.name, timeout))

    def exit_code(self, code):
        """The exit code, passing over a leak report whose every leak was made inside a library
        that was gone when LeakSanitizer looked (Mesa's GL driver under X11 keeps a few hundred
        bytes it never frees): the game's own code is not in such a report."""
        if code != LEAKS_REPORTED:
            return code
        lines = self.lines()
        report = lines[next(i for i, line in enumerate(lines) if "LeakSanitizer: detected memory leaks" in line):]
        frames = [line for line in report if re.match(r"\s+#[1-9]\d* ", line)]
        if not frames or any("<unknown module>" not in line for line in frames):
            raise Failed("%s: LeakSanitizer found leaks:\n%s" % (self.name, "\n".join(report[:40])))
        summary = next((line for line in report if line.startswith("SUMMARY")), "")
        log("%s: passed over, as made in an unloaded library: %s" % (self.name, summary))
        return 0

    def close(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()
        self.log_file.close()

    def tail(self):
        return "\n".join(self.lines()[-25:])


class Shots:
    """The folder where the screens are kept, and the words of each screen in the default language."""

    def __init__(self, folder):
        self.folder = folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.words = {}

    def keep(self, shot, name):
        path = os.path.join(self.folder, "".join(c if c.isalnum() or c in "-." else "_" for c in name)[:80] + ".png")
        subprocess.run([imagemagick("convert"), "-size", "%dx%d" % (shot.width, shot.height), "-depth", "8", "rgb:-",
                        path], input=shot.data, capture_output=True)


shots = None


def milestone(game, what, step, look, sizes=(BASE,), screen=None, portrait_layout=True):
    """The game at `step`, looked at while it stands still until `look` holds, then at each of
    `sizes`: each picture is kept, and with `screen` its words are compared with the default
    language's. Returns the picture at the size played in."""
    game.wait_step(step)
    shot = None
    try:
        while True:
            game.pause()
            shot = game.still_shot()
            if look(shot):
                break
            if game.step() != step:
                raise Failed("%s: the game went on from %s to %s before %s was seen" % (game.name, step, game.step(), what))
            game.resume()
            time.sleep(0.15)
        base = shot
        for size in sizes:
            if size != BASE:
                game.resize(size, portrait_layout)
                for _ in range(20):
                    shot = game.still_shot()
                    if look(shot):
                        break
                else:
                    raise Failed("%s: %s not seen at %s" % (game.name, what, game.layout.name()))
            shots.keep(shot, "%s-%s-%s" % (game.name, game.layout.name(), what))
            if screen:
                words(game, screen, shot)
        log("%s: seen: %s, at %s" % (game.name, what, ", ".join("%dx%d" % s for s in sizes)))
        if game.layout.name() != Layout(*BASE).name():
            game.resize(BASE)
            game.still_shot()
        game.resume()
        return base
    except Failed:
        if shot is not None:
            shots.keep(shot, "FAILED-%s-%s-%s" % (game.name, game.layout.name(), what))
        raise


def words(game, screen, shot):
    """The default language's words are kept; another language's must differ from them."""
    key = (screen, shot.L.name())
    mask = WORDS[screen](shot)
    if game.language() == "zh":
        shots.words[key] = mask
        return
    if key not in shots.words:
        return
    alike = similar(mask, shots.words[key])
    log("%s: the words of the %s at %s are %.0f %% alike the Chinese ones" % (game.name, screen, key[1], alike * 100))
    if alike > 0.5:
        raise Failed("%s: the words of the %s at %s are the Chinese ones (%.0f %% alike)" % (game.name, screen, key[1], alike * 100))


def wait_for(game, what, test):
    """Looks at the screen of the running game until test(shot) holds; returns that shot."""
    shot = None
    try:
        while True:
            game.guard()
            shot = game.shot()
            if test(shot):
                log("%s: seen: %s" % (game.name, what))
                shots.keep(shot, "%s-%s-%s" % (game.name, game.layout.name(), what))
                return shot
    except Failed:
        if shot is not None:
            shots.keep(shot, "FAILED-%s-%s" % (game.name, what))
        raise


def steady(look, test, times=3):
    """A test that holds once what `look` sees passes `test` on several screenshots in a row that
    agree with each other (a name still being typed changes between them)."""
    seen = []

    def check(shot):
        m = look(shot)
        if not test(m) or (seen and similar(seen[-1], m) < 0.95):
            seen.clear()
        if test(m):
            seen.append(m)
        return len(seen) >= times
    return check


def expect_language(game, language):
    while game.language() is None:
        game.guard()
        time.sleep(0.05)
    if game.language() != language:
        raise Failed("%s: the game speaks %s, not %s" % (game.name, game.language(), language))


def press(game, press_once, leaving):
    """Presses a button until the game leaves the step `leaving`, as a player presses again when a
    press came too early (a page still popping up) or went unseen."""
    for _ in range(5):
        press_once()
        for _ in range(80):
            if game.step() != leaving:
                return
            game.guard()
            time.sleep(0.05)
    raise Failed("%s: pressing the button did not leave %s" % (game.name, leaving))


def steer_off(game):
    """Steers towards the camera, off the island; a player who is pushed back or stuck at a car
    swipes again, now and then a little aside."""
    directions = [(0, 1), (0, 1), (-1, 1), (0, 1), (1, 1)]
    turn = 0
    while game.step() == "play":
        d = directions[turn % len(directions)]
        mid, s = game.layout.mid(), game.layout.scale
        game.display.drag(mid, (mid[0] + int(d[0] * 200 * s), mid[1] + int(d[1] * 200 * s)))
        turn += 1
        for _ in range(30):
            if game.step() != "play":
                break
            game.guard()
            time.sleep(0.1)


def first_run(display, exe, data_dir, tmp):
    """A new player: the title, the menu, the choices, a match with the hint, the result page and
    the next menu, in Chinese."""
    game = Game(display, exe, "zh-first", data_dir, tmp)
    try:
        expect_language(game, "zh")
        milestone(game, "the title over the sea", "title", title_shown, screen="title")
        menu = milestone(game, "the menu with a rank and a name", "menu", menu_shown, SIZES, "menu")
        L = game.layout
        first_name = menu.mask(L.name_field(), dark_text)

        display.click(L.at((0.5, 0), (0, 210)))
        display.xdotool("key", "--delay", "30", *(["BackSpace"] * 8))
        display.xdotool("type", "--delay", "60", "Zed")
        display.xdotool("key", "Return")  # ends the editing, does not start the match
        name = wait_for(game, "the typed name", steady(lambda s: s.mask(s.L.name_field(), dark_text),
                        lambda m: similar(m, first_name) < 0.6 and len(m) > 20)).mask(L.name_field(), dark_text)
        if game.step() != "menu" or not menu_shown(game.shot()):
            raise Failed("Enter in the name field started the match")

        if menu.count(L.centre(), red, 2) < 10:
            raise Failed("the player's car is not red at first")
        for button in (L.right_btn(), L.right_btn(), L.left_btn(), L.left_btn(), L.left_btn()):  # 1 -> 3 -> 7
            display.click(button)
        wait_for(game, "the pink car (skin 7)", lambda s: s.count(s.L.centre(), pink, 2) > 15 and s.count(s.L.centre(), red, 2) < 10)

        if menu.share(L.shake_btn(), green_face, 1) < 0.2:
            raise Failed("vibration is not on at the first start")
        display.click(L.at((1, 1), (-66, -66)))
        wait_for(game, "vibration switched off", lambda s: s.share(s.L.shake_btn(), grey, 1) > 0.3)
        if menu.share(L.music_btn(), orange, 1) < 0.2:
            raise Failed("the music is not on at the first start")
        display.click(L.at((1, 1), (-162, -66)))
        wait_for(game, "music switched off", lambda s: s.share(s.L.music_btn(), grey, 1) > 0.3)

        press(game, lambda: display.click(L.at((0.5, 0), (0, 100))), "menu")
        milestone(game, "the countdown over the marked car, with the steering hint", "countdown",
                  lambda s: countdown_over_marked_car(s) and hint_shown(s), SIZES, "countdown")
        milestone(game, "the match with the player's car marked in the middle", "play", playing, SIZES, "play")
        steer_off(game)
        milestone(game, "the result page", "result page", result_shown, SIZES, "result")

        press(game, lambda: display.click(L.at((0.5, 0.5), (-130, -200))), "result page")
        again = milestone(game, "the menu again, the player's car alone on a new island", "menu",
                          lambda s: menu_shown(s) and len(s.cars()) == 1)
        island = similar(menu.mask(L.world(), grass, 4), again.mask(L.world(), grass, 4))
        if island < 0.85:
            log("seen: a different island (%.0f %% alike)" % (island * 100))
        else:
            # Eleven islands to draw from: one time in eleven it is the same one again.
            log("note: the same island came up again (%.0f %% alike)" % (island * 100))

        code = game.quit()
        if code != 0:
            raise Failed("the game exited with %d after Escape" % code)
        log("seen: Escape quits with exit code 0")
        return name
    except Exception:
        log(game.tail())
        raise
    finally:
        game.close()


def check_settings(data_dir):
    path = os.path.join(data_dir, "settings.json")
    with open(path) as f:
        stored = json.load(f)
    wanted = {"PlayerName": "Zed", "PlayerSkin": 7, "IsShake": 0, "music": 1, "FirstHintShown": 1}
    for key, value in wanted.items():
        if stored.get(key) != value:
            raise Failed("%s: %s is %r, not %r" % (path, key, stored.get(key), value))
    log("seen: the settings file keeps name, skin, vibration, music and the first steer")


def second_run(display, exe, data_dir, tmp, name):
    """The same player again, in English: the choices of the first run, no hint, every screen's
    words in English."""
    game = Game(display, exe, "en-second", data_dir, tmp, language=ENGLISH)
    try:
        expect_language(game, "en")
        milestone(game, "the menu in English with the first run's choices", "menu", lambda s: menu_shown(s) and
                  similar(s.mask(s.L.name_field(), dark_text), name) > 0.8 and s.count(s.L.centre(), pink, 2) > 15 and
                  s.share(s.L.shake_btn(), grey, 1) > 0.3 and s.share(s.L.music_btn(), grey, 1) > 0.3
                  if s.L.name() == "1280x720" else menu_shown(s), SIZES, "menu")
        press(game, lambda: display.xdotool("key", "Return"), "menu")
        milestone(game, "Enter pressing the start button: the countdown, with no steering hint", "countdown",
                  lambda s: countdown_over_marked_car(s) and not hint_shown(s), screen="countdown")
        milestone(game, "the match in English", "play", playing, screen="play")
        steer_off(game)
        milestone(game, "the result page in English", "result page", result_shown, SIZES, "result")
        code = game.quit()
        if code != 0:
            raise Failed("the second run exited with %d after Escape" % code)
    except Exception:
        log(game.tail())
        raise
    finally:
        game.close()


def winning_seed(exe, tmp):
    """A seed whose match the autopilot wins with WIN_TUNING, found headless: the first that wins
    within 5 s of play, else the quickest win."""
    wins = []
    for seed in range(1, 13):
        cmd = [exe, "-q", "--headless", "--matches", "1", "--seed", str(seed), "--json"]
        for t in WIN_TUNING:
            cmd += ["--set", t]
        r = subprocess.run(cmd, capture_output=True, timeout=300, cwd=tmp)
        for line in r.stdout.decode().splitlines():
            match = json.loads(line) if line.startswith('{"match"') else {}
            if match.get("place") == 1:
                if match["seconds"] < 5:
                    return seed
                wins.append((match["seconds"], seed))
    if not wins:
        raise Failed("the autopilot won none of its seeded matches")
    return min(wins)[1]


def third_run(display, exe, tmp):
    """A won match in English, played by the autopilot: the title and the win page."""
    seed = winning_seed(exe, tmp)
    log("the autopilot wins the match of seed %d" % seed)
    # A recording steps 1/60 s a frame, so the match in the window is the one played headless.
    record = os.path.join(tmp, "win.jsonl")
    game = Game(display, exe, "en-win", None, tmp, language=ENGLISH, tuning=WIN_TUNING,
                extra=["--matches", "1", "--seed", str(seed), "--record", record])
    try:
        expect_language(game, "en")
        milestone(game, "the title in English", "title", title_shown, screen="title")
        milestone(game, "the win page in English", "win page", win_shown)
        code = game.wait_exit(GUARD)
        if code != 0:
            raise Failed("the autopilot's run exited with %d" % code)
    except Exception:
        log(game.tail())
        raise
    finally:
        game.close()


@functools.lru_cache(maxsize=None)
def imagemagick(tool):
    """ImageMagick's own tool: another program of that name may come first on the PATH."""
    for folder in ("/usr/bin", *os.environ.get("PATH", "").split(os.pathsep)):
        path = os.path.join(folder, tool)
        if os.access(path, os.X_OK) and b"ImageMagick" in subprocess.run([path, "-version"], capture_output=True).stdout:
            return path
    return None


def missing_tools():
    missing = [t for t in ("Xvfb", "xdotool") if not shutil.which(t)]
    missing += ["ImageMagick's " + t for t in ("import", "convert") if not imagemagick(t)]
    return missing


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    exe = os.path.abspath(sys.argv[1])
    missing = missing_tools()
    if missing:
        log("skipped: %s not installed (scripts/setup installs them)" % ", ".join(missing))
        return SKIP
    # A test runner's timeout ends the test as a failure that still closes the game and the display.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    global shots
    shots = Shots(os.path.abspath(sys.argv[2] if len(sys.argv) == 3 else "play_shots"))
    log("screenshots are kept in " + shots.folder)
    began = time.monotonic()
    tmp = tempfile.mkdtemp(prefix="bumper_play_")
    display = Display()
    passed = False
    try:
        data_dir = os.path.join(tmp, "data")
        name = first_run(display, exe, data_dir, tmp)
        check_settings(data_dir)
        second_run(display, exe, data_dir, tmp, name)
        third_run(display, exe, tmp)
        log("passed in %.1f s" % (time.monotonic() - began))
        passed = True
        return 0
    except (Failed, subprocess.TimeoutExpired) as e:
        log("FAILED after %.1f s: %s" % (time.monotonic() - began, e))
        log("the game's logs are kept in %s, the screenshots in %s" % (tmp, shots.folder))
        return 1
    finally:
        display.close()
        if passed:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
