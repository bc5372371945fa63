#!/usr/bin/env python3
# Writes an FLV of synthetic On2 VP6 (codec 4) or VP6 with alpha (codec 5) packets: no VP6
# encoder is free to use, so each packet is a valid VP6 frame header (sub-version 8, 4 x 3
# macroblocks) followed by pseudo-random range-coded data, which the decoder reads as a
# picture of random coefficients and motion. Key frames at packets 0 and 4 of 8.
#   synth-vp6.py CODEC OUT.flv
import struct
import sys

codec, out = int(sys.argv[1]), sys.argv[2]
seed = 12345


def noise(n):
    # Sparse (one byte in 32 random, the rest zero), so that the decoder reads few, small
    # coefficients and short motion vectors: dense random ones overflow the transform, where
    # ffmpeg's SIMD code (in Debian's ffmpeg) and its plain C code (in ours) differ.
    global seed
    b = bytearray()
    for _ in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        b.append(seed >> 16 & 0xFF if seed % 32 == 0 else 0)
    return bytes(b)


def vp6(key):
    q = 24
    head = bytes([q << 1, 8 << 3 | 0x06, 3, 4, 3, 4]) if key else bytes([0x80 | q << 1])
    return head + noise(400 if key else 120)


flv = bytearray(b"FLV\x01\x01" + struct.pack(">I", 9) + struct.pack(">I", 0))
for i in range(8):
    key = i % 4 == 0
    if codec == 5:
        colour = vp6(key)
        packet = struct.pack(">I", len(colour))[1:] + colour + vp6(key)
    else:
        packet = vp6(key)
    data = bytes([(1 if key else 2) << 4 | codec, 0]) + packet
    ts = i * 100
    flv += bytes([9]) + struct.pack(">I", len(data))[1:] + struct.pack(">I", ts)[1:] + bytes([ts >> 24, 0, 0, 0])
    flv += data + struct.pack(">I", 11 + len(data))
open(out, "wb").write(flv)
