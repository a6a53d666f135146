#!/usr/bin/env python3
"""Draws the program's 24 mouse cursors as 32 x 32 PNG files, black strokes with a white rim.

Each file carries its hot spot as the PNG text "HotSpot" ("x y"), which the screens read with
the picture. Run it in this folder to draw them again: python3 make-cursors.py
"""
import math
import struct
import zlib

SIZE = 32
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


class Canvas:
    def __init__(self):
        self.px = [[None] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, c=BLACK):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, width=1, c=BLACK):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(width):
                for dy in range(width):
                    self.dot(x + dx - width // 2, y + dy - width // 2, c)

    def rect(self, x0, y0, x1, y1, fill=False, c=BLACK):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if fill or x in (x0, x1) or y in (y0, y1):
                    self.dot(x, y, c)

    def ellipse(self, cx, cy, rx, ry, fill=False, c=BLACK):
        for y in range(SIZE):
            for x in range(SIZE):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                inner = ((x - cx) / max(rx - 1, 0.5)) ** 2 + ((y - cy) / max(ry - 1, 0.5)) ** 2
                if d <= 1 and (fill or inner > 1):
                    self.dot(x, y, c)

    def polygon(self, points, fill=True, c=BLACK):
        n = len(points)
        if fill:
            for y in range(SIZE):
                xs = []
                for i in range(n):
                    (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                    if (y0 <= y < y1) or (y1 <= y < y0):
                        xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
                xs.sort()
                for a, b in zip(xs[::2], xs[1::2]):
                    for x in range(int(math.ceil(a)), int(math.floor(b)) + 1):
                        self.dot(x, y, c)
        for i in range(n):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
            self.line(x0, y0, x1, y1, 1, c)

    def rimmed(self):
        out = [row[:] for row in self.px]
        for y in range(SIZE):
            for x in range(SIZE):
                if self.px[y][x] is not None:
                    continue
                near = any(0 <= x + dx < SIZE and 0 <= y + dy < SIZE and
                           self.px[y + dy][x + dx] == BLACK
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                if near:
                    out[y][x] = WHITE
        return out


def cross(c, x, y, arm=5):
    c.line(x - arm, y, x + arm, y)
    c.line(x, y - arm, x, y + arm)


def arrow(c, x=1, y=1):
    c.polygon([(x, y), (x, y + 15), (x + 4, y + 11), (x + 7, y + 17), (x + 9, y + 16),
               (x + 6, y + 10), (x + 11, y + 10)])


def hand(c, x, y):
    # A pointing hand, its fingertip at (x, y).
    c.rect(x - 1, y, x + 1, y + 10, True)
    for i, top in enumerate((y + 5, y + 6, y + 7)):
        c.rect(x + 2 + 3 * i, top, x + 4 + 3 * i, y + 12, True)
    c.rect(x - 5, y + 8, x - 2, y + 11, True)
    c.rect(x - 3, y + 10, x + 10, y + 18, True)


def note(c, x, y):
    c.ellipse(x, y, 3, 2.2, True)
    c.line(x + 3, y, x + 3, y - 12, 2)
    c.line(x + 3, y - 12, x + 8, y - 8, 2)


def draw(name):
    c = Canvas()
    hot = (16, 16)
    if name == "turtle":
        c.ellipse(16, 17, 8, 10, True)
        c.ellipse(16, 5, 3, 3, True)
        for x, y in ((7, 10), (25, 10), (7, 24), (25, 24)):
            c.ellipse(x, y, 2.5, 2.5, True)
    elif name == "pane":
        arrow(c)
        c.rect(14, 16, 30, 30)
        c.rect(14, 16, 30, 19, True)
        hot = (1, 1)
    elif name == "button":
        arrow(c)
        c.rect(13, 20, 30, 29)
        c.line(17, 25, 26, 25)
        hot = (1, 1)
    elif name == "text":
        c.line(16, 6, 16, 26, 2)
        c.line(11, 5, 21, 5, 2)
        c.line(11, 27, 21, 27, 2)
    elif name == "wave":
        arrow(c)
        for x in range(12, 31):
            c.dot(x, 24 + 4 * math.sin((x - 12) / 2.5))
            c.dot(x, 25 + 4 * math.sin((x - 12) / 2.5))
        hot = (1, 1)
    elif name == "midi":
        arrow(c)
        note(c, 19, 27)
        note(c, 27, 25)
        hot = (1, 1)
    elif name == "video":
        arrow(c)
        c.rect(12, 18, 30, 30)
        for x in range(14, 30, 4):
            c.rect(x, 19, x + 1, 20, True)
            c.rect(x, 28, x + 1, 29, True)
        hot = (1, 1)
    elif name == "hslide":
        c.line(3, 16, 28, 16, 2)
        c.rect(13, 10, 18, 22, True)
    elif name == "vslide":
        c.line(16, 3, 16, 28, 2)
        c.rect(10, 13, 22, 18, True)
    elif name == "select":
        for x in range(6, 31, 3):
            c.dot(x, 6), c.dot(x, 30)
        for y in range(6, 31, 3):
            c.dot(6, y), c.dot(30, y)
        cross(c, 6, 6, 5)
        hot = (6, 6)
    elif name == "fill":
        c.polygon([(10, 10), (22, 10), (24, 26), (8, 26)])
        c.line(12, 10, 16, 3, 2)
        c.line(16, 3, 20, 10, 2)
        c.line(7, 14, 3, 26, 2)
        hot = (3, 27)
    elif name == "pencil":
        c.polygon([(4, 28), (6, 21), (24, 3), (29, 8), (11, 26)])
        c.line(4, 28, 6, 26, 2)
        hot = (3, 28)
    elif name == "line":
        cross(c, 8, 8, 6)
        c.line(14, 14, 29, 29, 2)
        hot = (8, 8)
    elif name == "rectangle":
        cross(c, 8, 8, 6)
        c.rect(14, 14, 29, 26)
        hot = (8, 8)
    elif name == "rectanglefilled":
        cross(c, 8, 8, 6)
        c.rect(14, 14, 29, 26, True)
        hot = (8, 8)
    elif name == "ellipse":
        cross(c, 8, 8, 6)
        c.ellipse(22, 21, 8, 6)
        hot = (8, 8)
    elif name == "ellipsefilled":
        cross(c, 8, 8, 6)
        c.ellipse(22, 21, 8, 6, True)
        hot = (8, 8)
    elif name == "spray":
        c.rect(14, 12, 24, 29, True)
        c.rect(17, 8, 21, 11, True)
        for x, y in ((3, 3), (7, 2), (5, 6), (10, 4), (2, 9), (9, 8), (12, 2)):
            c.dot(x, y)
        hot = (3, 3)
    elif name == "erase":
        c.polygon([(6, 20), (18, 8), (26, 16), (14, 28)])
        c.polygon([(6, 20), (10, 16), (18, 24), (14, 28)], True)
    elif name == "web":
        c.ellipse(16, 16, 12, 12)
        c.ellipse(16, 16, 5, 12)
        c.line(4, 16, 28, 16)
        c.line(6, 10, 26, 10)
        c.line(6, 22, 26, 22)
    elif name == "hand":
        hand(c, 12, 3)
        hot = (12, 3)
    elif name == "weblink":
        hand(c, 10, 3)
        c.ellipse(26, 25, 4, 3)
        c.ellipse(21, 28, 4, 3)
        hot = (10, 3)
    elif name == "colorpicker":
        c.line(4, 28, 18, 14, 3)
        c.polygon([(17, 11), (21, 15), (28, 8), (24, 4)])
        hot = (3, 29)
    elif name == "melody":
        note(c, 9, 26)
        note(c, 21, 22)
        c.line(12, 14, 24, 10, 2)
    else:
        raise ValueError(name)
    return c.rimmed(), hot


def png(rows, text):
    raw = b"".join(b"\0" + b"".join(bytes(p if p else (0, 0, 0, 0)) for p in row) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    texts = b"".join(chunk(b"tEXt", k.encode() + b"\0" + v.encode()) for k, v in text.items())
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + texts +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


NAMES = ["turtle", "pane", "button", "text", "wave", "midi", "video", "hslide", "vslide",
         "select", "fill", "pencil", "line", "rectangle", "rectanglefilled", "ellipse",
         "ellipsefilled", "spray", "erase", "web", "hand", "weblink", "colorpicker", "melody"]

if __name__ == "__main__":
    for name in NAMES:
        rows, (x, y) = draw(name)
        with open(name + ".png", "wb") as f:
            f.write(png(rows, {"HotSpot": "%d %d" % (x, y)}))
