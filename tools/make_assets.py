#!/usr/bin/env python3
"""Draws the game's sprites and synthesises its sounds.

    tools/make_assets.py [ASSETS_DIR]     (default: the assets/ folder beside tools/)

Writes sprites/NAME.png (RGBA), icons/icon-SIZE.png (the installed game's icon: the web app's,
a maskable one among them, and the desktop's) and sounds/NAME.wav (mono at 22050 Hz, the rate the
game's mixer runs at, so that nothing is resampled when the game starts), and the music as
sounds/music.ogg: Ogg Vorbis, which the game streams rather than holding it whole. Only the
standard library is used, and Debian's oggenc (vorbis-tools) for the music: shapes are drawn from
signed distances with one pixel of anti-aliasing, text with a 5x7 bitmap font, PNGs are packed
with zlib and sounds written with wave. The output is the same on every run, so the committed
files change only when this script does.
"""

import math
import os
import struct
import subprocess
import sys
import wave
import zlib

# ----------------------------------------------------------------------------------------------
# Pictures
# ----------------------------------------------------------------------------------------------


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def hex_colour(text, alpha=1.0):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255 for i in (0, 2, 4)) + (alpha,)


def shade(colour, factor):
    """The colour made darker (factor < 1) or lighter (factor > 1, towards white)."""
    r, g, b, a = colour
    if factor <= 1:
        return (r * factor, g * factor, b * factor, a)
    t = factor - 1
    return (r + (1 - r) * t, g + (1 - g) * t, b + (1 - b) * t, a)


class Picture:
    """An RGBA picture of floats, y down, painted with shapes given as signed distance functions."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, distance, box, paint):
        """Blends `paint` (a colour, or a function of x, y giving one) wherever distance(x, y) < 0,
        with a one-pixel soft edge, inside box = (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = box
        x0, y0 = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        for y in range(y0, y1):
            row = y * self.width
            for x in range(x0, x1):
                cover = clamp(0.5 - distance(x + 0.5, y + 0.5))
                if cover <= 0:
                    continue
                r, g, b, a = paint(x + 0.5, y + 0.5) if callable(paint) else paint
                a *= cover
                p = self.pixels[row + x]
                out = a + p[3] * (1 - a)
                if out > 0:
                    for i, c in enumerate((r, g, b)):
                        p[i] = (c * a + p[i] * p[3] * (1 - a)) / out
                p[3] = out

    def rounded_box(self, cx, cy, w, h, radius, paint):
        hx, hy = w / 2, h / 2
        radius = min(radius, hx, hy)

        def distance(x, y):
            qx, qy = abs(x - cx) - (hx - radius), abs(y - cy) - (hy - radius)
            outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
            return outside + min(max(qx, qy), 0.0) - radius

        self.fill(distance, (cx - hx, cy - hy, cx + hx, cy + hy), paint)

    def box(self, x, y, w, h, paint):
        self.rounded_box(x + w / 2, y + h / 2, w, h, 0, paint)

    def circle(self, cx, cy, radius, paint):
        self.fill(lambda x, y: math.hypot(x - cx, y - cy) - radius,
                  (cx - radius, cy - radius, cx + radius, cy + radius), paint)

    def ring(self, cx, cy, radius, width, paint, upper_only=False):
        def distance(x, y):
            d = abs(math.hypot(x - cx, y - cy) - radius) - width / 2
            return max(d, y - cy) if upper_only else d

        outer = radius + width
        self.fill(distance, (cx - outer, cy - outer, cx + outer, cy + outer), paint)

    def polygon(self, points, paint):
        """A convex polygon, corners in clockwise order on screen (y down)."""
        def distance(x, y):
            d = -1e9
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                ex, ey = bx - ax, by - ay
                length = math.hypot(ex, ey)
                d = max(d, ((x - ax) * ey - (y - ay) * ex) / length)
            return -d

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.fill(distance, (min(xs), min(ys), max(xs), max(ys)), paint)

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)  # no filter
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                raw.extend(int(round(clamp(c) * 255)) for c in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def vertical(top, bottom, y0, y1):
    """A paint that runs from `top` at y0 to `bottom` at y1."""
    def paint(_x, y):
        t = clamp((y - y0) / max(1e-6, y1 - y0))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))
    return paint


