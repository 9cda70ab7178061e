#!/usr/bin/env python3
"""Draws the pictures the scroll frame tests are made from (kiv-gfx converts
them at build time, and kiv-run compares every frame with them).

scroll-dynamic.png   48 x 40 tiles, 16 colours, every tile different: a tile
                     shown in the wrong place can never look right.
scroll-text.png      48 x 40 tiles, 16 colours in two palette banks, 600
                     different tiles in no repeating order (a text map holds
                     at most 1024).
scroll-rotation.png  40 x 40 tiles, 64 colours, 200 different tiles (a rotation
                     map holds at most 256).

Run it from this directory to draw them again; the output is always the same.
"""
import struct
import zlib


def png(path, width, height, palette, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def colour(n):
    # Distinct at 5 bits a channel: the console's colours.
    r, g, b = (n * 7) % 32, (n * 13 + 5) % 32, (n * 23 + 11) % 32
    return (r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2)


def tile_pixel(i, x, y, colours, first):
    """Pixel (x, y) of pattern i: its number in bits along the top rows, a
    sloped texture under them, so that neighbours and flips differ."""
    k = y * 8 + x
    if k < 12:
        return first + (1 if (i >> k) & 1 else 2)
    return first + 3 + (i * 5 + x + 2 * y + (x * y) % 3) % (colours - 3)


def picture(path, tw, th, pattern, bank_colours, banks_of):
    width, height = tw * 8, th * 8
    pixels = [0] * (width * height)
    for ty in range(th):
        for tx in range(tw):
            i = pattern(tx, ty)
            first = banks_of(i)
            for y in range(8):
                for x in range(8):
                    pixels[(ty * 8 + y) * width + tx * 8 + x] = tile_pixel(i, x, y, bank_colours, first)
    count = max(pixels) + 1
    png(path, width, height, [colour(n) for n in range(count)], pixels)


def scramble(tx, ty, n):
    return (tx * 7919 + ty * 104729 + (tx * ty) * 31) % n


# 16 colours, one bank (index 0 unused: it is the transparent colour of a tile).
picture("scroll-dynamic.png", 48, 40, lambda tx, ty: ty * 48 + tx, 15, lambda i: 0)
# Two banks of 16: patterns below 300 in bank 0, the others in bank 1.
picture("scroll-text.png", 48, 40, lambda tx, ty: scramble(tx, ty, 600), 15,
        lambda i: 0 if i < 300 else 16)
picture("scroll-rotation.png", 40, 40, lambda tx, ty: scramble(tx, ty, 200), 60, lambda i: 0)
