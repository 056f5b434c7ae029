#!/usr/bin/env python3
"""Plays Bumper Island the way a player does: the real executable in a real X server (Xvfb,
software OpenGL), driven only from outside with real input events (xdotool) and checked only by
looking at the screen (ImageMagick's import) and at the settings file it leaves behind.

    play_test.py BUMPER_EXECUTABLE

Exit code 0 when every milestone was seen, 1 when one was not, 77 (skipped) when Xvfb, xdotool
or ImageMagick is missing. Milestones are waited for by looking, with a timeout each. With
BUMPER_PLAY_SHOTS=DIR, the screenshot of each milestone (and the last one before a failure) is
kept there as a PNG.

Where to click and where to look is worked out from the layouts the game ships: a 1280 x 720
reference canvas (720 x 1280 in portrait) that is scaled to fit the window ("expand"), with each widget's anchor and
offset as in assets/scenes/PreScene.json and assets/Prefab/*.json.
"""
import functools
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
# The window fills the X screen; BUMPER_PLAY_SIZE=WxH plays at another size (the checks follow
# the layout there; a portrait screen narrows the 3D view, so not every car may be seen).
WIDTH, HEIGHT = (int(v) for v in os.environ.get("BUMPER_PLAY_SIZE", "1024x576").split("x"))
# The menu and pages are laid out on a 1280 x 720 reference canvas, or on 720 x 1280 on a screen
# taller than wide.
REF_WIDTH, REF_HEIGHT = (720, 1280) if HEIGHT > WIDTH else (1280, 720)
SCALE = min(WIDTH / REF_WIDTH, HEIGHT / REF_HEIGHT)

# The match is played with the island's obstacles left out (no tree hides a car from the count,
# no rock stops the car on its way to the water) and faster cars, through real tuning settings.
TUNING = ["maxLandscpe=0", "showTimeGap=0.05", "delayTimeToShowGameOverPage=0.5"]


class Failed(Exception):
    pass


def log(line):
    print(line, flush=True)


# Where widgets are: anchor (fractions of the screen, y up) plus an offset of the widget's centre
# in reference pixels (y up). Returns window pixels (y down).
def at(anchor, offset=(0, 0)):
    x = anchor[0] * WIDTH + offset[0] * SCALE
    y = anchor[1] * HEIGHT + offset[1] * SCALE
    return int(round(x)), int(round(HEIGHT - y))


def box(anchor, offset, size):
    """A widget's rectangle in window pixels: (x0, y0, x1, y1)."""
    cx, cy = at(anchor, offset)
    hw, hh = size[0] * SCALE / 2, size[1] * SCALE / 2
    return int(cx - hw), int(cy - hh), int(cx + hw), int(cy + hh)


