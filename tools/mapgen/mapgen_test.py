#!/usr/bin/env python3
"""Tests of the island generator's pieces: the convex pieces the ground collides as, and the
fair-start drive. Run:  python3 tools/mapgen/mapgen_test.py"""

import math
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import mapgen  # noqa: E402

EPS = 1e-7


def corners(poly, piece):
    return [poly[k] for k in piece]


def is_convex(pts):
    # Corners in a row are allowed (a piece shares them with its neighbours), a piece without area is not.
    n = len(pts)
    turns = [mapgen.cross(pts[k - 1], pts[k], pts[(k + 1) % n]) for k in range(n)]
    return n >= 3 and min(turns) > -EPS and mapgen.signed_area(pts) > 1e-6


def separated(a, b):
    """Whether two convex polygons share no interior point (an axis of one of their edges
    parts them)."""
    for poly in (a, b):
        for k in range(len(poly)):
            (x1, z1), (x2, z2) = poly[k], poly[(k + 1) % len(poly)]
            axis = (z1 - z2, x2 - x1)
            pa = [axis[0] * x + axis[1] * z for x, z in a]
            pb = [axis[0] * x + axis[1] * z for x, z in b]
            if max(pa) <= min(pb) + EPS or max(pb) <= min(pa) + EPS:
                return True
    return False


def cut_lies_inside(poly, i, j):
    """A piece's edge between outline corners i and j that is not an edge of the outline: inside it,
    crossing none of its edges."""
    a, b = poly[i], poly[j]
    mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    n = len(poly)
    crosses = any(mapgen.segments_cross(a, b, poly[k], poly[(k + 1) % n]) for k in range(n))
    return mapgen.inside(poly, mid) and not crosses


def tiling_faults(poly, pieces, most=8):
    """What is wrong with pieces that should be convex, of at most `most` corners, and cover the
    outline exactly once; empty when nothing is."""
    faults = []
    n = len(poly)
    for piece in pieces:
        pts = corners(poly, piece)
        if not is_convex(pts):
            faults.append(f"piece {piece} is not convex")
        if len(piece) > most:
            faults.append(f"piece {piece} has {len(piece)} corners")
        for k in range(len(piece)):
            i, j = piece[k], piece[(k + 1) % len(piece)]
            if (j - i) % n not in (1, n - 1) and not cut_lies_inside(poly, i, j):
                faults.append(f"piece {piece} cuts outside the outline between {i} and {j}")
    for x in range(len(pieces)):
        for y in range(x + 1, len(pieces)):
            if not separated(corners(poly, pieces[x]), corners(poly, pieces[y])):
                faults.append(f"pieces {pieces[x]} and {pieces[y]} overlap")
    covered = sum(mapgen.polygon_area(poly, p) for p in pieces)
    if abs(covered - mapgen.signed_area(poly)) > 1e-6 * abs(mapgen.signed_area(poly)):
        faults.append(f"pieces cover {covered:.4f} of an outline of {mapgen.signed_area(poly):.4f}")
    return faults


def shipped_outline(spec):
    # As map_template stores it: counter-clockwise, rounded to the stored precision.
    return [tuple(p) for p in mapgen.xz(mapgen.ccw(spec.shape()))]


def disc(radius, n=48, centre=(0.0, 0.0)):
    return [(centre[0] + radius * math.cos(2 * math.pi * k / n), centre[1] + radius * math.sin(2 * math.pi * k / n))
            for k in range(n)]


class ConvexPieces(unittest.TestCase):
    CASES = {
        "square": [(0, 0), (2, 0), (2, 2), (0, 2)],
        "L": [(0, 0), (4, 0), (4, 1), (1, 1), (1, 4), (0, 4)],
        # Convex, but too many corners for one piece: halved until each has eight at most.
        "disc of 48 corners": disc(5.0),
        "comb": [(0, 0), (9, 0), (9, 3), (8, 3), (8, 1), (7, 1), (7, 3), (6, 3), (6, 1), (5, 1), (5, 3), (4, 3),
                 (4, 1), (3, 1), (3, 3), (2, 3), (2, 1), (1, 1), (1, 3), (0, 3)],
    }

    def test_small_outlines_are_tiled_by_convex_pieces_of_at_most_eight_corners(self):
        for name, poly in self.CASES.items():
            with self.subTest(name):
                poly = mapgen.ccw(poly)
                self.assertEqual(tiling_faults(poly, mapgen.convex_pieces(poly)), [])

    def test_a_convex_outline_of_few_corners_is_one_piece(self):
        self.assertEqual(len(mapgen.convex_pieces(self.CASES["square"])), 1)

    def test_every_island_is_tiled_by_its_pieces(self):
        for index, spec in enumerate(mapgen.MAPS, 1):
            with self.subTest(f"map{index} {spec.label}"):
                poly = shipped_outline(spec)
                self.assertEqual(tiling_faults(poly, mapgen.convex_pieces(poly)), [])

    def test_the_check_sees_a_gap_an_overlap_and_a_concave_piece(self):
        square = [(0, 0), (2, 0), (2, 2), (0, 2)]
        notch = [(0, 0), (2, 0), (2, 2), (1, 1), (0, 2)]
        self.assertTrue(any("cover" in f for f in tiling_faults(square, [[0, 1, 2]])))
        self.assertTrue(any("overlap" in f for f in tiling_faults(square, [[0, 1, 2], [0, 1, 2, 3]])))
        self.assertTrue(any("not convex" in f for f in tiling_faults(notch, [[0, 1, 2, 3, 4]])))


class FairStarts(unittest.TestCase):
    def test_a_drive_is_fair_only_while_it_stays_on_land(self):
        # An outline round a ring and back round its hole, joined by a slit on the +x side.
        ring = disc(8.0) + list(reversed(disc(3.0)))
        cases = [
            ("towards the middle of a disc", disc(7.0), (5.0, 0.0), None),
            ("from the centre itself", disc(7.0), (0.0, 0.0), None),
            ("through the centre to the far edge", disc(3.0), (1.5, 0.0), 4.24),
            ("into the hole of a ring", ring, (0.0, 6.0), 2.75),
        ]
        for what, poly, start, leaves in cases:
            with self.subTest(what):
                got = mapgen.unfair_start(mapgen.ccw(poly), start)
                if leaves is None:
                    self.assertIsNone(got)
                else:
                    self.assertIsNotNone(got)
                    self.assertAlmostEqual(got, leaves, delta=0.1)

    def test_every_start_of_every_island_faces_the_centre_across_land(self):
        for index, spec in enumerate(mapgen.MAPS, 1):
            with self.subTest(f"map{index} {spec.label}"):
                poly = shipped_outline(spec)
                self.assertTrue(mapgen.inside(poly, (0.0, 0.0)))
                starts, _, _ = mapgen.place_markers(f"map{index}", poly, spec.landscapes, spec.items, spec.zones)
                self.assertEqual([k for k, s in enumerate(starts) if mapgen.unfair_start(poly, s) is not None], [])


if __name__ == "__main__":
    unittest.main()
