#!/usr/bin/env python3
"""Draws the page's icons: a green island on blue water with a red and a yellow bumper car.
Usage: make_icons.py FOLDER (writes icon-192.png and icon-512.png)."""
import math
import os
import struct
import sys
import zlib

WATER = (42, 143, 214)
SAND = (240, 214, 140)
GRASS = (92, 186, 76)
CARS = [((0.40, 0.44), (226, 56, 48)), ((0.62, 0.58), (250, 200, 40))]


def pixel(x, y):
    dx, dy = x - 0.5, y - 0.52
    r = math.hypot(dx, dy)
    for (cx, cy), color in CARS:
        d = math.hypot(x - cx, y - cy)
        if d < 0.085:
            return (255, 255, 255) if d < 0.03 else color
    if r < 0.30:
        return GRASS
    if r < 0.36:
        return SAND
    return WATER


def png(size):
    rows = bytearray()
    for j in range(size):
        rows.append(0)
        for i in range(size):
            rows.extend(pixel((i + 0.5) / size, (j + 0.5) / size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for size in (192, 512):
        with open(os.path.join(folder, "icon-%d.png" % size), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
