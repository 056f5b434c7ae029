#!/usr/bin/env python3
"""Writes the eleven islands and their obstacles as templates under assets/art/Prefabs.

Run from anywhere:  python3 tools/mapgen/mapgen.py
Writes map1..map11 (+ _collider), Rock_1..3 (+ _collider), Tree_1..2 and the dev scene
assets/scenes/MapGallery.json. The output depends on nothing but this file, so a second run
gives the same bytes. `--check` only reports whether the files on disk are up to date;
`--gallery mapN` writes a gallery of that one map instead (for a close look, do not commit it).

Each island is a simple polygon in the x-z plane (top face at y = 0). Markers are placed by
farthest-point sampling on a grid inside the outline, so they spread evenly; the tool refuses
to write a map whose markers break the distances the game needs, or whose centre is water or a
start marker's first three seconds of driving towards the centre leave the land.
"""

import json
import math
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PREFABS = ROOT / "assets" / "art" / "Prefabs"
SCENES = ROOT / "assets" / "scenes"

# Distances the match code relies on (a car has radius 0.5).
START_INSET = 1.2       # start markers from the edge
ITEM_INSET = 1.0        # item places from the edge
START_SPACING = 1.2     # start markers from each other
LANDSCAPE_SPACING = 1.5  # landscape markers from every other marker
ZONE_INSET = 0.3        # a zone's square from the edge
EDGE_THICKNESS = 0.3
PLATEAU_LIFT = 0.06     # drawn only; too low for a car to notice
GROUND_HEIGHT = 0.35
GROUND_TAPER = 0.97
# Every car starts facing the centre and drives on by itself: a start is fair when the first
# seconds of that drive, at the start speed (the match's originalSpeed), stay on land.
START_SPEED = 1.5
FAIR_START_SECONDS = 3.0
DRIVE_INSET = 0.25      # the car's centre from the edge, all along that drive
# The camera looks at the player's car from -z, a little above: no door, rock or tree may stand
# in front of the car there, in the menu or on its first drive.
VIEW_DEPTH = 3.6
VIEW_HALF_WIDTH = 1.8


# ---------------------------------------------------------------- geometry

def signed_area(poly):
    return 0.5 * sum(poly[i][0] * poly[(i + 1) % len(poly)][1] - poly[(i + 1) % len(poly)][0] * poly[i][1]
                     for i in range(len(poly)))


def ccw(poly):
    return poly if signed_area(poly) > 0 else list(reversed(poly))


def inside(poly, p):
    x, z = p
    hit = False
    n = len(poly)
    for i in range(n):
        (x1, z1), (x2, z2) = poly[i], poly[(i + 1) % n]
        if (z1 > z) != (z2 > z) and x < x1 + (z - z1) * (x2 - x1) / (z2 - z1):
            hit = not hit
    return hit


def seg_dist(p, a, b):
    ax, az = b[0] - a[0], b[1] - a[1]
    L = ax * ax + az * az
    t = 0.0 if L == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * ax + (p[1] - a[1]) * az) / L))
    return math.hypot(p[0] - a[0] - t * ax, p[1] - a[1] - t * az)


def edge_dist(poly, p):
    return min(seg_dist(p, poly[i], poly[(i + 1) % len(poly)]) for i in range(len(poly)))


