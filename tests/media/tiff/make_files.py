#!/usr/bin/env python3
"""Writes the TIFF files of the reader's decoding table, and what the host's tiff2rgba makes of them.

Run by hand on a Debian machine with libtiff-tools and libjpeg-turbo-progs; the results are checked
in beside this script. Small base pictures are written here uncompressed, then tiffcp writes each
case in its compression, byte order and layout. The old-style JPEG file is put together here
around a JPEG stream from cjpeg, since libtiff writes no such files.

Each <case>.tif has its reference: tiff2rgba's RGBA output, top row first, 4 bytes a pixel (red,
green, blue, alpha). Lossless cases share the reference of their base picture (checked here), so
<base>.rgba serves them all; lossy cases have <case>.rgba of their own. Debian's libtiff shears
the last column of tiles of grey pictures of 16 bits or with an extra sample (the build mends
it): those cases are checked to differ here and are held to their base picture's reference.
usage: make_files.py [FOLDER]   (this script's folder by default)
"""
import os
import struct
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 37, 21  # odd sizes: partial tiles, padded rows and chroma blocks

# Tags
SUBFILE, WIDTH_TAG, LENGTH, BITS, COMPRESSION, PHOTOMETRIC = 254, 256, 257, 258, 259, 262
STRIP_OFFSETS, SAMPLES, ROWS, STRIP_COUNTS, PLANAR, COLORMAP = 273, 277, 278, 279, 284, 320
EXTRA, INKSET, JIF, JIF_LENGTH, SUBSAMPLING = 338, 332, 513, 514, 530
SHORT, LONG = 3, 4


def pattern(x, y, s):
    """A sample from 0 to 255: gradients with a little noise, so codecs and predictors have work."""
    noise = ((x * 7919 + y * 104729 + s * 1299709) * 2654435761 >> 13) & 0x0F
    return (x * 6 + y * (3 + s) * 4 + s * 50 + noise) & 0xFF


def write_tiff(path, tags, data):
    """A little-endian TIFF of one strip: the header, the data, then the directory."""
    extra = b""
    entries = []
    first_data = 8
    data_end = first_data + len(data)
    blob_at = data_end + (data_end & 1)
    tags = dict(tags)
    tags[STRIP_OFFSETS] = (LONG, [first_data]) if STRIP_OFFSETS not in tags else tags[STRIP_OFFSETS]
    tags[STRIP_COUNTS] = (LONG, [len(data)]) if STRIP_COUNTS not in tags else tags[STRIP_COUNTS]
    count = len(tags)
    ifd_size = 2 + 12 * count + 4
    blobs = {}
    for tag in sorted(tags):
        kind, values = tags[tag]
        fmt = "<H" if kind == SHORT else "<I"
        raw = b"".join(struct.pack(fmt, v) for v in values)
        if len(raw) > 4:
            blobs[tag] = blob_at + len(extra)
            extra += raw + (b"\0" if len(raw) & 1 else b"")
    ifd_at = blob_at + len(extra)
    for tag in sorted(tags):
        kind, values = tags[tag]
        fmt = "<H" if kind == SHORT else "<I"
        raw = b"".join(struct.pack(fmt, v) for v in values)
        field = struct.pack("<I", blobs[tag]) if tag in blobs else raw.ljust(4, b"\0")
        entries.append(struct.pack("<HHI", tag, kind, len(values)) + field)
    out = b"II*\0" + struct.pack("<I", ifd_at) + data
    out += b"\0" * (blob_at - len(out)) + extra
    out += struct.pack("<H", count) + b"".join(entries) + b"\0\0\0\0"
    assert len(out) == ifd_at + ifd_size
    with open(path, "wb") as f:
        f.write(out)


def samples8(count, f=pattern):
    return bytes(f(x, y, s) for y in range(HEIGHT) for x in range(WIDTH) for s in range(count))


def samples16(count):
    # The low byte differs from the high one, so a reader that drops or swaps bytes is seen.
    out = b""
    for y in range(HEIGHT):
        for x in range(WIDTH):
            for s in range(count):
                v = pattern(x, y, s) << 8 | pattern(x + 11, y + 5, s + 2)
                out += struct.pack("<H", v)
    return out


def packed(bits, f):
    """Rows of BITS-bit samples, most significant first, each row padded to a byte."""
    out = bytearray()
    for y in range(HEIGHT):
        acc, n = 0, 0
        for x in range(WIDTH):
            acc = acc << bits | f(x, y)
            n += bits
            if n == 8:
                out.append(acc)
                acc, n = 0, 0
        if n:
            out.append(acc << (8 - n))
    return bytes(out)


