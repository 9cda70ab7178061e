#!/usr/bin/env python3
"""Writes the small PNG files the decoder tests read, laid out the way picture
editors save them: gamma, palette and transparency, resolution,
time and a comment before the image data, which comes in two chunks.
Run it here to make them again; the files are committed."""
import struct
import zlib

WIDTH, HEIGHT = 16, 8


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def ancillary_before_palette():
    return chunk(b"gAMA", struct.pack(">I", 45455))


def ancillary_after_palette():
    return chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)) + \
        chunk(b"tIME", struct.pack(">HBBBBB", 2024, 5, 17, 12, 30, 0)) + \
        chunk(b"tEXt", b"Comment\x00Created with a picture editor")


def write(name, colour_type, bit_depth, rows, palette=None, trns=None):
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, bit_depth, colour_type, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + ancillary_before_palette()
    if palette is not None:
        out += chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += ancillary_after_palette()
    data = zlib.compress(b"".join(b"\x00" + row for row in rows), 9)
    half = len(data) // 2
    out += chunk(b"IDAT", data[:half]) + chunk(b"IDAT", data[half:]) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(out)


def pack(values, bits):
    per_byte = 8 // bits
    out = bytearray()
    for i in range(0, len(values), per_byte):
        byte = 0
        for j, v in enumerate(values[i:i + per_byte]):
            byte |= v << (8 - bits * (j + 1))
        out.append(byte)
    return bytes(out)


# Palette picture, 4 bits a pixel: index (x + y) % 6, entry 0 transparent.
palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (128, 64, 32)]
write("editor-palette.png", 3, 4,
      [pack([(x + y) % 6 for x in range(WIDTH)], 4) for y in range(HEIGHT)], palette, b"\x00")
# True colour with a transparent colour: red = x * 16, green = y * 32, blue 200.
write("editor-rgb.png", 2, 8,
      [bytes(c for x in range(WIDTH) for c in (x * 16, y * 32, 200)) for y in range(HEIGHT)],
      trns=struct.pack(">HHH", 0, 0, 200))
# Grey with alpha: grey = x * 17, alpha 0 in the left half.
write("editor-grey-alpha.png", 4, 8,
      [bytes(c for x in range(WIDTH) for c in (x * 17, 0 if x < WIDTH // 2 else 255)) for y in range(HEIGHT)])
# Grey, 4 bits a pixel: level (x + y) % 16.
write("editor-grey4.png", 0, 4, [pack([(x + y) % 16 for x in range(WIDTH)], 4) for y in range(HEIGHT)])
