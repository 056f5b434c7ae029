#!/usr/bin/env python3
"""Packs the game's sounds smaller for the page: each 16-bit PCM .wav of FOLDER becomes IMA ADPCM
(4 bits a sample, which SDL's wave loader reads as it reads PCM), a quarter of its size. Files that
are not 16-bit PCM are left as they are. Usage: pack_sounds.py FOLDER"""
import os
import struct
import sys

STEPS = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871,
    5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
    27086, 29794, 32767]
INDEX_CHANGE = [-1, -1, -1, -1, 2, 4, 6, 8]
BLOCK_BYTES = 512  # per channel: a 4-byte header, then two samples a byte
SAMPLES_PER_BLOCK = (BLOCK_BYTES - 4) * 2 + 1


def chunks(data):
    at = 12
    while at + 8 <= len(data):
        name, size = struct.unpack_from("<4sI", data, at)
        yield name, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)


def encode_block(samples, index):
    """One block: its header (the first sample, the step index) and the rest as nibbles, the
    first of each pair in the low half of its byte."""
    out = bytearray(struct.pack("<hBB", samples[0], index, 0))
    predicted = samples[0]
    nibbles = []
    for s in samples[1:]:
        step = STEPS[index]
        diff = s - predicted
        code = 0
        if diff < 0:
            code = 8
            diff = -diff
        delta = step >> 3
        if diff >= step:
            code |= 4
            diff -= step
            delta += step
        if diff >= step >> 1:
            code |= 2
            diff -= step >> 1
            delta += step >> 1
        if diff >= step >> 2:
            code |= 1
            delta += step >> 2
        predicted = max(-32768, min(32767, predicted - delta if code & 8 else predicted + delta))
        index = max(0, min(88, index + INDEX_CHANGE[code & 7]))
        nibbles.append(code)
    for i in range(0, len(nibbles), 2):
        out.append(nibbles[i] | (nibbles[i + 1] << 4))
    return out, index


def pack(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return False
    parts = dict(chunks(data))
    fmt, pcm = parts.get(b"fmt "), parts.get(b"data")
    if fmt is None or pcm is None:
        return False
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag != 1 or channels != 1 or bits != 16:
        return False
    samples = list(struct.unpack("<%dh" % (len(pcm) // 2), pcm[:len(pcm) // 2 * 2]))
    count = len(samples)
    # The last block is filled with silence: every block whole, as every reader takes them.
    samples += [0] * (-len(samples) % SAMPLES_PER_BLOCK)
    body, index = bytearray(), 0
    for at in range(0, len(samples), SAMPLES_PER_BLOCK):
        block, index = encode_block(samples[at:at + SAMPLES_PER_BLOCK], index)
        body += block
    fmt = struct.pack("<HHIIHHHH", 0x11, 1, rate, rate * BLOCK_BYTES // SAMPLES_PER_BLOCK, BLOCK_BYTES, 4, 2,
                      SAMPLES_PER_BLOCK)
    riff = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<II", 4, count) + \
        b"data" + struct.pack("<I", len(body)) + bytes(body)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(riff)) + riff)
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    before = after = 0
    for root, _, files in os.walk(sys.argv[1]):
        for name in sorted(files):
            if name.endswith(".wav"):
                path = os.path.join(root, name)
                before += os.path.getsize(path)
                pack(path)
                after += os.path.getsize(path)
    print("web: sounds packed from %d to %d bytes" % (before, after))
    return 0


if __name__ == "__main__":
    sys.exit(main())