def base_tags(bits, samples, photometric):
    return {
        WIDTH_TAG: (LONG, [WIDTH]), LENGTH: (LONG, [HEIGHT]), BITS: (SHORT, [bits] * samples),
        COMPRESSION: (SHORT, [1]), PHOTOMETRIC: (SHORT, [photometric]), SAMPLES: (SHORT, [samples]),
        ROWS: (LONG, [HEIGHT]), PLANAR: (SHORT, [1]),
    }


def bases(folder):
    """The uncompressed base pictures: name -> path."""
    made = {}

    def base(name, tags, data):
        path = os.path.join(folder, name + ".tif")
        write_tiff(path, tags, data)
        made[name] = path

    base("rgb8", base_tags(8, 3, 2), samples8(3))
    # Unassociated alpha: the RGBA reader multiplies it in.
    rgba8 = base_tags(8, 4, 2)
    rgba8[EXTRA] = (SHORT, [2])
    base("rgba8", rgba8, samples8(4))
    base("rgb16", base_tags(16, 3, 2), samples16(3))
    rgba16 = base_tags(16, 4, 2)
    rgba16[EXTRA] = (SHORT, [1])
    base("rgba16", rgba16, samples16(4))
    base("grey8", base_tags(8, 1, 1), samples8(1))
    base("grey16", base_tags(16, 1, 1), samples16(1))
    greya8 = base_tags(8, 2, 1)
    greya8[EXTRA] = (SHORT, [1])
    base("greya8", greya8, samples8(2))
    base("white8", base_tags(8, 1, 0), samples8(1))
    base("white1", base_tags(1, 1, 0), packed(1, lambda x, y: (x * x + y * 3) // 7 & 1))
    palette8 = base_tags(8, 1, 3)
    palette8[COLORMAP] = (SHORT, [(i * 37 & 0xFF) * 257 for i in range(256)] +
                          [(255 - i) * 257 for i in range(256)] + [(i * 5 & 0xFF) * 257 for i in range(256)])
    base("palette8", palette8, samples8(1))
    palette4 = base_tags(4, 1, 3)
    palette4[COLORMAP] = (SHORT, [i * 4369 for i in range(16)] + [(15 - i) * 4369 for i in range(16)] +
                          [(i * 7 & 15) * 4369 for i in range(16)])
    base("palette4", palette4, packed(4, lambda x, y: (x + 2 * y) & 15))
    cmyk8 = base_tags(8, 4, 5)
    cmyk8[INKSET] = (SHORT, [1])
    base("cmyk8", cmyk8, samples8(4))
    return made


# Each case: file name, base, tiffcp options (compression, byte order, layout), and how its
# reference is found: "same" as its base's, "lossy" its own, "sheared" its base's where the host's
# tiff2rgba differs.
TILES = ["-t", "-w", "16", "-l", "16"]
STRIPS = ["-r", "8"]
PLANES = ["-p", "separate", "-r", "8"]
CASES = [
    ("rgb8-none-le-strips", "rgb8", ["-c", "none", "-L"] + STRIPS, "same"),
    ("rgb16-none-be-strips", "rgb16", ["-c", "none", "-B"] + STRIPS, "same"),
    ("cmyk8-none-le-tiles", "cmyk8", ["-c", "none", "-L"] + TILES, "same"),
    ("palette4-none-be-strips", "palette4", ["-c", "none", "-B"] + STRIPS, "same"),
    ("rgb8-lzw-be-tiles", "rgb8", ["-c", "lzw:2", "-B"] + TILES, "same"),
    ("grey16-lzw-le-strips", "grey16", ["-c", "lzw:2", "-L"] + STRIPS, "same"),
    ("palette8-lzw-le-strips", "palette8", ["-c", "lzw", "-L"] + STRIPS, "same"),
    ("grey8-packbits-be-strips", "grey8", ["-c", "packbits", "-B"] + STRIPS, "same"),
    ("white1-packbits-le-strips", "white1", ["-c", "packbits", "-L"] + STRIPS, "same"),
    ("rgba8-packbits-le-tiles", "rgba8", ["-c", "packbits", "-L"] + TILES, "same"),
    ("rgb8-zip-le-strips", "rgb8", ["-c", "zip:2", "-L"] + STRIPS, "same"),
    ("rgba16-zip-be-tiles", "rgba16", ["-c", "zip:2", "-B"] + TILES, "same"),
    ("grey8-zip-be-tiles", "grey8", ["-c", "zip", "-B"] + TILES, "same"),
    ("white8-zip-le-strips", "white8", ["-c", "zip", "-L"] + STRIPS, "same"),
    ("palette8-zip-be-strips", "palette8", ["-c", "zip", "-B"] + STRIPS, "same"),
    ("cmyk8-zip-le-planes", "cmyk8", ["-c", "zip", "-L"] + PLANES, "same"),
    ("rgba8-zip-be-planes", "rgba8", ["-c", "zip:2", "-B"] + PLANES, "same"),
    ("rgb8-jpeg-le-strips", "rgb8", ["-c", "jpeg", "-L"] + ["-r", "16"], "lossy"),
    ("rgb8-jpegrgb-be-tiles", "rgb8", ["-c", "jpeg:r", "-B"] + TILES, "lossy"),
    ("grey8-jpeg-le-tiles", "grey8", ["-c", "jpeg", "-L"] + TILES, "lossy"),
    ("rgb16-lzma-be-strips", "rgb16", ["-c", "lzma:2", "-B"] + STRIPS, "same"),
    ("grey8-lzma-le-tiles", "grey8", ["-c", "lzma", "-L"] + TILES, "same"),
    ("rgba8-zstd-be-strips", "rgba8", ["-c", "zstd:2", "-B"] + STRIPS, "same"),
    ("grey16-zstd-le-tiles", "grey16", ["-c", "zstd", "-L"] + TILES, "sheared"),
    ("greya8-lzw-be-tiles", "greya8", ["-c", "lzw:2", "-B"] + TILES, "sheared"),
    ("rgb8-webp-le-strips", "rgb8", ["-c", "webp", "-L"] + ["-r", "16"], "lossy"),
    ("rgba8-webplossless-be-tiles", "rgba8", ["-c", "webp:p100", "-B"] + TILES, "same"),
    ("white1-g4-le-strips", "white1", ["-c", "g4", "-L"] + STRIPS, "same"),
]


def old_style_jpeg(folder, scratch):
    """rgb8 as one old-style JPEG strip: a whole JPEG stream that the directory points into."""
    ppm = os.path.join(scratch, "rgb8.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (WIDTH, HEIGHT) + samples8(3))
    stream = subprocess.run(["cjpeg", "-quality", "85", "-sample", "2x2", ppm], check=True,
                            capture_output=True).stdout
    tags = base_tags(8, 3, 6)
    tags[COMPRESSION] = (SHORT, [6])
    tags[SUBSAMPLING] = (SHORT, [2, 2])
    tags[JIF] = (LONG, [8])
    tags[JIF_LENGTH] = (LONG, [len(stream)])
    path = os.path.join(folder, "rgb8-oldjpeg-le-strips.tif")
    write_tiff(path, tags, stream)
    return path


def rgba_of(path, scratch):
    """tiff2rgba's pixels of PATH: RGBA bytes, top row first."""
    out = os.path.join(scratch, "rgba.tif")
    subprocess.run(["tiff2rgba", "-c", "none", "-r", str(HEIGHT), path, out], check=True)
    with open(out, "rb") as f:
        b = f.read()
    assert b[:4] == b"II*\0", "tiff2rgba wrote another byte order"
    ifd = struct.unpack_from("<I", b, 4)[0]
    (count,) = struct.unpack_from("<H", b, ifd)
    at = None
    for i in range(count):
        tag, kind, n, value = struct.unpack_from("<HHII", b, ifd + 2 + 12 * i)
        if tag == STRIP_OFFSETS:
            assert n == 1
            at = value if kind == LONG else value & 0xFFFF
    assert at is not None
    return b[at:at + WIDTH * HEIGHT * 4]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as scratch:
        made = bases(scratch)
        references = {}
        for name, path in made.items():
            references[name] = rgba_of(path, scratch)
        for name, base, options, kind in CASES:
            path = os.path.join(folder, name + ".tif")
            subprocess.run(["tiffcp"] + options + [made[base], path], check=True)
            pixels = rgba_of(path, scratch)
            if kind == "lossy":
                with open(os.path.join(folder, name + ".rgba"), "wb") as f:
                    f.write(pixels)
            elif kind == "same":
                assert pixels == references[base], name + " decodes unlike its base"
            else:
                assert pixels != references[base], name + " is no longer sheared by the host's libtiff"
        path = old_style_jpeg(folder, scratch)
        with open(os.path.join(folder, "rgb8-oldjpeg-le-strips.rgba"), "wb") as f:
            f.write(rgba_of(path, scratch))
        for name in sorted({base for _, base, _, kind in CASES if kind != "lossy"}):
            with open(os.path.join(folder, name + ".rgba"), "wb") as f:
                f.write(references[name])


if __name__ == "__main__":
    main()
