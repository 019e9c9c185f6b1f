#!/usr/bin/env python3
"""Writes the demo museum's animated GIF pictures into data/media.

The museum server draws its other pictures itself, but Qt writes no GIF, so
the few animated ones are made here once and committed. Plain shapes, a few
frames each; run again only to change them.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data", "media", "specimen")


def lzw(indices, min_code_size=8):
    """GIF's variable-width LZW over palette indices."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, width = end + 1, min_code_size + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    w = b""
    for i in indices:
        wc = w + bytes([i])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            next_code, width = end + 1, min_code_size + 1
        w = bytes([i])
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(width, height, palette, frames, delay_cs):
    """An endlessly looping GIF of palette-indexed frames."""
    pal = bytearray()
    for r, g, b in palette + [(0, 0, 0)] * (256 - len(palette)):
        pal += bytes([r, g, b])
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + pal
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        data += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0, delay_cs, 0, 0)
        data += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
        body = lzw(frame)
        data += bytes([8])
        for k in range(0, len(body), 255):
            chunk = body[k:k + 255]
            data += bytes([len(chunk)]) + chunk
        data += b"\x00"
    data += b"\x3B"
    return bytes(data)


def render(width, height, shapes):
    """Pixels of a frame: shapes are (palette index, test(x, y)) drawn in order."""
    pixels = bytearray(width * height)
    for y in range(height):
        row = y * width
        for x in range(width):
            for index, inside in shapes:
                if inside(x, y):
                    pixels[row + x] = index
    return pixels


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def butterfly(step):
    """A butterfly over flowers, its wings opening and closing."""
    w, h = 512, 329
    open_ = [1.0, 0.7, 0.35, 0.7][step]
    cx, cy = 256 + 20 * step, 150 - 10 * (step % 2)
    shapes = [
        (0, lambda x, y: True),                                  # sky
        (1, lambda x, y: y > 250),                               # grass
        (2, ellipse(90, 250, 24, 16)), (2, ellipse(400, 260, 24, 16)),
        (3, ellipse(90, 250, 8, 6)), (3, ellipse(400, 260, 8, 6)),
        (4, ellipse(cx - 45 * open_, cy - 20, 45 * open_ + 2, 40)),
        (4, ellipse(cx + 45 * open_, cy - 20, 45 * open_ + 2, 40)),
        (5, ellipse(cx - 35 * open_, cy + 28, 30 * open_ + 2, 26)),
        (5, ellipse(cx + 35 * open_, cy + 28, 30 * open_ + 2, 26)),
        (6, ellipse(cx, cy, 7, 48)),                             # body
    ]
    return render(w, h, shapes)


def dodo(step):
    """A dodo walking along the shore."""
    w, h = 512, 329
    x0 = 140 + 60 * step
    lift = [0, 8, 0, 8][step]
    shapes = [
        (0, lambda x, y: True),
        (7, lambda x, y: y > 230),                               # sand
        (8, lambda x, y: y > 290),                               # sea
        (9, ellipse(x0, 170 - lift, 70, 55)),                    # body
        (9, ellipse(x0 + 60, 110 - lift, 30, 28)),               # head
        (10, ellipse(x0 + 95, 118 - lift, 26, 10)),              # beak
        (6, ellipse(x0 + 66, 102 - lift, 4, 4)),                 # eye
        (10, lambda x, y, s=step: abs(x - (x0 - 20 + (8 if s % 2 else -8))) < 5 and 215 - lift < y < 245),
        (10, lambda x, y, s=step: abs(x - (x0 + 20 - (8 if s % 2 else -8))) < 5 and 215 - lift < y < 245),
    ]
    return render(w, h, shapes)


PALETTE = [
    (190, 225, 245),  # 0 sky
    (120, 180, 90),   # 1 grass
    (240, 120, 150),  # 2 flower
    (250, 220, 80),   # 3 flower heart
    (245, 150, 40),   # 4 upper wing
    (230, 90, 40),    # 5 lower wing
    (40, 35, 30),     # 6 dark
    (235, 215, 165),  # 7 sand
    (80, 140, 190),   # 8 sea
    (130, 120, 110),  # 9 dodo
    (230, 190, 80),   # 10 beak and legs
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw in (("22-look-2.gif", butterfly), ("20-study-2.gif", dodo)):
        frames = [draw(step) for step in range(4)]
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(gif(512, 329, PALETTE, frames, 20))
        print("wrote", name)


if __name__ == "__main__":
    main()
