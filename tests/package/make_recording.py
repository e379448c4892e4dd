#!/usr/bin/env python3
"""Writes a small recording (.DB): FRAMES frames of 64 beams x 100 rows of
8-bit beam data, one row a packet, each packet a 5800-byte record."""
import struct
import sys

RECORD = 5800


def header(frame, row, rows, beams):
    h = bytearray(256)
    struct.pack_into('<BB', h, 0, 0, 0)                      # packType, dataWidth
    struct.pack_into('<HHHHHH', h, 8, beams, 0, 1, row, row, rows)
    struct.pack_into('<I', h, 20, frame)                     # frameSerialNum
    h[32:32 + 8] = b'PkgTest\0'                              # deviceName
    struct.pack_into('<BfIffff', h, 47, 1, 1500.0, rows, 20.0, 20.0 / rows, 120.0, 0.0)
    struct.pack_into('<f', h, 109, 0.1)                      # workCycle
    struct.pack_into('<Q', h, 148, 1709820309042 + frame * 100)  # utcTime
    return h


def main(path, frames):
    beams, rows = 64, 100
    with open(path, 'wb') as out:
        for f in range(1, frames + 1):
            for r in range(rows):
                record = bytearray(RECORD)
                record[:256] = header(f, r, rows, beams)
                record[256:256 + beams] = bytes((20 + r * 2 + b + f) % 256 for b in range(beams))
                out.write(record)


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 3)
