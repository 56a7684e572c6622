#!/usr/bin/env python3
"""Draws the small pictures the screen tests use, as indexed PNG files in
the player's palette (0 transparent, 1 shadow), so that they import exactly.

    python3 tests/programs/media/make_media.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../examples/demo"))
from make_media import CLEAR, SHADOW, Canvas, nearest, write_png  # noqa: E402


def stone():
    c = Canvas(32, 32, nearest((150, 150, 150)))
    c.rect(0, 0, 32, 1, nearest((60, 60, 60)))
    c.rect(0, 0, 1, 32, nearest((60, 60, 60)))
    return c


def ring():
    """See-through, with a red ring and a shadow inside it."""
    c = Canvas(32, 32)
    c.disc(16, 16, 13, nearest((220, 40, 40)))
    c.disc(16, 16, 9, CLEAR)
    c.disc(16, 16, 6, SHADOW)
    return c


def block(colour, size=40):
    """A square sprite with a dark border and a shadow strip at its foot."""
    c = Canvas(size, size, nearest(colour))
    dark = nearest((20, 20, 20))
    c.rect(0, 0, size, 1, dark)
    c.rect(0, size - 1, size, size, dark)
    c.rect(0, 0, 1, size, dark)
    c.rect(size - 1, 0, size, size, dark)
    c.rect(4, size - 6, size - 4, size - 2, SHADOW)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, canvas in [("clear", Canvas(32, 32)), ("stone", stone()), ("ring", ring()), ("red", block((230, 50, 50))),
                         ("green", block((50, 200, 50))), ("blue", block((50, 80, 230))),
                         ("yellow", block((240, 220, 40)))]:
        write_png(os.path.join(here, name + ".png"), canvas)


if __name__ == "__main__":
    main()
