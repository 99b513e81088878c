#!/usr/bin/env python3
"""Draws the 32 x 32 window icon (raw RGBA): a blue tile with a white sheet and a folded corner."""
import sys

SIZE = 32
BLUE, WHITE, FOLD, ORANGE = (36, 87, 214, 255), (255, 255, 255, 255), (196, 210, 240, 255), (245, 146, 32, 255)


def inside_rounded(x, y, r=6):
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pixel(x, y):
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


with open(sys.argv[1], "wb") as out:
    out.write(bytes(c for y in range(SIZE) for x in range(SIZE) for c in pixel(x, y)))