# The 5x7 bitmap font: each glyph is seven rows of five cells, '#' on.
FONT = {
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


def text_size(text, cell):
    return (len(text) * 6 - 1) * cell, 7 * cell


def draw_text(pic, text, cx, cy, cell, paint, shadow=None):
    """Centred on (cx, cy), one square of `cell` pixels per lit cell; a shadow one cell below."""
    w, h = text_size(text, cell)
    left, top = round(cx - w / 2), round(cy - h / 2)
    passes = ([(shadow, cell // 2 or 1)] if shadow else []) + [(paint, 0)]
    for colour, drop in passes:
        for i, ch in enumerate(text):
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        pic.box(left + (i * 6 + col) * cell + drop, top + row * cell + drop,
                                cell, cell, colour)


WHITE = (1.0, 1.0, 1.0, 1.0)
INK = hex_colour("#1b1b2f")


def badge(pic, colour, size):
    """The round-cornered tile behind level icons and the lock."""
    c = size / 2
    pic.rounded_box(c, c + 3, size - 8, size - 8, 26, shade(INK, 1.0)[:3] + (0.35,))
    pic.rounded_box(c, c, size - 8, size - 8, 26, shade(colour, 0.55))
    pic.rounded_box(c, c, size - 16, size - 16, 21,
                    vertical(shade(colour, 1.25), shade(colour, 0.85), 8, size - 8))
    pic.rounded_box(c, c - size * 0.2, size - 30, size * 0.28, 14, (1, 1, 1, 0.18))


LEVEL_COLOURS = ["#2e86de", "#10ac84", "#ee5253", "#ff9f43", "#8854d0",
                 "#0abde3", "#e84393", "#1dd1a1", "#f368e0", "#576574"]


def level_icon(number):
    pic = Picture(128, 128)
    badge(pic, hex_colour(LEVEL_COLOURS[number - 1]), 128)
    text = str(number)
    draw_text(pic, text, 64, 62, 8 if len(text) == 1 else 7, WHITE, shadow=(0, 0, 0, 0.45))
    return pic


def lock():
    pic = Picture(128, 128)
    badge(pic, hex_colour("#8395a7"), 128)
    steel, dark = hex_colour("#dfe6e9"), hex_colour("#2d3436")
    pic.ring(64, 58, 20, 9, dark, upper_only=True)
    pic.ring(64, 58, 20, 6, steel, upper_only=True)
    pic.box(41, 56, 5, 10, steel)
    pic.box(82, 56, 5, 10, steel)
    pic.rounded_box(64, 80, 58, 44, 8, dark)
    pic.rounded_box(64, 80, 52, 38, 6, vertical(hex_colour("#feca57"), hex_colour("#e1a23b"), 61, 99))
    pic.circle(64, 76, 6, dark)
    pic.polygon([(61, 78), (67, 78), (69, 92), (59, 92)], dark)
    return pic


def stroke(pic, a, b, width, paint):
    """A straight stroke from a to b, `width` thick, with round ends: a disc every half pixel."""
    (ax, ay), (bx, by) = a, b
    steps = max(1, int(math.hypot(bx - ax, by - ay) * 2))
    for i in range(steps + 1):
        t = i / steps
        pic.circle(ax + (bx - ax) * t, ay + (by - ay) * t, width / 2, paint)


def done_badge():
    """The mark on a finished level's button: a white tick on a green disc."""
    pic = Picture(64, 64)
    pic.circle(32, 34, 29, (0, 0, 0, 0.3))
    pic.circle(32, 32, 29, hex_colour("#ffffff"))
    pic.circle(32, 32, 25, vertical(hex_colour("#2ecc71"), hex_colour("#1e9e55"), 7, 57))
    stroke(pic, (17, 31), (29, 43), 9, WHITE)
    stroke(pic, (25, 44), (48, 20), 9, WHITE)
    return pic


def vehicle(pic, x, y, length, height, body, cab_front=True, label=None):
    """A side view of a bus-like vehicle facing right, its body's top-left at (x, y)."""
    outline = shade(body, 0.45)
    glass = hex_colour("#9bd3f2")
    pic.rounded_box(x + length / 2, y + height / 2, length, height, 14, outline)
    pic.rounded_box(x + length / 2, y + height / 2, length - 6, height - 6, 11,
                    vertical(shade(body, 1.2), shade(body, 0.9), y, y + height))
    # Windows along the side, the windscreen at the front.
    win_top, win_h = y + height * 0.14, height * 0.34
    count = max(3, int(length // 44))
    span = length * 0.74
    step = span / count
    for i in range(count):
        pic.rounded_box(x + 14 + step * (i + 0.5), win_top + win_h / 2, step - 8, win_h, 4, outline)
        pic.rounded_box(x + 14 + step * (i + 0.5), win_top + win_h / 2, step - 12, win_h - 4, 3,
                        vertical(shade(glass, 1.3), glass, win_top, win_top + win_h))
    if cab_front:
        fx = x + length - 6 - length * 0.12
        pic.rounded_box(fx + length * 0.06, win_top + win_h / 2, length * 0.1, win_h, 4, outline)
        pic.rounded_box(fx + length * 0.06, win_top + win_h / 2, length * 0.1 - 4, win_h - 4, 3, glass)
    # A stripe, the bumper, the lamp.
    pic.box(x + 4, y + height * 0.58, length - 8, height * 0.07, outline)
    pic.rounded_box(x + length / 2, y + height - 4, length + 4, 8, 4, hex_colour("#2d3436"))
    pic.circle(x + length - 8, y + height * 0.75, 4, hex_colour("#fff3b0"))
    if label:
        draw_text(pic, label, x + length * 0.42, y + height * 0.76, 2, outline)
    for wx in (x + length * 0.2, x + length * 0.8):
        pic.circle(wx, y + height, height * 0.2, hex_colour("#1e272e"))
        pic.circle(wx, y + height, height * 0.1, hex_colour("#b2bec3"))


BUS_COLOURS = ["#f7c31a", "#f0801a", "#d63a2f", "#2f6fd6"]  # the garage's order: Bus0 .. Bus3


def bus_picture(colour):
    pic = Picture(256, 128)
    pic.rounded_box(128, 112, 220, 10, 5, (0, 0, 0, 0.25))  # the shadow under it
    vehicle(pic, 16, 22, 224, 80, hex_colour(colour), label="SCHOOL BUS")
    return pic


def button(width, height, radius):
    """White, so that an image's colour tints it; a darker rim and a soft top light."""
    pic = Picture(width, height)
    cx, cy = width / 2, height / 2
    pic.rounded_box(cx, cy + 3, width - 4, height - 6, radius, (0, 0, 0, 0.3))
    pic.rounded_box(cx, cy, width - 4, height - 6, radius, (0.55, 0.55, 0.6, 1))
    pic.rounded_box(cx, cy, width - 12, height - 14, radius - 4,
                    vertical((1, 1, 1, 1), (0.8, 0.8, 0.84, 1), 7, height - 7))
    pic.rounded_box(cx, cy - height * 0.2, width - 28, height * 0.26, radius / 2, (1, 1, 1, 0.35))
    return pic


def round_button():
    pic = Picture(128, 128)
    pic.circle(64, 67, 60, (0, 0, 0, 0.3))
    pic.circle(64, 64, 60, (0.55, 0.55, 0.6, 1))
    pic.circle(64, 64, 54, vertical((1, 1, 1, 1), (0.8, 0.8, 0.84, 1), 10, 118))
    pic.rounded_box(64, 36, 64, 22, 11, (1, 1, 1, 0.35))
    return pic


def panel():
    pic = Picture(256, 256)
    pic.rounded_box(128, 132, 248, 244, 28, (0, 0, 0, 0.35))
    pic.rounded_box(128, 128, 248, 244, 28, hex_colour("#34495e"))
    pic.rounded_box(128, 128, 236, 232, 22, vertical((1, 1, 1, 1), (0.9, 0.92, 0.95, 1), 12, 244))
    return pic


def coin():
    pic = Picture(64, 64)
    gold, deep = hex_colour("#f9ca24"), hex_colour("#b7791f")
    pic.circle(32, 33, 30, (0, 0, 0, 0.25))
    pic.circle(32, 32, 30, deep)
    pic.circle(32, 32, 26, vertical(shade(gold, 1.3), gold, 6, 58))
    pic.ring(32, 32, 19, 3, deep)
    pic.rounded_box(32, 32, 7, 22, 3, deep)
    pic.rounded_box(29, 26, 4, 12, 2, (1, 1, 1, 0.55))
    return pic


def promo_banner(title, sky, ground, body, cab_front):
    """A cross-promotion picture: a vehicle of another of the studio's games and its title."""
    pic = Picture(480, 160)
    pic.rounded_box(240, 80, 476, 156, 18, shade(hex_colour(sky), 0.5))
    pic.rounded_box(240, 80, 468, 148, 14, vertical(shade(hex_colour(sky), 1.3), hex_colour(sky), 6, 154))
    pic.box(6, 118, 468, 36, hex_colour(ground))
    pic.rounded_box(240, 154, 468, 12, 6, hex_colour(ground))
    vehicle(pic, 22, 52, 160, 64, hex_colour(body), cab_front=cab_front)
    draw_text(pic, title, 332, 56, 4, WHITE, shadow=(0, 0, 0, 0.5))
    pic.rounded_box(332, 112, 148, 34, 17, hex_colour("#2d3436"))
    pic.rounded_box(332, 110, 142, 30, 15, hex_colour("#10ac84"))
    draw_text(pic, "PLAY NOW", 332, 110, 2, WHITE)
    return pic


PROMOS = [  # the six promotion buttons' games, A to F: title, sky, ground, body, cab in front
    ("CITY TAXI", "#0984e3", "#636e72", "#fdcb6e", True),
    ("CARGO TRUCK", "#e17055", "#6d4c41", "#00b894", False),
    ("FIRE RESCUE", "#6c5ce7", "#2d3436", "#d63031", True),
    ("TOW TRUCK", "#00cec9", "#576574", "#f0932b", False),
    ("ICE CREAM", "#fd79a8", "#78e08f", "#f5f6fa", True),
    ("FARM TRACTOR", "#74b9ff", "#6ab04c", "#27ae60", False),
]


def promo_icon(sky, ground, body, cab_front):
    """A promotion button's picture: the game's vehicle on its road, in a round-cornered tile."""
    pic = Picture(96, 96)
    pic.rounded_box(48, 48, 94, 94, 20, shade(hex_colour(sky), 0.5))
    pic.rounded_box(48, 48, 88, 88, 17, vertical(shade(hex_colour(sky), 1.35), hex_colour(sky), 4, 92))
    pic.rounded_box(48, 78, 88, 24, 10, hex_colour(ground))
    vehicle(pic, 10, 40, 76, 30, hex_colour(body), cab_front=cab_front)
    return pic


def star_distance(cx, cy, radius, inner):
    """A five-pointed star, one point up: a signed distance (after Inigo Quilez's)."""
    k1x, k1y = 0.809016994375, -0.587785252292
    k2x, k2y = -k1x, k1y
    bax, bay = inner * -k1y, inner * k1x - 1

    def distance(x, y):
        px, py = abs(x - cx) / radius, (cy - y) / radius
        d = max(k1x * px + k1y * py, 0.0)
        px, py = px - 2 * d * k1x, py - 2 * d * k1y
        d = max(k2x * px + k2y * py, 0.0)
        px, py = px - 2 * d * k2x, py - 2 * d * k2y
        px, py = abs(px), py - 1
        h = clamp((px * bax + py * bay) / (bax * bax + bay * bay), 0.0, 1.0)
        side = 1 if py * bax - px * bay > 0 else -1
        return math.hypot(px - bax * h, py - bay * h) * side * radius
    return distance


def star():
    """A won level's star: white, so that an image's colour lights it or greys it out."""
    pic = Picture(96, 96)
    pic.fill(star_distance(48, 52, 44, 0.5), (0, 0, 96, 96), (0, 0, 0, 0.25))
    pic.fill(star_distance(48, 49, 44, 0.5), (0, 0, 96, 96), hex_colour("#c8c8c8"))
    pic.fill(star_distance(48, 50, 36, 0.5), (0, 0, 96, 96), vertical(WHITE, hex_colour("#ececec"), 10, 90))
    return pic


def logo():
    pic = Picture(512, 256)
    yellow = hex_colour("#f7c31a")
    pic.rounded_box(256, 128, 504, 248, 40, (0.06, 0.1, 0.2, 0.55))
    for text, cy in (("SCHOOL", 62), ("BUS", 136)):
        draw_text(pic, text, 256, cy + 5, 10, INK)
        draw_text(pic, text, 256, cy, 10, vertical(shade(yellow, 1.4), yellow, cy - 35, cy + 35))
    vehicle(pic, 150, 178, 212, 48, yellow)
    return pic


def background():
    """The menus' backdrop: a morning sky over a row of town houses and the road."""
    pic = Picture(640, 360)
    pic.box(0, 0, 640, 360, vertical(hex_colour("#74b9ff"), hex_colour("#dff3ff"), 0, 250))
    pic.circle(540, 70, 34, hex_colour("#fff3b0"))
    for i, (x, w, h, c) in enumerate([(0, 90, 120, "#a4b0be"), (80, 70, 160, "#ced6e0"),
                                      (140, 110, 100, "#a4b0be"), (240, 80, 190, "#b8c4d0"),
                                      (310, 120, 130, "#ced6e0"), (420, 70, 170, "#a4b0be"),
                                      (480, 100, 110, "#b8c4d0"), (570, 80, 150, "#ced6e0")]):
        pic.box(x, 260 - h, w, h, hex_colour(c))
        for row in range(int(h // 30)):
            for col in range(int(w // 24)):
                pic.box(x + 8 + col * 24, 260 - h + 10 + row * 30, 12, 14,
                        hex_colour("#f5f6fa" if (row + col + i) % 3 else "#ffeaa7"))
    pic.box(0, 255, 640, 20, hex_colour("#78e08f"))
    pic.box(0, 275, 640, 85, hex_colour("#57606f"))
    for x in range(0, 640, 80):
        pic.box(x + 20, 314, 40, 6, hex_colour("#f5f6fa"))
    return pic


def sprites():
    out = {f"icon_level{n}": level_icon(n) for n in range(1, 11)}
    out["lock"] = lock()
    out.update({f"bus{i}": bus_picture(c) for i, c in enumerate(BUS_COLOURS)})
    out["button"] = button(256, 96, 30)
    out["button_round"] = round_button()
    out["panel"] = panel()
    out["coin"] = coin()
    out["done"] = done_badge()
    for letter, promo in zip("abc", PROMOS):
        out["banner_" + letter] = promo_banner(*promo)
    for letter, promo in zip("abcdef", PROMOS):
        out["promo_" + letter] = promo_icon(*promo[1:])
    out["star"] = star()
    out["logo"] = logo()
    out["background"] = background()
    return out


def app_icon(size, maskable=False):
    """The game's icon: the yellow bus on its road under the evening sky. A maskable icon fills
    its square (a phone cuts its own shape from it) and keeps the bus inside the middle 80 %."""
    pic = Picture(size, size)
    sky = vertical(hex_colour("#1b2a4a"), hex_colour("#3d6db5"), 0, size * 0.7)
    if maskable:
        pic.box(0, 0, size, size, sky)
    else:
        pic.rounded_box(size / 2, size / 2, size, size, size * 0.22, sky)
    inset = size * (0.1 if maskable else 0.04)
    pic.box(inset, size * 0.66, size - 2 * inset, size * 0.12, hex_colour("#57606f"))
    for x in range(4):
        pic.box(inset + (x + 0.25) * (size - 2 * inset) / 4, size * 0.715, size * 0.1, size * 0.02,
                hex_colour("#f5f6fa"))
    length = size * (0.6 if maskable else 0.76)
    height = length * 0.38
    vehicle(pic, (size - length) / 2, size * 0.62 - height, length, height, hex_colour("#f7c31a"),
            label="SCHOOL BUS" if size >= 256 and not maskable else None)
    return pic


def icons():
    out = {f"icon-{n}": app_icon(n) for n in (192, 256, 512)}
    out["icon-maskable-512"] = app_icon(512, maskable=True)
    return out


# ----------------------------------------------------------------------------------------------
# Sounds
# ----------------------------------------------------------------------------------------------

RATE = 22050


def note_hz(name):
    """'C5', 'F#4', ... to a frequency (A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}[name[0]]
    if name[1] == "#":
        steps += 1
    octave = int(name[-1])
    return 440.0 * 2 ** ((steps + 12 * (octave - 4)) / 12)


def tone(samples, start, length, hz, volume, shape="sine", attack=0.01, release=0.08, bend=0.0):
    """Adds a note to `samples` (floats) from `start` seconds for `length` seconds."""
    first, count = int(start * RATE), int(length * RATE)
    phase = 0.0
    for i in range(count):
        t = i / RATE
        env = min(1.0, t / attack) * clamp((length - t) / release)
        phase += 2 * math.pi * hz * (1 + bend * t / length) / RATE
        if shape == "sine":
            v = math.sin(phase) + 0.3 * math.sin(2 * phase)
        elif shape == "square":
            v = 0.6 if math.sin(phase) >= 0 else -0.6
        else:  # triangle
            v = 2 / math.pi * math.asin(math.sin(phase))
        if first + i < len(samples):
            samples[first + i] += v * env * volume


def noise(samples, start, length, volume, seed):
    """A short hiss (a hi-hat, a click's tick) from a fixed pseudo-random sequence."""
    first, count = int(start * RATE), int(length * RATE)
    state = seed
    for i in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        v = state / 0x3FFFFFFF - 1
        env = math.exp(-i / (count / 5))
        if first + i < len(samples):
            samples[first + i] += v * env * volume


def click():
    s = [0.0] * int(0.06 * RATE)
    tone(s, 0, 0.05, 1400, 0.5, attack=0.001, release=0.045)
    noise(s, 0, 0.015, 0.25, 7)
    return s


def success():
    s = [0.0] * int(1.0 * RATE)
    for i, n in enumerate(["C5", "E5", "G5"]):
        tone(s, i * 0.12, 0.14, note_hz(n), 0.35, "square", release=0.04)
    tone(s, 0.36, 0.6, note_hz("C6"), 0.35, "square", release=0.3)
    tone(s, 0.36, 0.6, note_hz("E5"), 0.2, "sine", release=0.3)
    return s


def star_chime():
    """A star lighting on the success panel: a short bell."""
    s = [0.0] * int(0.5 * RATE)
    tone(s, 0, 0.45, note_hz("E6"), 0.3, attack=0.002, release=0.4)
    tone(s, 0, 0.3, note_hz("B6"), 0.12, attack=0.002, release=0.25)
    return s


def fanfare():
    """The end of the game: a brass-like call and a long chord, on the success sound's squares."""
    s = [0.0] * int(2.6 * RATE)
    for start, length, n in ((0, 0.16, "G4"), (0.18, 0.16, "C5"), (0.36, 0.16, "E5"),
                             (0.54, 0.34, "G5"), (0.92, 0.16, "E5"), (1.1, 1.4, "C6")):
        tone(s, start, length, note_hz(n), 0.3, "square", release=min(0.3, length * 0.6))
        tone(s, start, length, note_hz(n) / 2, 0.15, "triangle", release=min(0.3, length * 0.6))
    for n in ("C5", "E5", "G5"):
        tone(s, 1.1, 1.4, note_hz(n), 0.12, "sine", release=0.8)
    noise(s, 1.1, 0.5, 0.12, 97)  # a cymbal on the last note
    return s


def fail():
    s = [0.0] * int(1.2 * RATE)
    for i, n in enumerate(["G4", "F#4", "F4"]):
        tone(s, i * 0.25, 0.24, note_hz(n), 0.45, "triangle", release=0.06)
    tone(s, 0.75, 0.45, note_hz("E4"), 0.45, "triangle", release=0.3, bend=-0.06)
    return s


def lcg(seed):
    """A fixed pseudo-random sequence in -1..1, the same on every run."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state / 0x3FFFFFFF - 1


def low_pass(samples, hz):
    """A one-pole low-pass filter, in place: hiss becomes rumble."""
    k = 1 - math.exp(-2 * math.pi * hz / RATE)
    y = 0.0
    for i, v in enumerate(samples):
        y += k * (v - y)
        samples[i] = y
    return samples


def looped_rumble(seed, length, hz):
    """Low-passed noise whose end runs on into its start: the filter runs over the noise twice
    and the second round is kept."""
    rng = lcg(seed)
    raw = [next(rng) for _ in range(length)]
    return low_pass(raw + raw, hz)[length:]


def high_pass(samples, hz):
    low = low_pass(list(samples), hz)
    return [v - l for v, l in zip(samples, low)]


# The music: a minute and four seconds at 120 beats a minute, 32 bars in four sections (A A' B A'')
# over the same chord round, so that it loops without a seam.
MUSIC_CHORDS = [("C3", "C4 E4 G4"), ("A2", "A3 C4 E4"), ("F2", "F3 A3 C4"), ("G2", "G3 B3 D4")]
MUSIC_SECTIONS = [
    ["E5", "G5", "C6", "G5", "A5", "G5", "E5", "C5", "F5", "A5", "C6", "A5", "G5", "F5", "D5", "B4"],
    ["E5", "G5", "C6", "D6", "E6", "D6", "C6", "A5", "F5", "A5", "C6", "A5", "G5", "B5", "D6", "G5"],
    ["C5", "-", "E5", "G5", "A5", "-", "E5", "C5", "A4", "C5", "F5", "-", "D5", "-", "B4", "D5"],
    ["E5", "G5", "C6", "G5", "A5", "C6", "E6", "C6", "F5", "A5", "C6", "A5", "G5", "F5", "D5", "C5"],
]


def music():
    beat = 0.5
    bars = 8 * len(MUSIC_SECTIONS)
    s = [0.0] * int(bars * 4 * beat * RATE)
    for bar in range(bars):
        bass, chord = MUSIC_CHORDS[bar % 4]
        t0 = bar * 4 * beat
        for b in range(4):
            tone(s, t0 + b * beat, beat * 0.9, note_hz(bass), 0.28, "triangle", release=0.1)
            noise(s, t0 + b * beat + beat / 2, 0.04, 0.05, 11 + b)
        for n in chord.split():
            tone(s, t0, 4 * beat * 0.95, note_hz(n), 0.06, "sine", attack=0.05, release=0.3)
    for section, melody in enumerate(MUSIC_SECTIONS):
        for repeat in range(2):  # each section's tune plays twice, the second time an octave lower
            for i, n in enumerate(melody):
                if n == "-":
                    continue
                hz = note_hz(n) / (2 if repeat else 1)
                start = ((section * 2 + repeat) * 16 + i) * beat
                tone(s, start, beat * 0.85, hz, 0.16, "square" if repeat == 0 else "sine",
                     release=0.12)
    return s


def engine_loop(firing_hz):
    """One second of a diesel engine at one speed: the firing note and its harmonics, a throb
    four times a second and a rumble of noise. Whole cycles in one second make a seamless loop."""
    s = [0.0] * RATE
    rumble = looped_rumble(23, RATE, firing_hz * 3)
    for i in range(RATE):
        t = i / RATE
        throb = 0.8 + 0.2 * math.sin(2 * math.pi * 4 * t)
        v = 0.0
        for harmonic, level in ((1, 1.0), (2, 0.55), (3, 0.35), (4, 0.2), (6, 0.1)):
            v += level * math.sin(2 * math.pi * firing_hz * harmonic * t + harmonic)
        s[i] = 0.35 * v * throb + 1.5 * rumble[i]
    return s


def brake_hiss():
    """The air brakes letting go: a burst of hiss that dies away over most of a second."""
    length = int(0.8 * RATE)
    hiss = high_pass([next(g) for g in [lcg(31)] for _ in range(length)], 2500)
    return [v * min(1.0, i / (0.01 * RATE)) * math.exp(-i / (0.25 * RATE))
            for i, v in enumerate(hiss)]


def horn():
    """A bus's two-note horn, a fifth of a second that loops while the horn is held."""
    s = [0.0] * int(0.2 * RATE)
    for hz in (330, 415):  # 66 and 83 whole cycles in the loop
        phase_step = 2 * math.pi * hz / RATE
        for i in range(len(s)):
            p = math.sin(i * phase_step)
            s[i] += 0.5 * (p + 0.4 * math.sin(2 * i * phase_step) + 0.2 * math.sin(3 * i * phase_step))
    return s


def indicator():
    """The indicator relay: a tick and a softer tock, 0.8 s a round."""
    s = [0.0] * int(0.8 * RATE)
    for start, hz, volume, seed in ((0.0, 2200, 0.6, 41), (0.4, 1600, 0.4, 43)):
        tone(s, start, 0.02, hz, volume, attack=0.0005, release=0.018)
        noise(s, start, 0.01, volume * 0.6, seed)
    return s


def door():
    """The folding door: a puff of air, the leaves sliding and a thump as they meet."""
    length = int(1.0 * RATE)
    s = high_pass([next(g) for g in [lcg(53)] for _ in range(length)], 1500)
    for i in range(length):
        t = i / RATE
        s[i] *= 0.6 * min(1.0, t / 0.02) * math.exp(-t / 0.3)
    slide = low_pass([next(g) for g in [lcg(59)] for _ in range(length)], 600)
    for i in range(int(0.15 * RATE), int(0.75 * RATE)):
        s[i] += 1.5 * slide[i] * math.sin(math.pi * (i / RATE - 0.15) / 0.6)
    tone(s, 0.75, 0.2, 90, 0.8, attack=0.002, release=0.18, bend=-0.4)
    noise(s, 0.75, 0.03, 0.3, 61)
    return s


def voices():
    """Children chattering, four seconds that loop: a few voices at once, each a run of syllables
    at a child's pitch, its vowels shaped by two formant resonances."""
    s = [0.0] * int(4.0 * RATE)
    vowels = [(850, 1610), (390, 2300), (300, 870), (650, 1080), (440, 1900)]  # a, i, u, o, e
    rng = lcg(71)

    def rand(lo, hi):
        return lo + (hi - lo) * (next(rng) + 1) / 2

    for voice in range(4):
        t = rand(0, 0.4)
        pitch = rand(260, 380)
        while t < 3.7:
            syllable = rand(0.1, 0.22)
            f1, f2 = vowels[int(rand(0, len(vowels) - 0.01))]
            glide = rand(-0.25, 0.3)
            first, count = int(t * RATE), int(syllable * RATE)
            phase = 0.0
            for i in range(count):
                u = i / count
                hz = pitch * (1 + glide * u)
                phase += 2 * math.pi * hz / RATE
                v = 0.0
                for h in range(1, 12):  # the harmonics near the formants carry the vowel
                    f = h * hz
                    gain = 1 / (1 + ((f - f1) / 120) ** 2) + 0.6 / (1 + ((f - f2) / 180) ** 2)
                    v += gain * math.sin(h * phase)
                s[first + i] += 0.12 * v * math.sin(math.pi * u) ** 2
            t += syllable + (rand(0.3, 0.9) if next(rng) > 0.5 else rand(0.02, 0.08))
            if next(rng) > 0.7:
                pitch = rand(260, 380)
    return s


def street():
    """The town around: traffic's low rumble, two cars passing and a bird, four seconds that
    loop (the rumble's level is the same at both ends)."""
    length = int(4.0 * RATE)
    s = [0.5 * v for v in looped_rumble(83, length, 150)]
    swish = low_pass([next(g) for g in [lcg(89)] for _ in range(length)], 900)
    for centre, width in ((1.0, 0.7), (2.9, 0.5)):
        for i in range(length):
            d = (i / RATE - centre) / width
            s[i] += 1.2 * swish[i] * math.exp(-d * d)
    for k in range(3):
        tone(s, 1.8 + k * 0.12, 0.07, 3200 + 400 * k, 0.05, attack=0.005, release=0.04, bend=0.3)
    return s


def write_wav(path, samples, bits):
    peak = max(1e-6, max(abs(v) for v in samples))
    gain = min(1.0, 0.9 / peak)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setframerate(RATE)
        if bits == 8:
            w.setsampwidth(1)
            w.writeframes(bytes(int(round(128 + 127 * v * gain)) for v in samples))
        else:
            w.setsampwidth(2)
            w.writeframes(b"".join(struct.pack("<h", int(round(32767 * v * gain)))
                                   for v in samples))


def write_ogg(path, samples):
    """The music, compressed: a 16-bit WAV beside it is encoded by oggenc and removed. A fixed
    stream serial number keeps the file the same on every run."""
    wav = path + ".wav"
    write_wav(wav, samples, 16)
    try:
        subprocess.run(["oggenc", "--quiet", "--serial", "1", "--quality", "3", "--output", path,
                        wav], check=True)
    finally:
        os.remove(wav)


def sounds():
    # The loops go at 8 bits to stay small, their noise hiding the coarser steps.
    return {"click": (click(), 16), "success": (success(), 16), "fail": (fail(), 16),
            "star": (star_chime(), 16), "fanfare": (fanfare(), 16),
            "engine_idle": (engine_loop(25), 8), "engine_mid": (engine_loop(45), 8),
            "engine_high": (engine_loop(70), 8), "brake_hiss": (brake_hiss(), 8),
            "horn": (horn(), 16), "indicator": (indicator(), 16), "door": (door(), 8),
            "voices": (voices(), 8), "street": (street(), 8)}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")
    os.makedirs(os.path.join(assets, "sprites"), exist_ok=True)
    os.makedirs(os.path.join(assets, "sounds"), exist_ok=True)
    for name, pic in sprites().items():
        with open(os.path.join(assets, "sprites", name + ".png"), "wb") as f:
            f.write(pic.png())
    os.makedirs(os.path.join(assets, "icons"), exist_ok=True)
    for name, pic in icons().items():
        with open(os.path.join(assets, "icons", name + ".png"), "wb") as f:
            f.write(pic.png())
    for name, (samples, bits) in sounds().items():
        write_wav(os.path.join(assets, "sounds", name + ".wav"), samples, bits)
    write_ogg(os.path.join(assets, "sounds", "music.ogg"), music())


if __name__ == "__main__":
    main()