# The match scene's menu and playing display.
START_BTN = box((0.5, 0), (0, 100), (260, 96))
LEFT_BTN = at((0.5, 0.5), (-250, -20))
RIGHT_BTN = at((0.5, 0.5), (250, -20))
NAME_FIELD = box((0.5, 0), (0, 210), (340, 64))
RANK_BADGE = box((0.5, 1), (-70, -80), (120, 120))
RANK_TEXT = box((0.5, 1), (120, -80), (240, 60))
SHAKE_BTN = box((1, 1), (-66, -66), (50, 50))
MUSIC_BTN = box((1, 1), (-162, -66), (50, 50))
SCORE_TEXT = box((0, 1), (184, -50), (320, 60))
# The start scene's title picture (its lettering, not its transparent margin).
TITLE = box((0.5, 1), (0, -146), (460, 140))
# The countdown pictures, above the player's car in the middle of the screen.
COUNTDOWN = box((0.5, 0.5), (0, 220), (300, 200))
# The result page: its panel's edge and its continue button.
RESULT_EDGE = box((0.5, 0.5), (-315, 0), (20, 200))
CONTINUE_BTN = box((0.5, 0.5), (-130, -200), (200, 70))
# The steering hint of a new player's first match: its words.
HINT_WORDS = box((0.5, 0), (0, 120), (380, 50))
# The 3D view below the top bar of buttons.
WORLD = (0, int(110 * SCALE), WIDTH, HEIGHT)
CENTRE = (WIDTH // 2 - int(260 * SCALE), HEIGHT // 2 - int(200 * SCALE), WIDTH // 2 + int(260 * SCALE), HEIGHT // 2 + int(200 * SCALE))


def yellow(r, g, b): return r >= 225 and 180 <= g <= 235 and b <= 120
def brown(r, g, b): return 110 <= r <= 190 and 25 <= g <= 85 and b <= 45
def orange(r, g, b): return r >= 220 and 95 <= g <= 205 and b <= 100
def not_sky(r, g, b): return b < 200
def dark_text(r, g, b): return max(r, g, b) < 110
def white(r, g, b): return min(r, g, b) >= 225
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
    """One screenshot of the root window, as raw RGB."""

    def __init__(self, data):
        if len(data) != WIDTH * HEIGHT * 3:
            raise Failed("screenshot of %d bytes, not %dx%d RGB" % (len(data), WIDTH, HEIGHT))
        self.data = data

    def pixel(self, x, y):
        i = (y * WIDTH + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def count(self, rect, test, step=1):
        x0, y0, x1, y1 = rect
        d, n = self.data, 0
        for y in range(max(0, y0), min(HEIGHT, y1), step):
            row = y * WIDTH
            for x in range(max(0, x0), min(WIDTH, x1), step):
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
        return {(x, y) for y in range(y0, y1, step) for x in range(x0, x1, step) if test(*self.pixel(x, y))}

    def cars(self):
        """Cars on the island: blobs of ring pixels, pieces closer than a car's size joined."""
        step = 2
        # The name field's lettering is dark too.
        x0, y0, x1, y1 = NAME_FIELD
        points = {q for q in self.mask(WORLD, ring, step) if not (x0 <= q[0] < x1 and y0 <= q[1] < y1)}
        pieces = blobs(points, step)
        gap = 16 * SCALE / 0.8
        cars = []
        for p in pieces:
            cars.append(list(p))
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
            return (c[4] >= 12 * (SCALE / 0.8) ** 2 and h > 3 * SCALE / 0.8 and w <= 3 * h + 8
                    and c[4] >= 0.1 * cells)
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


class Display:
    """A private X server for one test."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp", "-noreset"],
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

    def run(self, *args, timeout=20):
        return subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)

    def shot(self):
        r = self.run(imagemagick("import"), "-window", "root", "-depth", "8", "rgb:-")
        if r.returncode != 0:
            raise Failed("import failed: " + r.stderr.decode(errors="replace"))
        return Shot(r.stdout)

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


class Game:
    def __init__(self, display, exe, data_dir, log_path, extra=()):
        self.display = display
        self.log_path = log_path
        env = dict(display.env, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", LIBGL_ALWAYS_SOFTWARE="1")
        env.pop("XDG_DATA_HOME", None)
        # The screens checked are the default language's, whatever the machine's locale.
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
            env.pop(name, None)
        self.log_file = open(log_path, "w")
        cmd = [exe, "--size", "%dx%d" % (WIDTH, HEIGHT), "--data-dir", data_dir]
        for t in TUNING:
            cmd += ["--set", t]
        self.proc = subprocess.Popen(cmd + list(extra), env=env, stdout=self.log_file, stderr=subprocess.STDOUT)
        try:
            self.window = self.find_window()
        except BaseException:
            self.close()
            raise

    def find_window(self):
        r = self.display.run("xdotool", "search", "--sync", "--name", "^Bumper Island$", timeout=30)
        ids = r.stdout.decode().split()
        if not ids:
            raise Failed("the game's window did not appear")
        geometry = self.display.xdotool("getwindowgeometry", "--shell", ids[0])
        g = dict(line.split("=", 1) for line in geometry.split())
        if (int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])) != (0, 0, WIDTH, HEIGHT):
            raise Failed("the window is not where the layout was worked out for: " + geometry)
        self.display.xdotool("windowfocus", "--sync", ids[0])
        return ids[0]

    def running(self):
        return self.proc.poll() is None

    def quit(self, timeout=20):
        """Escape, as a player quits; the exit code."""
        self.display.xdotool("key", "Escape")
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failed("Escape did not end the game within %d s" % timeout)

    def close(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()
        self.log_file.close()

    def tail(self):
        with open(self.log_path, errors="replace") as f:
            return "".join(f.readlines()[-25:])


# Where the screenshot of a milestone that was not seen goes, when BUMPER_PLAY_SHOTS is not set:
# the run's own folder, which a failed run keeps.
failure_dir = None


def keep(display, shot, what, failed=False):
    folder = os.environ.get("BUMPER_PLAY_SHOTS") or (failure_dir if failed else None)
    if not folder or shot is None:
        return
    os.makedirs(folder, exist_ok=True)
    name = "".join(c if c.isalnum() else "_" for c in what)[:60]
    subprocess.run([imagemagick("convert"), "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-", os.path.join(folder, name + ".png")],
                   input=shot.data, capture_output=True)


def wait_for(display, what, test, timeout, game=None):
    """Looks at the screen until test(shot) holds; returns that shot."""
    deadline = time.monotonic() + timeout
    shot = None
    while time.monotonic() < deadline:
        if game and not game.running():
            keep(display, shot, "ended before " + what, failed=True)
            raise Failed("the game ended while waiting for " + what)
        shot = display.shot()
        if test(shot):
            log("seen: " + what)
            keep(display, shot, what)
            return shot
    keep(display, shot, "not seen " + what, failed=True)
    raise Failed("not seen within %g s: %s" % (timeout, what))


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


def menu_shown(s):
    return s.share(START_BTN, orange, 2) > 0.4 and s.share(RANK_BADGE, not_sky, 2) > 0.3 and \
        s.count(RANK_TEXT, orange, 1) > 40 and s.count(NAME_FIELD, dark_text, 1) > 30


def countdown_shown(s):
    return s.count(COUNTDOWN, dark_blue, 2) > 300 * SCALE ** 2 or s.count(COUNTDOWN, orange, 2) > 2500 * SCALE ** 2


def hint_shown(s):
    return s.count(HINT_WORDS, white, 1) > 120 * SCALE ** 2


# The player's car: marked, in the middle of the screen, and big enough to see which it is (a
# car at least 56 pixels across in a 1280 x 720 window).
def own_car(s):
    mid = (WIDTH // 2, HEIGHT // 2)
    near = [c for c in s.cars() if c[0] - 40 <= mid[0] <= c[2] + 40 and c[1] - 40 <= mid[1] <= c[3] + 40]
    return max(near, key=lambda c: c[4], default=None)


def own_car_shown(s):
    car = own_car(s)
    reach = int(120 * SCALE)
    marked = s.count((WIDTH // 2 - reach, HEIGHT // 2 - reach, WIDTH // 2 + reach, HEIGHT // 2 + reach), marker, 2)
    return car is not None and car[2] - car[0] >= 56 * min(WIDTH, HEIGHT) / 720 and marked > 20 * SCALE ** 2


def result_shown(s):
    return s.share(CONTINUE_BTN, orange, 2) > 0.6 and s.share(RESULT_EDGE, panel_blue, 2) > 0.6


def first_run(display, exe, data_dir, tmp):
    game = Game(display, exe, data_dir, os.path.join(tmp, "first.log"))
    try:
        wait_for(display, "the title over the sea", lambda s: s.count(TITLE, yellow, 2) > 2000 * SCALE ** 2 and
                 s.count(TITLE, brown, 2) > 300 * SCALE ** 2, 30, game)
        menu = wait_for(display, "the menu with a rank and a name", menu_shown, 30, game)
        first_name = menu.mask(NAME_FIELD, dark_text)

        display.click(at((0.5, 0), (0, 210)))
        display.xdotool("key", "--delay", "30", *(["BackSpace"] * 8))
        display.xdotool("type", "--delay", "60", "Zed")
        display.xdotool("key", "Return")  # ends the editing, does not start the match
        name = wait_for(display, "the typed name", steady(lambda s: s.mask(NAME_FIELD, dark_text),
                        lambda m: similar(m, first_name) < 0.6 and len(m) > 20), 15, game).mask(NAME_FIELD, dark_text)
        if countdown_shown(display.shot()) or not menu_shown(display.shot()):
            raise Failed("Enter in the name field started the match")

        if menu.count(CENTRE, red, 2) < 10:
            raise Failed("the player's car is not red at first")
        for button in (RIGHT_BTN, RIGHT_BTN, LEFT_BTN, LEFT_BTN, LEFT_BTN):  # 1 -> 3 -> 7, round the end
            display.click(button)
        wait_for(display, "the pink car (skin 7)", lambda s: s.count(CENTRE, pink, 2) > 15 and s.count(CENTRE, red, 2) < 10, 10, game)

        if menu.share(SHAKE_BTN, green_face, 1) < 0.2:
            raise Failed("vibration is not on at the first start")
        display.click(at((1, 1), (-66, -66)))
        wait_for(display, "vibration switched off", lambda s: s.share(SHAKE_BTN, grey, 1) > 0.3, 10, game)
        if menu.share(MUSIC_BTN, orange, 1) < 0.2:
            raise Failed("the music is not on at the first start")
        display.click(at((1, 1), (-162, -66)))
        wait_for(display, "music switched off", lambda s: s.share(MUSIC_BTN, grey, 1) > 0.3, 10, game)

        display.click(at((0.5, 0), (0, 100)))
        wait_for(display, "the countdown", countdown_shown, 10, game)
        wait_for(display, "the steering hint of a new player", hint_shown, 10, game)
        wait_for(display, "the match with the player's car marked in the middle", lambda s: not countdown_shown(s) and
                 s.count(SCORE_TEXT, white) > 40 and own_car_shown(s) and len(s.cars()) >= 2, 20, game)

        # Steer towards the camera, off the island; a player who is pushed back tries again.
        directions = [(0, 1), (-1, 0), (1, 0), (0, -1)]
        deadline = time.monotonic() + 40
        result = None
        for turn in range(1000):
            d = directions[turn % len(directions)]
            mid = (WIDTH // 2, HEIGHT // 2)
            display.drag(mid, (mid[0] + int(d[0] * 200 * SCALE), mid[1] + int(d[1] * 200 * SCALE)))
            try:
                result = wait_for(display, "the result page", result_shown, min(6, max(0.1, deadline - time.monotonic())), game)
                break
            except Failed:
                if time.monotonic() >= deadline:
                    raise
        del result

        # The panel pops open: click once it stands still, and again if a click came too early.
        wait_for(display, "the result page standing still", steady(lambda s: s.mask(CONTINUE_BTN, orange, 2),
                 lambda m: len(m) > 0), 10, game)
        again = None
        for attempt in range(3):
            display.click(at((0.5, 0.5), (-130, -200)))
            try:
                again = wait_for(display, "the menu again, the player's car alone on a new island",
                                 lambda s: menu_shown(s) and not result_shown(s) and len(s.cars()) == 1, 8, game)
                break
            except Failed:
                if attempt == 2 or not result_shown(display.shot()):
                    raise
        island = similar(menu.mask(WORLD, grass, 4), again.mask(WORLD, grass, 4))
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
    wanted = {"PlayerName": "Zed", "PlayerSkin": 7, "IsShake": 0, "music": 1}
    for key, value in wanted.items():
        if stored.get(key) != value:
            raise Failed("%s: %s is %r, not %r" % (path, key, stored.get(key), value))
    log("seen: the settings file keeps name, skin, vibration and music")


def second_run(display, exe, data_dir, tmp, name):
    game = Game(display, exe, data_dir, os.path.join(tmp, "second.log"))
    try:
        wait_for(display, "the menu of the second run with the first run's choices", lambda s: menu_shown(s) and
                 similar(s.mask(NAME_FIELD, dark_text), name) > 0.8 and s.count(CENTRE, pink, 2) > 15 and
                 s.share(SHAKE_BTN, grey, 1) > 0.3 and s.share(MUSIC_BTN, grey, 1) > 0.3, 30, game)
        display.xdotool("key", "Return")
        wait_for(display, "Enter pressing the start button", countdown_shown, 10, game)
        time.sleep(0.5)
        if hint_shown(display.shot()):
            raise Failed("the steering hint came back for a player who has steered")
        log("seen: no steering hint in the second run")
        code = game.quit()
        if code != 0:
            raise Failed("the second run exited with %d after Escape" % code)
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
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    exe = os.path.abspath(sys.argv[1])
    missing = missing_tools()
    if missing:
        log("skipped: %s not installed (scripts/setup installs them)" % ", ".join(missing))
        return SKIP
    began = time.monotonic()
    global failure_dir
    tmp = failure_dir = tempfile.mkdtemp(prefix="bumper_play_")
    display = Display()
    passed = False
    try:
        data_dir = os.path.join(tmp, "data")
        name = first_run(display, exe, data_dir, tmp)
        check_settings(data_dir)
        second_run(display, exe, data_dir, tmp, name)
        log("passed in %.1f s" % (time.monotonic() - began))
        passed = True
        return 0
    except (Failed, subprocess.TimeoutExpired) as e:
        log("FAILED after %.1f s: %s" % (time.monotonic() - began, e))
        log("the game's logs and the last screenshot are kept in " + tmp)
        return 1
    finally:
        display.close()
        if passed:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
