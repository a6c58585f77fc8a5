#!/usr/bin/env python3
"""Writes a Windows icon file (.ico, one 32x32 image at 32 bits) from a raw 32x32 picture of
red, green, blue, alpha bytes, rows top to bottom.

    make_icon.py INPUT.rgba OUTPUT.ico
"""
import struct
import sys

SIZE = 32


def main(argv):
    if len(argv) != 3 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) == 2 else 2
    with open(argv[1], "rb") as f:
        rgba = f.read()
    if len(rgba) != SIZE * SIZE * 4:
        print(f"make_icon.py: {argv[1]}: expected {SIZE * SIZE * 4} bytes of a {SIZE}x{SIZE} "
              f"picture, found {len(rgba)}", file=sys.stderr)
        return 1
    # Colour rows bottom to top as blue, green, red, alpha; then the one-bit mask (1 clear).
    colour = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            r, g, b, a = rgba[(y * SIZE + x) * 4:(y * SIZE + x) * 4 + 4]
            colour += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a < 128 else 0)
        mask += struct.pack(">I", bits)
    image = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                        len(colour) + len(mask), 0, 0, 0, 0) + colour + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(argv[2], "wb") as f:
        f.write(header + entry + image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
