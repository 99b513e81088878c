#!/usr/bin/env python3
"""Draws the program's icon: a blue tile with a white sheet and a folded corner.

usage: make_window_icon.py window-32.rgba        (raw RGBA, 32 x 32, compiled into the program)
       make_window_icon.py icon.png 128          (PNG for the desktop entry)
"""
import struct
import sys
import zlib

OUT = sys.argv[1]
SIZE = int(sys.argv[2]) if len(sys.argv) > 2 else 32
SCALE = SIZE / 32
BLUE, WHITE, FOLD, ORANGE = (36, 87, 214, 255), (255, 255, 255, 255), (196, 210, 240, 255), (245, 146, 32, 255)


def inside_rounded(x, y, r=6):
    cx = min(max(x, r), 31 - r)
    cy = min(max(y, r), 31 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pixel(px, py):
    x, y = int(px / SCALE), int(py / SCALE)
    if not inside_rounded(x, y):
        return (0, 0, 0, 0)
    left, top, right, bottom, fold = 9, 6, 23, 26, 5
    if left <= x <= right and top <= y <= bottom:
        if x > right - fold and y < top + fold:  # the folded corner
            return FOLD if (x - (right - fold)) <= (y - top) + 1 else BLUE
        if 19 <= y <= 21 and left + 2 <= x <= right - 2:
            return ORANGE
        if y in (11, 14, 17) and left + 2 <= x <= right - (6 if y == 11 else 2):
            return FOLD
        return WHITE
    return BLUE


rows = [bytes(c for x in range(SIZE) for c in pixel(x, y)) for y in range(SIZE)]
with open(OUT, "wb") as out:
    if OUT.endswith(".png"):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        data = zlib.compress(b"".join(b"\x00" + row for row in rows), 9)
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))
    else:
        out.write(b"".join(rows))
