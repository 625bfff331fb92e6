#!/usr/bin/env python3
"""The program's icon for Windows (a .ico of PNG images), drawn from src/app/Vildaro.svg at build
time, so that the SVG stays the one source of the icon. It draws what that file uses: rect,
circle and path with M, m, h, v, H, V and L, filled and stroked (stroke-width 1 unless given),
each pixel from 4 x 4 samples.

    svg_to_ico.py <icon.svg> <icon.ico>
"""
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
SAMPLES = 4


def colour(text):
    if not text or text == "none":
        return None
    text = text.strip()
    if re.fullmatch(r"#[0-9a-fA-F]{6}", text):
        return tuple(int(text[i : i + 2], 16) for i in (1, 3, 5))
    if re.fullmatch(r"#[0-9a-fA-F]{3}", text):
        return tuple(int(c * 2, 16) for c in text[1:])
    raise SystemExit(f"svg_to_ico: colour {text!r} is not supported")


def segments(d):
    """The line segments of a path made of moves and straight lines."""
    tokens = re.findall(r"[MmLlHhVv]|-?\d*\.?\d+(?:[eE][-+]?\d+)?", d)
    out, x, y, cmd, i = [], 0.0, 0.0, None, 0
    while i < len(tokens):
        if re.fullmatch(r"[A-Za-z]", tokens[i]):
            cmd = tokens[i]
            i += 1
            continue
        if cmd in "MmLl":
            nx, ny = float(tokens[i]), float(tokens[i + 1])
            i += 2
            if cmd.islower():
                nx, ny = x + nx, y + ny
            if cmd in "Ll":
                out.append((x, y, nx, ny))
            x, y = nx, ny
            cmd = {"M": "L", "m": "l"}.get(cmd, cmd)
        elif cmd in "HhVv":
            v = float(tokens[i])
            i += 1
            nx, ny = x, y
            if cmd == "H":
                nx = v
            elif cmd == "h":
                nx = x + v
            elif cmd == "V":
                ny = v
            else:
                ny = y + v
            out.append((x, y, nx, ny))
            x, y = nx, ny
        else:
            raise SystemExit(f"svg_to_ico: path command {cmd!r} is not supported")
    return out


def near_segment(px, py, s, half):
    x0, y0, x1, y1 = s
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    if length2 == 0:
        return False
    t = ((px - x0) * dx + (py - y0) * dy) / length2
    if t < 0 or t > 1:  # butt caps, as SVG draws them by default
        return False
    qx, qy = x0 + t * dx - px, y0 + t * dy - py
    return qx * qx + qy * qy <= half * half


def shapes(root):
    for e in root.iter():
        tag = e.tag.split("}")[-1]
        fill = colour(e.get("fill", "#000000" if tag in ("rect", "circle") else "none"))
        stroke = colour(e.get("stroke"))
        half = float(e.get("stroke-width", "1")) / 2
        if tag == "rect":
            x, y = float(e.get("x", "0")), float(e.get("y", "0"))
            w, h = float(e.get("width")), float(e.get("height"))

            def inside(px, py, x=x, y=y, w=w, h=h, grow=0.0):
                return x - grow <= px <= x + w + grow and y - grow <= py <= y + h + grow

            def on_stroke(px, py, inside=inside, half=half):
                return inside(px, py, grow=half) and not inside(px, py, grow=-half)

            yield fill, inside, stroke, on_stroke
        elif tag == "circle":
            cx, cy, r = (float(e.get(k)) for k in ("cx", "cy", "r"))

            def inside(px, py, cx=cx, cy=cy, r=r):
                return (px - cx) ** 2 + (py - cy) ** 2 <= r * r

            def on_stroke(px, py, cx=cx, cy=cy, r=r, half=half):
                d2 = (px - cx) ** 2 + (py - cy) ** 2
                return (r - half) ** 2 <= d2 <= (r + half) ** 2

            yield fill, inside, stroke, on_stroke
        elif tag == "path":
            segs = segments(e.get("d", ""))

            def on_stroke(px, py, segs=segs, half=half):
                return any(near_segment(px, py, s, half) for s in segs)

            yield None, None, stroke, on_stroke


def render(root, size):
    vx, vy, vw, vh = (float(v) for v in root.get("viewBox").replace(",", " ").split())
    drawn = list(shapes(root))
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            r = g = b = a = 0
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    px = vx + (i + (si + 0.5) / SAMPLES) * vw / size
                    py = vy + (j + (sj + 0.5) / SAMPLES) * vh / size
                    c = None
                    for fill, inside, stroke, on_stroke in drawn:
                        if fill and inside(px, py):
                            c = fill
                        if stroke and on_stroke(px, py):
                            c = stroke
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // (SAMPLES * SAMPLES)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: svg_to_ico.py <icon.svg> <icon.ico>")
    root = ET.parse(sys.argv[1]).getroot()
    images = [png(render(root, s), s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(SIZES, images):
        dim = 0 if s >= 256 else s
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[2], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
