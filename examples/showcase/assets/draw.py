#!/usr/bin/env python3
"""Draws the showcase's pictures: the world, the sprites and the HUD font.

Standard library only; run it from anywhere, it writes beside itself:
world.png (768 x 512, a tiled world of grass, water, paths and trees),
sprites.png (16 x 16 cells: hero, hero stepping, gem), font.png (8 x 8
glyphs in one row, in the order of CHARS, in palette bank 1) and splash.png
(the title screen, 256 colours for bitmap mode 4). These are palette
PNGs, index 0 transparent, so kiv-gfx keeps the indices as drawn.

sky.png (256 x 160, a sunset over mountains and a lake) is drawn in true
colour, tens of thousands of colours, as an artist paints: kiv-gfx --reduce
chooses its 16-colour banks and each tile's bank.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, palette, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(struct.pack("BBB", *c) for c in palette))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def write_rgb_png(name, width, height, pixels):
    """A true-colour PNG: pixels are (r, g, b) tuples, row by row."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + b"".join(struct.pack("BBB", *p) for p in pixels[y * width:(y + 1) * width])
                   for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


class Rng:
    """A small deterministic generator, so the pictures are the same on every run."""

    def __init__(self, seed):
        self.s = seed

    def next(self):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return self.s >> 8

    def below(self, n):
        return self.next() % n


# ------------------------------------------------------------------ the world
WORLD_PALETTE = [
    (0, 0, 0),        # 0 backdrop
    (72, 168, 64),    # 1 grass
    (48, 136, 56),    # 2 grass, darker blades
    (40, 80, 176),    # 3 deep water
    (72, 128, 216),   # 4 water
    (208, 232, 248),  # 5 foam
    (208, 176, 112),  # 6 path
    (168, 136, 80),   # 7 path, pebbles
    (24, 88, 40),     # 8 leaves, dark
    (40, 120, 48),    # 9 leaves
    (112, 72, 40),    # 10 trunk
    (224, 72, 72),    # 11 red flowers
    (248, 224, 80),   # 12 yellow flowers
    (120, 120, 128),  # 13 stone
    (176, 176, 184),  # 14 stone, light
    (248, 248, 248),  # 15 white
]
MW, MH = 48, 32          # the world in 16 x 16 blocks: 768 x 512 pixels
GRASS, WATER, PATH, TREE, FLOWERS, STONE = range(6)


def make_world():
    rng = Rng(2024)
    m = [[GRASS] * MW for _ in range(MH)]
    # A river from the top edge to the bottom, wandering sideways.
    x = 30
    for y in range(MH):
        for dx in range(3):
            m[y][x + dx] = WATER
        x += (rng.below(3) - 1)
        x = max(24, min(40, x))
    # A lake in the upper left.
    for y in range(MH):
        for x in range(MW):
            if (x - 9) ** 2 / 25 + (y - 7) ** 2 / 9 <= 1:
                m[y][x] = WATER
    # Paths: one across, one down, crossing the river on a bridge of path.
    for x in range(MW):
        m[18][x] = PATH
    for y in range(MH):
        m[y][14] = PATH
    # Woods in two corners, flowers scattered, a stone wall round the world.
    for y in range(MH):
        for x in range(MW):
            if m[y][x] != GRASS:
                continue
            if ((x > 38 and y < 12) or (x < 10 and y > 22)) and rng.below(4) != 0:
                m[y][x] = TREE
            elif rng.below(9) == 0:
                m[y][x] = TREE
            elif rng.below(7) == 0:
                m[y][x] = FLOWERS
    for x in range(MW):
        m[0][x] = m[MH - 1][x] = STONE
    for y in range(MH):
        m[y][0] = m[y][MW - 1] = STONE
    return m


def tile_hash(tx, ty, salt=0):
    h = (tx * 73856093 ^ ty * 19349663 ^ salt * 83492791) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0x5BD1E995) & 0xFFFFFFFF
    return h ^ (h >> 15)


def grass_pixel(tx, ty, x, y):
    """Grass with a tuft or two at places that change from tile to tile, so that the
    world has a few hundred different tiles rather than a handful."""
    h = tile_hash(tx, ty)
    for n in range(h % 3):
        ux, uy = (h >> (4 + 6 * n)) % 6 + 1, (h >> (7 + 6 * n)) % 6 + 1
        if (x, y) in ((ux, uy), (ux - 1, uy - 1), (ux + 1, uy - 1)):
            return 2
    return 1


