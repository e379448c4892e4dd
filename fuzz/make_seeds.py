#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/).

Each seed is a small, well-formed input the fuzzer mutates from: whole frames
of every packet type, a discovery answer, late command replies, avoidance
blocks, PNG and JPEG files. Run again after changing the framing of a target.
The PNG and JPEG files are made with ImageMagick's convert.
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def header(**f):
    """The 256-byte packet header, fields by name at their wire offsets."""
    layout = {
        "packType": (0, "B"), "dataWidth": (1, "B"), "numPerRow": (8, "<H"), "rowNumPerPack": (12, "<H"),
        "packSerialNum": (16, "<H"), "packNumPerFrame": (18, "<H"), "frameSerialNum": (20, "<I"),
        "dataHeight": (52, "<I"), "maxDist": (56, "<f"), "distReso": (60, "<f"), "horAngleReso": (64, "<f"),
        "gamma": (168, "<f"), "workMode": (47, "B"), "brightness": (133, "B"), "workCycle": (109, "<f"),
    }
    h = bytearray(256)
    h[32:38] = b"OrvSim"
    for name, value in f.items():
        off, fmt = layout[name]
        struct.pack_into(fmt, h, off, value)
    return bytes(h)


def frame(kind, payload, per_packet, frame_no=1, **fields):
    """The datagrams of one frame: payload cut into per_packet-byte slices."""
    packets = max(1, (len(payload) + per_packet - 1) // per_packet)
    out = []
    for i in range(packets):
        h = header(packType=kind, packSerialNum=i, packNumPerFrame=packets, frameSerialNum=frame_no, **fields)
        out.append(h + payload[i * per_packet:(i + 1) * per_packet])
    return out


def chunks(messages):
    """fuzz::Chunks framing: a 16-bit little-endian length before each message."""
    return b"".join(struct.pack("<H", len(m)) + m for m in messages)


def image(fmt):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "seed." + fmt)
        subprocess.run(["convert", "-size", "48x32", "gradient:black-white", "-define", "png:exclude-chunks=date,time",
                        path], check=True)
        with open(path, "rb") as f:
            return f.read()


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def avoidance(targets):
    block = bytearray(3 + 9 * len(targets))
    struct.pack_into("<H", block, 1, len(targets))
    for k, (x, y, s) in enumerate(targets):
        struct.pack_into("<ffB", block, 3 + 9 * k, x, y, s)
    return bytes(block)


def main():
    png, jpeg = image("png"), image("jpg")
    beams = bytes((i * 7) % 251 for i in range(64 * 40))
    geometry = dict(maxDist=20.0, distReso=0.5, horAngleReso=120.0)
    frames = {
        "beam8": frame(0, beams, 64 * 10, numPerRow=64, rowNumPerPack=10, dataHeight=40, dataWidth=0, **geometry),
        "beam16": frame(0, beams * 2, 128 * 10, numPerRow=64, rowNumPerPack=10, dataHeight=40, dataWidth=1,
                        **geometry),
        "perbeam": frame(0, beams, 64 * 10, numPerRow=64, rowNumPerPack=10, dataWidth=0, maxDist=20.0,
                         distReso=0.5, horAngleReso=0.5),
        "circle": frame(0, beams, 64 * 10, numPerRow=64, rowNumPerPack=10, dataHeight=40, dataWidth=0,
                        maxDist=20.0, distReso=0.5, horAngleReso=360.0),
        "device": frame(2, bytes(range(256)) * 8, 64 * 8, numPerRow=64, rowNumPerPack=8, dataHeight=32,
                        dataWidth=0, **geometry),
        "demod": frame(1, bytes(range(256)) * 16, 32 * 4 * 10, numPerRow=32, rowNumPerPack=10, dataWidth=17,
                       **geometry),
        "doa": frame(5, b"".join(struct.pack("<f", float(i)) for i in range(4 * 16)), 4 * 16 * 4, numPerRow=16,
                     rowNumPerPack=1, dataWidth=2, **geometry),
        "unknown": frame(7, beams[:640], 640, numPerRow=64, rowNumPerPack=10, dataWidth=0, **geometry),
    }
    for kind, data, name in ((3, png, "png"), (4, jpeg, "jpeg")):
        body = data + avoidance([(1.5, 10.0, 200), (-2.0, 4.25, 90)])
        frames[name] = frame(kind, body, 500, numPerRow=500, rowNumPerPack=1, dataHeight=len(data), dataWidth=0,
                             **geometry)
    for name, datagrams in frames.items():
        # Settings byte 0x44: avoidance display on, mix count 2.
        write("fuzz_frames", name, b"\x44" + chunks(datagrams + frame(0, beams[:640], 640, frame_no=2,
                                                                     numPerRow=64, rowNumPerPack=10,
                                                                     dataWidth=0, **geometry)))
    write("fuzz_frames", "damaged", b"\x01" + chunks([b"", b"\x00" * 100, header(dataWidth=4) + b"\x01" * 100,
                                                      b"\xff" * 6000] + frames["jpeg"][:-1] + frames["beam8"]))

    for kind, data, name in ((3, png, "png"), (4, jpeg, "jpeg")):
        settings = bytes([0x02 | (1 if kind == 4 else 0)]) + struct.pack("<I", len(data)) + bytes([0, 0, 20])
        write("fuzz_image_decode", name, settings + data + avoidance([(3.0, 7.5, 255)]))

    record = bytearray(896)
    record[0] = 0xA0
    record[1:8] = b"OrvSeed"
    write("fuzz_discovery", "answer", bytes(record))
    zero_tag = bytearray(record)
    zero_tag[0] = 0
    zero_tag[1:4] = b"Orv"
    write("fuzz_discovery", "zero-tag", bytes(zero_tag))

    status = bytearray(100)
    struct.pack_into("<BBffff", status, 2, 1, 50, 0.1, 0.5, 30.0, 0)
    write("fuzz_command_replies", "replies", chunks([b"\x19\x00\x00\x00\n", b"\x19\x00\x00\x00R",
                                                    b"N\x00OrvSim firmware 2.3.1\x00", b"OK\n", bytes(status)]))

    # Recordings: the frames of every type as the recorder stores them, two
    # frames each, at 10 frames a second; one with a partial packet at the end.
    for name, datagrams in frames.items():
        cycled = [d[:109] + struct.pack("<f", 0.1) + d[113:] for d in datagrams]
        second = [d[:20] + struct.pack("<I", 2) + d[24:] for d in cycled]
        for target in ("fuzz_playback", "fuzz_evd_export", "fuzz_mp4_export"):
            write(target, name, b"\x00" + chunks(cycled + second))
    for target in ("fuzz_playback", "fuzz_evd_export", "fuzz_mp4_export"):
        write(target, "partial-end", b"\x01" + chunks(frames["beam8"] + [frames["beam8"][0][:300]]))

    write("fuzz_avoidance", "two", avoidance([(1.5, 10.0, 200), (-2.0, 4.25, 90)]))
    write("fuzz_avoidance", "none", avoidance([]))
    write("fuzz_avoidance", "short", avoidance([(1.0, 1.0, 1)] * 3)[:20])


if __name__ == "__main__":
    main()