def segments_cross(a, b, c, d):
    def orient(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    return (orient(a, b, c) * orient(a, b, d) < 0) and (orient(c, d, a) * orient(c, d, b) < 0)


def is_simple(poly):
    n = len(poly)
    for i in range(n):
        if math.dist(poly[i], poly[(i + 1) % n]) < 1e-3:
            return False
        for j in range(i + 2, n):
            if i == 0 and j == n - 1:
                continue
            if segments_cross(poly[i], poly[(i + 1) % n], poly[j], poly[(j + 1) % n]):
                return False
    return True


def drive_towards_centre(start, distance, steps=90):
    """Points of the straight drive from `start` towards the origin (along +x from the origin
    itself), as far as `distance`: past the centre when it is nearer than that."""
    d = math.hypot(*start)
    u = (-start[0] / d, -start[1] / d) if d > 1e-9 else (1.0, 0.0)
    return [(start[0] + u[0] * distance * k / steps, start[1] + u[1] * distance * k / steps, distance * k / steps)
            for k in range(steps + 1)]


def unfair_start(poly, start):
    """How far the drive from `start` gets before it comes nearer the edge than DRIVE_INSET or
    leaves the land, or None when the whole fair-start drive stays on land."""
    for x, z, travelled in drive_towards_centre(start, START_SPEED * FAIR_START_SECONDS):
        if not inside(poly, (x, z)) or edge_dist(poly, (x, z)) < DRIVE_INSET:
            return travelled
    return None


def polar(fn, n):
    return [(fn(t) * math.cos(t), fn(t) * math.sin(t)) for t in (2 * math.pi * k / n for k in range(n))]


def fillet(poly, radius, steps=5):
    """Rounds every corner with an arc of `radius` (per corner when a list)."""
    out = []
    n = len(poly)
    for i in range(n):
        a, b, c = poly[i - 1], poly[i], poly[(i + 1) % n]
        r = radius[i] if isinstance(radius, list) else radius
        u = _unit((a[0] - b[0], a[1] - b[1]))
        v = _unit((c[0] - b[0], c[1] - b[1]))
        half = math.acos(max(-1.0, min(1.0, u[0] * v[0] + u[1] * v[1]))) / 2
        if r <= 0 or half > math.radians(89):
            out.append(b)
            continue
        t = r / math.tan(half)
        bis = _unit((u[0] + v[0], u[1] + v[1]))
        centre = (b[0] + bis[0] * r / math.sin(half), b[1] + bis[1] * r / math.sin(half))
        p1 = (b[0] + u[0] * t, b[1] + u[1] * t)
        p2 = (b[0] + v[0] * t, b[1] + v[1] * t)
        a1 = math.atan2(p1[1] - centre[1], p1[0] - centre[0])
        a2 = math.atan2(p2[1] - centre[1], p2[0] - centre[0])
        sweep = (a2 - a1 + math.pi) % (2 * math.pi) - math.pi
        for k in range(steps + 1):
            ang = a1 + sweep * k / steps
            out.append((centre[0] + r * math.cos(ang), centre[1] + r * math.sin(ang)))
    return out


def _unit(v):
    L = math.hypot(v[0], v[1])
    return (v[0] / L, v[1] / L)


def smooth_min(a, b, k):
    h = max(0.0, min(1.0, 0.5 + 0.5 * (b - a) / k))
    return b + (a - b) * h - k * h * (1 - h)


def star_outline(sdf, n, centre=(0.0, 0.0), reach=14.0):
    """The zero line of a distance function that is star-shaped about `centre`, by bisection
    along n rays."""
    pts = []
    for k in range(n):
        t = 2 * math.pi * k / n
        d = (math.cos(t), math.sin(t))
        lo, hi = 0.0, reach
        for _ in range(40):
            mid = (lo + hi) / 2
            if sdf((centre[0] + d[0] * mid, centre[1] + d[1] * mid)) < 0:
                lo = mid
            else:
                hi = mid
        pts.append((centre[0] + d[0] * lo, centre[1] + d[1] * lo))
    return pts


def circle_sdf(c, r):
    return lambda p: math.hypot(p[0] - c[0], p[1] - c[1]) - r


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def triangulate(poly):
    """Ear clipping of a simple counter-clockwise polygon, cutting the ear with the shortest new
    edge first, so that narrow bands are cut straight across: triangles as index triples."""
    left = list(range(len(poly)))
    tris = []
    while len(left) > 3:
        n = len(left)
        best = None
        for i in range(n):
            ia, ib, ic = left[i - 1], left[i], left[(i + 1) % n]
            a, b, c = poly[ia], poly[ib], poly[ic]
            if cross(a, b, c) <= 0:
                continue
            if any(j not in (ia, ib, ic) and cross(a, b, poly[j]) >= 0 and cross(b, c, poly[j]) >= 0 and
                   cross(c, a, poly[j]) >= 0 for j in left):
                continue
            d = math.dist(a, c)
            if best is None or d < best[0] - 1e-9:
                best = (d, i)
        if best is None:
            sys.exit("mapgen: an outline could not be triangulated")
        i = best[1]
        tris.append([left[i - 1], left[i], left[(i + 1) % n]])
        del left[i]
    tris.append(left)
    return tris


def convex(poly, piece):
    n = len(piece)
    return all(cross(poly[piece[k - 1]], poly[piece[k]], poly[piece[(k + 1) % n]]) > -1e-9 for k in range(n))


def merged(p, q):
    """The union of two index polygons (counter-clockwise) that share one edge, or None."""
    for i in range(len(p)):
        a, b = p[i], p[(i + 1) % len(p)]
        for j in range(len(q)):
            if q[j] == b and q[(j + 1) % len(q)] == a:
                # Round p from b to a, then round q from a to b, each without the shared edge.
                rest_p = [p[(i + 1 + k) % len(p)] for k in range(len(p))]
                rest_q = [q[(j + 1 + k) % len(q)] for k in range(len(q))]
                return rest_p[:-1] + rest_q[:-1]
    return None


def convex_pieces(poly, most=8):
    """Splits a simple counter-clockwise polygon into convex pieces of at most `most` corners:
    triangles from ear clipping, joined across their diagonals while the union stays convex, and
    pieces with more corners halved. Islands collide as these pieces, which Bullet tests far
    faster than the outline's triangles."""
    pieces = triangulate(poly)
    joined = True
    while joined:
        joined = False
        # Largest pieces first, so that slivers join something round rather than each other.
        order = sorted(range(len(pieces)), key=lambda k: -polygon_area(poly, pieces[k]))
        for x in order:
            for y in order:
                if x == y or not pieces[x] or not pieces[y]:
                    continue
                m = merged(pieces[x], pieces[y])
                if m and convex(poly, m):
                    pieces[x], pieces[y] = m, []
                    joined = True
        pieces = [p for p in pieces if p]
    out = []

    def halve(piece):
        if len(piece) <= most:
            out.append(piece)
            return
        # The shortest cut between corners half way round from each other, of those that leave
        # both halves some area: a cut along corners in a row would leave a piece that is a line.
        n = len(piece)

        def halves(i):
            j = (i + n // 2) % n
            return [piece[(i + k) % n] for k in range((j - i) % n + 1)], [piece[(j + k) % n] for k in range((i - j) % n + 1)]

        cuts = [i for i in range(n) if min(polygon_area(poly, h) for h in halves(i)) > 1e-6]
        i = min(cuts, key=lambda k: math.dist(poly[piece[k]], poly[piece[(k + n // 2) % n]]))
        first, second = halves(i)
        halve(first)
        halve(second)

    for piece in pieces:
        halve(piece)
    return out


def polygon_area(poly, piece):
    pts = [poly[k] for k in piece]
    return signed_area(pts)


# ---------------------------------------------------------------- the eleven shapes
# +x is right and +z is away from the camera, which looks from -z; long shapes lie along x.

def shape_round():
    return polar(lambda t: 7.6 + 0.25 * math.sin(3 * t + 1.0) + 0.15 * math.sin(7 * t), 56)


def shape_oval():
    return [(9.6 * math.cos(t) * (1 + 0.04 * math.sin(2 * t)), 5.7 * math.sin(t) * (1 - 0.06 * math.cos(t)))
            for t in (2 * math.pi * k / 56 for k in range(56))]


def shape_gear():
    # Eight broad teeth round a solid middle: every ray from the centre stays on land.
    def r(t):
        tooth = math.tanh(2.2 * math.sin(8 * t + 0.4)) / math.tanh(2.2)
        return 7.3 + 0.85 * tooth
    return polar(r, 96)


def shape_bays():
    bays = [(math.radians(35), 3.4, 0.26), (math.radians(150), 2.6, 0.2), (math.radians(250), 3.0, 0.3),
            (math.radians(320), 1.6, 0.16)]

    def r(t):
        v = 8.4 + 0.2 * math.sin(5 * t)
        for a, depth, width in bays:
            d = (t - a + math.pi) % (2 * math.pi) - math.pi
            v -= depth * math.exp(-(d / width) ** 2)
        return v
    return polar(r, 72)


def shape_lobes():
    left, right = circle_sdf((-4.9, 0.5), 4.9), circle_sdf((5.1, -0.4), 4.5)
    return star_outline(lambda p: smooth_min(left(p), right(p), 1.6), 64)


def shape_flower():
    return polar(lambda t: 7.0 + 2.0 * math.cos(5 * (t - math.pi / 2)), 70)


def shape_cross():
    a, w = 9.3, 2.9
    corners = [(w, w), (w, a), (-w, a), (-w, w), (-a, w), (-a, -w), (-w, -w), (-w, -a), (w, -a), (w, -w), (a, -w), (a, w)]
    radii = [1.3 if abs(x) == w and abs(z) == w else 1.4 for x, z in corners]
    return fillet(corners, radii, steps=5)


def shape_bean():
    # A long bean whose hollow side faces the camera; its middle is land, so a car starting in
    # either end drives across land towards the centre.
    def r(t):
        from_front = (t + math.pi / 2 + math.pi) % (2 * math.pi) - math.pi
        hollow = 2.2 * math.exp(-(from_front / 0.55) ** 2)
        return 9.4 * 5.9 / math.hypot(5.9 * math.cos(t), 9.4 * math.sin(t)) - hollow
    return polar(r, 80)


def hexagon(r, turn):
    return [(r * math.cos(turn + k * math.pi / 3), r * math.sin(turn + k * math.pi / 3)) for k in range(6)]


def shape_terraces():
    return fillet(hexagon(9.4, 0.0), 2.2, steps=6)


def terrace_plateau():
    return fillet(hexagon(4.6, math.pi / 6), 1.3, steps=4)


def shape_triangle():
    # Apex away from the camera.
    tri = [(10.6 * math.cos(a), 10.6 * math.sin(a) - 1.2) for a in (math.pi / 2, math.pi / 2 + 2 * math.pi / 3,
                                                                     math.pi / 2 + 4 * math.pi / 3)]
    return fillet(tri, 3.0, steps=12)


def shape_heart():
    pts = []
    n = 64
    for k in range(n):
        t = 2 * math.pi * k / n
        x = 16 * math.sin(t) ** 3
        z = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((0.56 * x, 0.56 * z + 1.6))
    return pts


class Map:
    """One island: its outline, grass tint, how many landscape markers and item places, its ice
    and fog zones [(template, x, z)], a drawn plateau, and how far its rocky underside tapers
    (islands with holes or bays taper little, or the underside shows through them)."""

    def __init__(self, label, shape, tint, landscapes, items=10, zones=(), plateau=None, taper=0.3):
        self.label, self.shape, self.tint = label, shape, tint
        self.landscapes, self.items, self.zones = landscapes, items, list(zones)
        self.plateau, self.taper = plateau, taper


MAPS = [
    Map("round", shape_round, (0.36, 0.72, 0.30), 9),
    Map("oval", shape_oval, (0.42, 0.74, 0.28), 10, zones=[("IceZone", 4.6, 0.3)]),
    Map("gear", shape_gear, (0.30, 0.66, 0.34), 9),
    Map("bays", shape_bays, (0.40, 0.70, 0.24), 8, zones=[("FogZone", -3.2, 3.6)]),
    Map("two lobes", shape_lobes, (0.34, 0.70, 0.38), 8, zones=[("IceZone", -5.2, 0.6), ("FogZone", 5.3, -0.4)]),
    Map("flower", shape_flower, (0.46, 0.74, 0.30), 10),
    Map("cross", shape_cross, (0.33, 0.64, 0.28), 8),
    Map("bean", shape_bean, (0.44, 0.68, 0.26), 8, taper=0.6),
    Map("terraces", shape_terraces, (0.38, 0.66, 0.30), 10, zones=[("FogZone", 4.8, 2.2), ("IceZone", -4.8, -2.2)],
        plateau=terrace_plateau),
    Map("rounded triangle", shape_triangle, (0.48, 0.70, 0.32), 8),
    Map("heart", shape_heart, (0.40, 0.76, 0.36), 8),
]


# ---------------------------------------------------------------- markers

class Rng:
    """A small fixed generator, so that the output never depends on Python's own."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 1013904223) & 0xFFFFFFFF or 1

    def next(self):
        x = self.s
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.s = x
        return x / 0xFFFFFFFF


def candidates(poly, inset, rng, step=0.3):
    pts = []
    xs = [p[0] for p in poly]
    zs = [p[1] for p in poly]
    z = math.floor(min(zs))
    while z <= max(zs):
        x = math.floor(min(xs))
        while x <= max(xs):
            p = (x + (rng.next() - 0.5) * step * 0.8, z + (rng.next() - 0.5) * step * 0.8)
            if inside(poly, p) and edge_dist(poly, p) >= inset:
                pts.append(p)
            x += step
        z += step
    return pts


def farthest(pool, chosen):
    best, best_d = None, -1.0
    for p in pool:
        d = min((math.dist(p, q) for q in chosen), default=1e9)
        if d > best_d:
            best, best_d = p, d
    return best, best_d


def place_markers(name, poly, landscapes, items, zones):
    rng = Rng(sum(map(ord, name)))
    start_pool = candidates(poly, START_INSET, rng)
    item_pool = candidates(poly, ITEM_INSET, rng)
    # The player starts where the island is widest.
    player = max(start_pool, key=lambda p: (round(edge_dist(poly, p), 1), -math.hypot(*p)))
    starts = [player]
    for _ in range(11):
        p, _ = farthest(start_pool, starts)
        starts.append(p)
    land = []
    land_pool = [p for p in start_pool if not hides_or_blocks(p, player)]
    for _ in range(landscapes):
        p, _ = farthest(land_pool, starts + land)
        land.append(p)
    # Items keep clear of the obstacles; they may lie near a start, the cars move on.
    free = [p for p in item_pool if min(math.dist(p, q) for q in land) >= LANDSCAPE_SPACING + 0.1]
    pos = []
    for _ in range(items):
        p, _ = farthest(free, starts + land + pos)
        pos.append(p)
    check_markers(name, poly, starts, land, pos, zones)
    return starts, land, pos


def hides_or_blocks(p, player):
    """Whether an obstacle at p would stand between the camera and the player's car, or in the
    way of the car's first drive towards the centre."""
    in_view = player[1] - VIEW_DEPTH < p[1] < player[1] + 0.6 and abs(p[0] - player[0]) < VIEW_HALF_WIDTH
    drive = drive_towards_centre(player, START_SPEED * FAIR_START_SECONDS)
    return in_view or min(math.dist(p, (x, z)) for x, z, _ in drive) < LANDSCAPE_SPACING


def check_markers(name, poly, starts, land, pos, zones):
    def fail(msg):
        sys.exit(f"mapgen: {name}: {msg}")
    for i, a in enumerate(starts):
        for b in starts[i + 1:]:
            if math.dist(a, b) < START_SPACING:
                fail(f"start markers {a} and {b} are too close")
    for i, a in enumerate(land):
        for b in starts + pos + land[i + 1:]:
            if math.dist(a, b) < LANDSCAPE_SPACING:
                fail(f"landscape marker {a} is {math.dist(a, b):.2f} from {b}")
    for i, a in enumerate(pos):
        if edge_dist(poly, a) < ITEM_INSET or not inside(poly, a):
            fail(f"item place {a} is too near the edge")
        for b in pos[i + 1:]:
            if math.dist(a, b) < 1.0:
                fail(f"item places {a} and {b} overlap")
    if len(land) == 1:
        fail("exactly one landscape marker leaves no second door place")
    if not inside(poly, (0.0, 0.0)):
        fail("the centre, which every car starts facing, is water")
    for p in land:
        if hides_or_blocks(p, starts[0]):
            fail(f"landscape marker {p} hides the player's car from the camera or blocks its first drive")
    for k, start in enumerate(starts):
        leaves = unfair_start(poly, start)
        if leaves is not None:
            fail(f"start marker {k} at {start} drives off the land {leaves:.1f} from its start")
    for _, x, z in zones:
        for dx in (-1.5, 0, 1.5):
            for dz in (-1.5, 0, 1.5):
                p = (x + dx, z + dz)
                if not inside(poly, p) or edge_dist(poly, p) < ZONE_INSET:
                    fail(f"zone at {(x, z)} hangs over the edge")


# ---------------------------------------------------------------- templates

def r2(v):
    v = round(v, 2)
    return 0 if v == 0 else v


def xz(poly):
    return [[r2(x), r2(z)] for x, z in poly]


def mat(color, alpha=1):
    return [{"color": [*color, alpha], "texture": ""}]


def renderer(mesh, params, color, shadows=True):
    c = {"type": "MeshRenderer", "mesh": mesh, "meshParams": params, "materials": mat(color)}
    if not shadows:
        c["castShadows"] = False
    return c


def marker(name, p):
    return {"name": name, "position": [r2(p[0]), 0, r2(p[1])]}


def ground_pieces(poly):
    """The ground's solid as convex prisms: each piece of the outline at the top, and under it the
    same piece of the outline tapered towards its centre, as the island mesh tapers."""
    cx = sum(p[0] for p in poly) / len(poly)
    cz = sum(p[1] for p in poly) / len(poly)
    out = []
    for piece in convex_pieces(poly):
        top = [[poly[k][0], 0, poly[k][1]] for k in piece]
        bottom = [[round(cx + (poly[k][0] - cx) * GROUND_TAPER, 6), -GROUND_HEIGHT,
                   round(cz + (poly[k][1] - cz) * GROUND_TAPER, 6)] for k in piece]
        out.append(top + bottom)
    return out


def map_template(index, spec):
    name, tint, zones = f"map{index}", spec.tint, spec.zones
    poly = ccw(spec.shape())
    if not is_simple(poly):
        sys.exit(f"mapgen: {name}: the outline crosses itself")
    # Rounding to the stored precision must keep it simple too.
    outline = xz(poly)
    poly = [tuple(p) for p in outline]
    if not is_simple(poly):
        sys.exit(f"mapgen: {name}: the stored outline crosses itself")
    starts, land, pos = place_markers(name, poly, spec.landscapes, spec.items, zones)
    rock = tuple(0.55 * c for c in (1.0, 0.74, 0.52))
    ground_children = [{
        "name": "underside",
        "position": [0, -0.35, 0],
        "components": [renderer("island", {"outline": outline, "height": 3.2, "bottomScale": spec.taper}, rock, False)],
    }]
    if spec.plateau:
        top = xz(ccw(spec.plateau()))
        light = tuple(min(1.0, c * 1.18) for c in tint)
        ground_children.append({
            "name": "plateau",
            "position": [0, PLATEAU_LIFT, 0],
            "components": [renderer("island", {"outline": top, "height": PLATEAU_LIFT + 0.02, "bottomScale": 1},
                                    light, False)],
        })
    children = [
        {
            "name": "ground",
            "layer": "ground",
            "components": [
                renderer("island", {"outline": outline, "height": GROUND_HEIGHT, "bottomScale": GROUND_TAPER}, tint,
                         False),
                {"type": "MeshCollider", "friction": 0, "pieces": ground_pieces(poly)},
            ],
            "children": ground_children,
        },
        {"name": "ItemLayer"},
        {"name": "LandLayer", "children": [
            {"template": f"art/Prefabs/{t}", "name": t[:-4].lower(), "position": [x, 0, z]} for t, x, z in zones]},
    ]
    children += [marker(f"landscape{i + 1}", p) for i, p in enumerate(land)]
    children.append(marker("mainplayer", starts[0]))
    children += [marker(f"enemy{i}", p) for i, p in enumerate(starts[1:], 1)]
    children += [marker(f"pos{i + 1}", p) for i, p in enumerate(pos)]
    node = {"name": name, "children": children}
    collider = {
        "name": f"{name}_collider",
        "layer": "cc",
        "children": [{
            "name": "edge",
            "layer": "cc",
            # The match scales the collider node by 10 in height: the wall reaches from -5 to +5.
            "position": [0, -0.5, 0],
            "components": [{"type": "MeshCollider", "mesh": "ringWall",
                            "meshParams": {"outline": outline, "thickness": EDGE_THICKNESS, "height": 1}}],
        }],
    }
    info = dict(label=spec.label, landscapes=len(land), items=len(pos), zones=[z[0] for z in zones],
                width=max(p[0] for p in poly) - min(p[0] for p in poly),
                depth=max(p[1] for p in poly) - min(p[1] for p in poly), area=signed_area(poly),
                markers=dict(land=land, starts=starts),
                gaps=(min_gap(starts, starts), min_gap(land, starts + land + pos), min_gap(pos, pos)))
    return node, collider, info


def min_gap(a, b):
    return min((math.dist(p, q) for p in a for q in b if p is not q), default=0.0)


STONE = (0.56, 0.56, 0.6)


def body():
    return {"type": "RigidBody", "isKinematic": True, "useGravity": False, "freezeRotation": True}


def part(name, mesh, params, color, position, scale=None, rotation=None):
    n = {"name": name, "position": position}
    if rotation:
        n["rotation"] = rotation
    if scale:
        n["scale"] = scale
    n["components"] = [renderer(mesh, params, color)]
    return n


# Each rock: its solid capsule for the bounce (reaching into the ground so a car meets its
# straight side), and a trigger cylinder of the same footprint on "rock_c" for the bots' casts.
ROCKS = {
    "Rock_1": (0.8, [  # a round boulder with a pebble
        part("boulder", "sphere", {"radius": 0.7, "segments": 12, "rings": 8}, STONE, [0, 0.38, 0], [1.15, 0.85, 1.0]),
        part("pebble", "sphere", {"radius": 0.32, "segments": 8, "rings": 5}, (0.5, 0.5, 0.53), [0.62, 0.14, -0.35],
             [1.2, 0.75, 1.0]),
    ]),
    "Rock_2": (0.7, [  # a tall split spire
        part("spire", "cone", {"radius": 0.62, "height": 1.9, "segments": 9}, (0.5, 0.47, 0.45), [0, 0.95, 0]),
        part("shard", "cone", {"radius": 0.38, "height": 1.1, "segments": 7}, (0.58, 0.55, 0.52), [0.36, 0.55, 0.3],
             rotation=[0, 0, -12]),
    ]),
    "Rock_3": (0.8, [  # a stack of sandstone slabs
        part("slab1", "box", {"size": [1.4, 0.45, 1.1]}, (0.72, 0.6, 0.44), [0, 0.22, 0], rotation=[0, 18, 0]),
        part("slab2", "box", {"size": [1.0, 0.4, 0.8]}, (0.78, 0.66, 0.5), [0.05, 0.64, 0.04], rotation=[0, -14, 0]),
        part("slab3", "box", {"size": [0.55, 0.3, 0.5]}, (0.68, 0.56, 0.4), [-0.08, 0.98, 0], rotation=[0, 40, 0]),
    ]),
}

TRUNK = (0.45, 0.3, 0.18)

TREES = {
    "Tree_1": [  # a pine
        part("trunk", "cylinder", {"radius": 0.16, "height": 1.0, "segments": 8}, TRUNK, [0, 0.5, 0]),
        part("needles", "cone", {"radius": 0.85, "height": 1.5, "segments": 10}, (0.14, 0.5, 0.22), [0, 1.45, 0]),
        part("top", "cone", {"radius": 0.6, "height": 1.1, "segments": 10}, (0.17, 0.56, 0.24), [0, 2.15, 0]),
    ],
    "Tree_2": [  # a round leafy tree
        part("trunk", "cylinder", {"radius": 0.18, "height": 1.2, "segments": 8}, TRUNK, [0, 0.6, 0]),
        part("crown", "sphere", {"radius": 0.8, "segments": 12, "rings": 8}, (0.3, 0.62, 0.2), [0, 1.65, 0]),
        part("tuft", "sphere", {"radius": 0.45, "segments": 10, "rings": 6}, (0.36, 0.68, 0.24), [0.45, 1.35, -0.3]),
    ],
}


def rock_templates():
    out = {}
    for name, (radius, parts) in ROCKS.items():
        out[name] = {
            "name": name, "tag": "rock",
            "components": [body(), {"type": "CapsuleCollider", "radius": radius - 0.05, "height": 2.6,
                                    "center": [0, 0.5, 0], "friction": 0}],
            "children": parts,
        }
        out[name + "_collider"] = {
            "name": name + "_collider", "tag": "rock_collider", "layer": "rock_c",
            "components": [{"type": "CylinderCollider", "isTrigger": True, "radius": radius, "height": 3,
                            "center": [0, 0.5, 0]}],
        }
    return out


def tree_templates():
    return {name: {
        "name": name, "tag": "tree",
        "components": [body(), {"type": "CapsuleCollider", "radius": 0.4, "height": 2.4, "center": [0, 0.8, 0],
                                "friction": 0}],
        "children": parts,
    } for name, parts in TREES.items()}


# ---------------------------------------------------------------- the gallery

def gallery(maps, only=None):
    """Every map in a grid with doors, rocks and trees on its landscape markers, or one map at play size."""
    roots = []
    chosen = [i for i in range(1, len(maps) + 1) if only in (None, f"map{i}")]
    cols = 4 if only is None else 1
    spacing = 22
    for n, i in enumerate(chosen):
        ox = (n % cols - (cols - 1) / 2) * spacing
        oz = -(n // cols - (len(chosen) - 1) // cols / 2) * spacing
        roots.append({"template": f"art/Prefabs/map{i}", "name": f"map{i}", "position": [r2(ox), 0, r2(oz)]})
        kinds = ["Rock_1", "Rock_2", "Rock_3", "Tree_1", "Tree_2"]
        for k, (x, z) in enumerate(maps[i - 1]["markers"]["land"]):
            kind = "art/Effects/Prefabs/gate" if k < 2 else "art/Prefabs/" + kinds[(k + i) % 5]
            roots.append({"template": kind, "name": f"map{i}_obstacle{k + 1}", "position": [r2(ox + x), 0, r2(oz + z)]})
    if only is None:
        camera = {"position": [0, 64, -44], "rotation": [58, 0, 0], "fov": 50}
    else:
        camera = {"position": [0, 17, -15], "rotation": [50, 0, 0], "fov": 50}
    roots.insert(0, {
        "name": "Main Camera", "tag": "MainCamera", "position": camera["position"], "rotation": camera["rotation"],
        "components": [{"type": "Camera", "fieldOfView": camera["fov"], "nearClip": 0.3, "farClip": 200,
                        "clearColor": [0.246, 0.624, 1.0, 1]}],
    })
    roots.insert(1, {
        "name": "Sun", "rotation": [55, -35, 0],
        "components": [{"type": "Light", "color": [1, 0.96, 0.88], "intensity": 0.95, "ambient": [0.45, 0.5, 0.6],
                        "shadowDistance": 18 if only else 60}],
    })
    return {"roots": roots}


# ---------------------------------------------------------------- output

def dumps(value, indent=0, width=110):
    """JSON with short arrays and objects on one line, the rest one entry per line."""
    flat = json.dumps(value, separators=(", ", ": "))
    # `indent` plus room for the key in front of it.
    if len(flat) + indent + 16 <= width or not isinstance(value, (list, dict)):
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        if all(isinstance(v, list) and all(isinstance(x, (int, float)) for x in v) for v in value):
            # Rows of points, as many to a line as fit.
            lines, line = [], ""
            for v in value:
                item = json.dumps(v, separators=(", ", ": "))
                if line and len(pad) + len(line) + len(item) + 2 > width:
                    lines.append(line.rstrip())
                    line = ""
                line += item + ", "
            lines.append(line[:-2])
            return "[\n" + ",\n".join(pad + l.rstrip(",") for l in lines) + "\n" + " " * indent + "]"
        return "[\n" + ",\n".join(pad + dumps(v, indent + 2, width) for v in value) + "\n" + " " * indent + "]"
    items = [pad + json.dumps(k) + ": " + dumps(v, indent + 2, width) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def outputs(only=None):
    files = {}
    infos = []
    for i, spec in enumerate(MAPS, 1):
        node, collider, info = map_template(i, spec)
        files[PREFABS / f"map{i}.json"] = node
        files[PREFABS / f"map{i}_collider.json"] = collider
        infos.append(info)
    for name, t in {**rock_templates(), **tree_templates()}.items():
        files[PREFABS / f"{name}.json"] = t
    files[SCENES / "MapGallery.json"] = gallery(infos, only)
    return {path: dumps(v) + "\n" for path, v in files.items()}, infos


def main(argv):
    only = argv[argv.index("--gallery") + 1] if "--gallery" in argv else None
    files, infos = outputs(only)
    if "--check" in argv:
        stale = [str(p.relative_to(ROOT)) for p, text in files.items() if not p.exists() or p.read_text() != text]
        if stale:
            print("out of date: " + ", ".join(stale))
            return 1
        return 0
    for path, text in files.items():
        if not path.exists() or path.read_text() != text:
            path.write_text(text)
    for i, info in enumerate(infos, 1):
        print(f"map{i:<3} {info['label']:<17} {info['width']:5.1f} x {info['depth']:4.1f}  area {info['area']:5.0f}  "
              f"landscape {info['landscapes']:2}  items {info['items']:2}  gaps %.1f %.1f %.1f  " % info['gaps'] +
              " ".join(info['zones']))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