def world_pixel(m, bx, by, px, py, variant):
    kind = m[by][bx]

    def at(dx, dy):
        x, y = bx + dx, by + dy
        return m[y][x] if 0 <= x < MW and 0 <= y < MH else STONE

    if kind == WATER:
        # Foam where the water meets land, ripples inside.
        if (px < 2 and at(-1, 0) != WATER) or (px > 13 and at(1, 0) != WATER) or \
           (py < 2 and at(0, -1) != WATER) or (py > 13 and at(0, 1) != WATER):
            return 5
        return 4 if (py % 8 == 3 and (px + variant * 3) % 8 < 4) else 3
    if kind == PATH:
        return 7 if (px * 7 + py * 5 + variant) % 13 == 0 else 6
    if kind == STONE:
        brick = (px + (4 if (py // 4) % 2 else 0)) % 8
        return 13 if py % 4 == 3 or brick == 7 else 14
    grass = grass_pixel(bx * 2 + px // 8, by * 2 + py // 8, px % 8, py % 8)
    if kind == TREE:
        cx, cy = px - 7.5, py - 6
        if (cx * cx + cy * cy) <= 42:
            return 9 if (cx + cy) < -2 else 8
        if 6 <= px <= 9 and py >= 11:
            return 10
        return grass
    if kind == FLOWERS:
        if (px, py) in ((3, 4), (11, 3), (7, 10), (12, 12)):
            return 11 if variant % 2 else 12
        if (px, py) in ((3, 5), (11, 4), (7, 11), (12, 13)):
            return 2
        return grass
    return grass


def draw_world():
    m = make_world()
    w, h = MW * 16, MH * 16
    pixels = bytearray(w * h)
    for by in range(MH):
        for bx in range(MW):
            variant = (bx * 5 + by * 3) % 4
            for py in range(16):
                row = (by * 16 + py) * w + bx * 16
                for px in range(16):
                    pixels[row + px] = world_pixel(m, bx, by, px, py, variant)
    write_png("world.png", w, h, WORLD_PALETTE, pixels)
    tiles = {b"".join(pixels[(ty * 8 + y) * w + tx * 8:(ty * 8 + y) * w + tx * 8 + 8] for y in range(8))
             for ty in range(h // 8) for tx in range(w // 8)}
    print("world.png: %d x %d pixels, %d different tiles" % (w, h, len(tiles)))


# ---------------------------------------------------------------- the sprites
SPRITE_PALETTE = [
    (255, 0, 255),    # 0 transparent
    (24, 24, 32),     # 1 outline
    (248, 208, 168),  # 2 skin
    (200, 48, 48),    # 3 tunic
    (136, 24, 32),    # 4 tunic, shade
    (88, 56, 32),     # 5 hair, boots
    (248, 248, 248),  # 6 white
    (72, 200, 248),   # 7 gem
    (24, 120, 200),   # 8 gem, shade
    (248, 232, 96),   # 9 gold
]
HERO = [
    ".....111111.....",
    "....15555551....",
    "...1555555551...",
    "...1552222551...",
    "...1526226251...",
    "...1522222251...",
    "....12222221....",
    "...1133333311...",
    "..123333333321..",
    "..123334433321..",
    "..1.13333331.1..",
    "....13344331....",
    "....13311331....",
    "....1551.1551...",
    "....1551..1551..",
    ".....11....11...",
]
HERO_STEP = HERO[:12] + [
    "....13311331....",
    "...1551..1551...",
    "..1551....1551..",
    "...11......11...",
]
GEM = [
    "................",
    ".....999999.....",
    "....97777779....",
    "...9776677779...",
    "..977667777779..",
    ".97777777777789.",
    ".99999999999999.",
    ".98777777777789.",
    "..987777777789..",
    "...9877777789...",
    "....98777789....",
    ".....987789.....",
    "......9889......",
    ".......99.......",
    "................",
    "................",
]


def draw_sprites():
    cells = [HERO, HERO_STEP, GEM]
    w, h = 16 * len(cells), 16
    pixels = bytearray(w * h)
    for i, art in enumerate(cells):
        for y in range(16):
            for x in range(16):
                c = art[y][x]
                pixels[y * w + i * 16 + x] = 0 if c == "." else int(c)
    write_png("sprites.png", w, h, SPRITE_PALETTE, pixels)


# ------------------------------------------------------------------- the font
CHARS = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.,-+/()!"
GLYPHS = {
    " ": ["     "] * 7,
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "  ## ", " #   ", "#    ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    ":": ["     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "],
    ".": ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    ",": ["     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "],
    "-": ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    "+": ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    "/": ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
    "(": ["   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "],
    ")": [" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
}
# The glyphs use bank 1 (entries 17 and 18), so that the text can share the
# screen with a background drawn in bank 0.
FONT_PALETTE = [(255, 0, 255)] + [(0, 0, 0)] * 15 + [(255, 0, 255), (248, 248, 232), (16, 16, 40)]


def draw_font():
    w, h = 8 * len(CHARS), 8
    pixels = bytearray(w * h)

    def ink(glyph, x, y):
        return 1 <= x < 6 and 0 <= y < 7 and glyph[y][x - 1] == "#"

    for i, ch in enumerate(CHARS):
        glyph = GLYPHS[ch]
        for y in range(8):
            for x in range(8):
                # Strokes with a dark shadow below and to the right, legible over the map.
                c = 17 if ink(glyph, x, y) else 18 if ink(glyph, x - 1, y - 1) else 0
                pixels[y * w + i * 8 + x] = c
    write_png("font.png", w, h, FONT_PALETTE, pixels)


# ----------------------------------------------------------------- the splash
def draw_splash():
    """240 x 160, for bitmap mode 4: a sky, hills, and the title in the HUD's
    glyphs drawn four times their size."""
    w, h = 240, 160
    palette = [(0, 0, 0)]
    for i in range(32):  # 1..32: the sky, dark blue at the top to orange
        t = i / 31
        palette.append((int(24 + 224 * t), int(32 + 128 * t), int(96 - 40 * t)))
    palette += [(40, 96, 48), (24, 64, 40), (248, 248, 232), (16, 16, 40), (248, 224, 80)]
    hill, far_hill, ink, shadow, gold = range(33, 38)
    pixels = bytearray(w * h)
    for y in range(h):
        for x in range(w):
            c = 1 + min(31, y * 32 // 112)
            if y > 100 + 12 * abs(((x + 40) % 120) - 60) / 60:
                c = far_hill
            if y > 118 + 10 * abs((x % 160) - 80) / 80:
                c = hill
            pixels[y * w + x] = c

    def text(line, x0, y0, scale, colour):
        for i, ch in enumerate(line):
            glyph = GLYPHS[ch]
            for gy in range(7):
                for gx in range(5):
                    if glyph[gy][gx] != "#":
                        continue
                    for dy in range(scale):
                        for dx in range(scale):
                            for off, col in ((scale // 2, shadow), (0, colour)):
                                x = x0 + (i * 6 + gx) * scale + dx + off
                                y = y0 + gy * scale + dy + off
                                if 0 <= x < w and 0 <= y < h:
                                    pixels[y * w + x] = col

    text("KIV", (w - 3 * 6 * 6) // 2 + 3, 24, 6, gold)
    text("SHOWCASE", (w - 8 * 6 * 2) // 2 + 1, 80, 2, ink)
    write_png("splash.png", w, h, palette, pixels)


# -------------------------------------------------------------------- the sky
def draw_sky():
    """256 x 160 in true colour: a sunset sky from deep blue to orange, a sun
    with its glow, two ranges of mountains fading into the haze, and a lake
    that mirrors the sky with ripples."""
    import math
    w, h = 256, 160
    horizon = 112
    sun_x, sun_y = 176, 92

    def clamp(v):
        return max(0, min(255, int(round(v))))

    def sky(x, y):
        t = y / horizon
        glow = math.exp(-((x - sun_x) ** 2 + (y - sun_y) ** 2) / 1800.0)
        r = 20 + 210 * t ** 1.6 + 60 * glow
        g = 24 + 110 * t ** 1.8 + 70 * glow
        b = 90 + 40 * t - 70 * t ** 3 + 20 * glow
        if (x - sun_x) ** 2 + (y - sun_y) ** 2 < 14 ** 2:
            r, g, b = 255, 236 - (y - sun_y) * 2, 150
        return r, g, b

    def ridge(x, base, a, b, c):
        return base - a * math.sin(x * 0.031 + c) - b * math.sin(x * 0.083 + 2 * c) - 3 * math.sin(x * 0.27 + c)

    pixels = []
    for y in range(h):
        for x in range(w):
            if y < horizon:
                r, g, b = sky(x, y)
                far = ridge(x, 96, 10, 5, 0.4)
                near = ridge(x, 106, 8, 6, 2.1)
                if y > near:  # the near range, dark violet, lit from the sun's side
                    lit = max(0.0, 1 - abs(x - sun_x) / 160)
                    d = (y - near) / 20
                    r, g, b = 40 + 30 * lit - 10 * d, 30 + 16 * lit - 6 * d, 62 + 10 * lit
                elif y > far:  # the far range, lighter: it takes the haze's colour
                    d = (y - far) / 30
                    r, g, b = 0.55 * r + 40 - 20 * d, 0.5 * g + 24 - 10 * d, 0.6 * b + 48
            else:
                # The lake mirrors the sky above the horizon, darker, broken by ripples.
                mirror = 2 * horizon - y
                ripple = 2.5 * math.sin(x * 0.21 + y * 0.9) + 1.5 * math.sin(x * 0.05 - y * 0.4)
                r, g, b = sky(int(x + ripple), mirror)
                deep = (y - horizon) / (h - horizon)
                r, g, b = r * (0.7 - 0.3 * deep), g * (0.72 - 0.3 * deep), b * (0.8 - 0.2 * deep) + 20
            pixels.append((clamp(r), clamp(g), clamp(b)))
    write_rgb_png("sky.png", w, h, pixels)
    print("sky.png: %d x %d pixels, %d colours" % (w, h, len(set(pixels))))


if __name__ == "__main__":
    draw_sky()
    draw_splash()
    draw_world()
    draw_sprites()
    draw_font()
