#!/usr/bin/env python3
"""Writes plain stand-in assets in the stored formats, until the real asset generator replaces them."""
import math, os, struct, sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets")
os.makedirs(out, exist_ok=True)

def tga(w, h, pixel):
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 16, 1)
    body = bytearray()
    for y in range(h):
        for x in range(w):
            body += struct.pack("<H", pixel(x, y))
    foot = struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0"
    return head + bytes(body) + foot

def rgb15(r, g, b):
    return (min(31, r) << 10) | (min(31, g) << 5) | min(31, b)

def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)

write("sweep.tga", tga(630, 194, lambda x, y: rgb15(x // 40, 8, 20) if (x // 30 + y // 30) % 2 else 0))
for i in range(3):
    def flare(x, y, i=i):
        d = math.hypot(x - 31.5, y - 31.5)
        v = max(0, int(24 - d * (24 / 28))) if d < 28 else 0
        return rgb15(v, v * (2 - i) // 2, v // (i + 1))
    write("flare%d.tga" % (i + 1), tga(64, 64, flare))
write("relief_palette.bin", bytes(min(63, (i * c) // 128) for i in range(256) for c in (40, 50, 63)))
runs = bytearray()
for k in range(16):
    for x in range(320):
        if 60 + k * 4 <= x < 260 - k * 4:
            runs += bytes([80, 80])
        runs.append(255)
write("relief_runs.bin", bytes(runs))
write("font_palette.bin", bytes(min(63, i * 4 + 3 * (i > 0)) for i in range(16) for _ in range(3)))
write("font_picture.bin", bytes(((x + y) % 15) + 1 if (x % 12) < 8 and 4 <= y < 30 else 0
                                for y in range(34) for x in range(528)))
write("sprite_palette.bin", bytes(min(63, i * 4) for i in range(16) for _ in range(3)))
frames = bytearray()
for f in range(36):
    for y in range(61):
        for x in range(100):
            d = math.hypot(x - 50, (y - 30) * 1.6)
            frames.append((int(d + f) % 15) + 1 if d < 30 else 0)
write("sprite_frames.bin", bytes(frames))
write("glow_frames.bin", bytes(min(255, f * 20 + x) for f in range(11) for _ in range(15) for x in range(80) for _ in range(3)))
lines = ["VABRIX", "STAND-IN TEXT", "", ""]
page = b"".join(l.encode() + b"\x01" for l in lines) + b"\x02"
write("text_pages.bin", page * 6 + b"\x00")
scroll = " " * 16 + "VABRIX STAND-IN CREDITS".ljust(530 - 24) + " " * 8
write("scroll_text.txt", scroll.encode())
write("icon32.rgba", bytes(v for y in range(32) for x in range(32) for v in (40, 80 + x * 4, 200, 255)))
write("song.xm", b"")
