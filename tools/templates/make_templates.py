#!/usr/bin/python3
"""Draws the five victory-card templates (resources/templates/template_1NN.jpg).

Each template is a 1920x1080 scene with the card's fixed labels. The program
later draws the names and figures into fixed rectangles (LAYOUT below); the
template must leave those rectangles free of text, which this script checks
on every run. Everything is seeded, so a run reproduces the committed files
byte for byte with the same Pillow and libjpeg.

The stream is coded exactly as the program codes a card (quality 100, 4:4:4,
the standard Huffman tables, baseline) with a restart marker every
RESTART_MCUS MCUs, added losslessly by jpegtran: the program then copies
the coded bytes of every segment no text reaches (card/card_coded_composer.h).

    /usr/bin/python3 tools/templates/make_templates.py            # write the JPEGs
    /usr/bin/python3 tools/templates/make_templates.py --debug-rects --out /tmp/t
        # PNG previews with the rectangles outlined and sample texts drawn in
        # the card faces (resources/fonts/), for checking placement by eye

Needs Debian's python3-pil, fonts-noto-cjk and libjpeg-turbo-progs.
"""
import argparse
import io
import math
import os
import random
import re
import struct
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

W, H = 1920, 1080
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
NOTO_DIR = "/usr/share/fonts/opentype/noto"
NOTO_SC = 2  # face index of Simplified Chinese in the Noto Sans CJK collections

# The rectangles the program draws into: row -> (left, top, right, bottom),
# right and bottom exclusive.
LAYOUT = {
    1: (86, 60, 615, 133), 2: (367, 300, 411, 348), 3: (674, 300, 792, 348),
    4: (718, 390, 758, 415), 5: (718, 417, 758, 442), 6: (718, 445, 758, 470),
    7: (832, 1057, 941, 1069), 8: (26, 23, 155, 35), 9: (26, 60, 155, 72),
    10: (460, 300, 505, 346), 11: (770, 300, 878, 348), 12: (814, 390, 853, 415),
    13: (814, 417, 853, 442), 14: (814, 445, 853, 470), 15: (26, 97, 155, 109),
    16: (26, 134, 155, 146),
}
ROWS = {"solo": [1, 2, 3, 4, 5, 6, 7], "duo": [1, 7, 8, 9, 10, 11, 12, 13, 14],
        "squad": [1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]}

# Sample texts of the debug preview: row -> (face, height, width, colour, format, text).
PREVIEW = {
    1: ("ruda", 80, 0, (255, 255, 255), 0, "Kestrel_77"),
    2: ("overpass", 58, 22, (255, 255, 255), 1, "12"),
    3: ("overpass", 58, 26, (255, 255, 255), 0, "281"),
    4: ("overpass", 30, 9, (173, 184, 188), 2, "143"),
    5: ("overpass", 30, 9, (173, 184, 188), 2, "58"),
    6: ("overpass", 30, 9, (173, 184, 188), 2, "80"),
    7: ("ruda", 15, 0, (73, 74, 76), 2, "Kestrel_77"),
    8: ("ruda", 15, 0, (12, 56, 43), 0, "Kestrel_77"),
    9: ("ruda", 15, 0, (12, 56, 43), 0, "MossyBoots"),
    10: ("overpass", 58, 22, (255, 255, 255), 1, "12"),
    11: ("overpass", 58, 26, (255, 255, 255), 0, "346"),
    12: ("overpass", 30, 9, (173, 184, 188), 2, "185"),
    13: ("overpass", 30, 9, (173, 184, 188), 2, "61"),
    14: ("overpass", 30, 9, (173, 184, 188), 2, "100"),
    15: ("ruda", 15, 0, (12, 56, 43), 0, "阿狸不吃鱼"),
    16: ("ruda", 15, 0, (12, 56, 43), 0, "Q_tang"),
}

# 16 MCUs of 8x8 pixels: 128 pixels, 15 segments to an MCU row. Finer cuts
# re-encode less around the texts but add markers (2 bytes each, and the DC
# prediction restarts); docs/assets.md has the measurements.
RESTART_MCUS = 16
JPEGTRAN = "/usr/bin/jpegtran"  # Debian's libjpeg-turbo-progs

BUILD = "3.7.2.18406"
YELLOW = (255, 198, 38)


def noto(size, bold=True):
    name = "NotoSansCJK-Bold.ttc" if bold else "NotoSansCJK-Regular.ttc"
    return ImageFont.truetype(os.path.join(NOTO_DIR, name), size, index=NOTO_SC)


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(int(round(lerp(a, b, t))) for a, b in zip(c1, c2))


def clamp01(t):
    return 0.0 if t < 0 else 1.0 if t > 1 else t


# ---------------------------------------------------------------- scene tools

def vertical_gradient(stops, size=(W, H)):
    """stops: [(y fraction, rgb)] ascending."""
    w, h = size
    col = Image.new("RGB", (1, h))
    px = col.load()
    for y in range(h):
        f = y / (h - 1)
        for i in range(len(stops) - 1):
            (f0, c0), (f1, c1) = stops[i], stops[i + 1]
            if f0 <= f <= f1:
                t = (f - f0) / (f1 - f0) if f1 > f0 else 0
                t = t * t * (3 - 2 * t)
                px[0, y] = mix(c0, c1, t)
                break
        else:
            px[0, y] = stops[0][1] if f < stops[0][0] else stops[-1][1]
    return col.resize((w, h), Image.NEAREST)


def radial_alpha(cx, cy, rx, ry, power=2.0, peak=255, scale=10):
    """A soft elliptical glow as an L image, computed small and scaled up."""
    sw, sh = W // scale, H // scale
    small = Image.new("L", (sw, sh))
    px = small.load()
    for y in range(sh):
        dy = (y * scale - cy) / ry
        for x in range(sw):
            dx = (x * scale - cx) / rx
            d = math.sqrt(dx * dx + dy * dy)
            px[x, y] = int(peak * max(0.0, 1.0 - d) ** power)
    return small.resize((W, H), Image.BICUBIC)


def glow(img, colour, cx, cy, rx, ry, power=2.0, peak=255):
    layer = Image.new("RGB", (W, H), colour)
    img.paste(layer, (0, 0), radial_alpha(cx, cy, rx, ry, power, peak))


def band_alpha(y0, y1, y2, peak):
    """L image: 0 above y0, rising to peak at y1, falling to 0 at y2."""
    col = Image.new("L", (1, H))
    px = col.load()
    for y in range(H):
        if y <= y0 or y >= y2:
            v = 0.0
        elif y <= y1:
            v = (y - y0) / max(1, y1 - y0)
        else:
            v = 1.0 - (y - y1) / max(1, y2 - y1)
        px[0, y] = int(peak * (v * v * (3 - 2 * v)))
    return col.resize((W, H), Image.NEAREST)


def haze(img, colour, y0, y1, y2, peak, rng=None, wisps=0):
    mask = band_alpha(y0, y1, y2, peak)
    if rng and wisps:
        # Horizontal wisps so the fog is not a flat band.
        streak = Image.new("L", (W // 4, H // 4))
        d = ImageDraw.Draw(streak)
        for _ in range(wisps):
            cx = rng.uniform(-50, W // 4 + 50)
            cy = rng.uniform(y0, y2) / 4
            rw = rng.uniform(40, 160)
            rh = rng.uniform(2, 7)
            d.ellipse((cx - rw, cy - rh, cx + rw, cy + rh), fill=int(rng.uniform(40, 110)))
        streak = streak.filter(ImageFilter.GaussianBlur(5)).resize((W, H), Image.BICUBIC)
        mask = ImageChops.add(mask, ImageChops.multiply(streak, band_alpha(y0 - 60, y1, y2 + 60, 255)))
    img.paste(Image.new("RGB", (W, H), colour), (0, 0), mask)


def value_noise(rng, n, step):
    pts = [rng.uniform(-1, 1) for _ in range(n // step + 3)]
    out = []
    for x in range(n):
        i, f = divmod(x / step, 1.0)
        i = int(i)
        t = (1 - math.cos(f * math.pi)) / 2
        out.append(lerp(pts[i], pts[i + 1], t))
    return out


def ridge(rng, base, amp, step=320, octaves=5, rough=0.5, sharp=False):
    ys = [0.0] * W
    a, s = 1.0, step
    for _ in range(octaves):
        n = value_noise(rng, W, max(2, int(s)))
        for x in range(W):
            v = n[x]
            if sharp:
                v = 1 - 2 * abs(v)
            ys[x] += a * v
        a *= rough
        s /= 2.1
    return [base - amp * v for v in ys]


def fill_below(img, ys, colour, bottom=H):
    mask = Image.new("L", (W, H))
    d = ImageDraw.Draw(mask)
    d.polygon([(0, bottom)] + [(x, ys[x]) for x in range(W)] + [(W - 1, bottom)], fill=255)
    img.paste(Image.new("RGB", (W, H), colour), (0, 0), mask)
    return mask


def rim_light(img, ys, colour, strength=140, width=2):
    """A thin bright edge along a ridge line, as if lit from behind."""
    mask = Image.new("L", (W, H))
    d = ImageDraw.Draw(mask)
    d.line([(x, ys[x]) for x in range(0, W, 2)], fill=strength, width=width)
    mask = mask.filter(ImageFilter.GaussianBlur(1.2))
    img.paste(Image.new("RGB", (W, H), colour), (0, 0), mask)


def pine(d, x, base, h, w, fill):
    tiers = max(3, int(h / 14))
    for i in range(tiers):
        t = i / tiers
        top = base - h + h * t * 0.85
        half = w * (0.25 + 0.75 * (i + 1) / tiers) / 2
        bottom = top + h / tiers * 2.2
        d.polygon([(x, top - 2), (x - half, bottom), (x + half, bottom)], fill=fill)
    d.rectangle((x - max(1, w * 0.06), base - h * 0.12, x + max(1, w * 0.06), base + 4), fill=fill)


def forest(img, rng, ys, colour, hmin, hmax, gap=(5, 16), lean=0.0):
    d = ImageDraw.Draw(img)
    x = rng.uniform(-10, 10)
    while x < W + 20:
        xi = int(min(W - 1, max(0, x)))
        h = rng.uniform(hmin, hmax)
        pine(d, x + lean * h, ys[xi] + h * 0.1, h, h * rng.uniform(0.32, 0.45), colour)
        x += rng.uniform(*gap)


def dead_tree(d, x, base, h, fill, rng):
    d.line([(x, base), (x + rng.uniform(-6, 6), base - h)], fill=fill, width=max(2, int(h / 25)))
    for _ in range(5):
        t = rng.uniform(0.35, 0.9)
        bx, by = x + (rng.uniform(-6, 6)) * t, base - h * t
        ang = rng.choice([-1, 1]) * rng.uniform(0.5, 1.1)
        ln = h * rng.uniform(0.15, 0.35)
        d.line([(bx, by), (bx + math.sin(ang) * ln, by - math.cos(ang) * ln)], fill=fill,
               width=max(1, int(h / 45)))


def water_tower(d, x, base, h, fill):
    tank_w, tank_h = h * 0.42, h * 0.3
    top = base - h
    for lx in (-0.5, -0.17, 0.17, 0.5):
        d.line([(x + lx * tank_w * 0.7, top + tank_h), (x + lx * tank_w * 1.3, base)], fill=fill,
               width=3)
    for k in range(3):
        yy = top + tank_h + (h - tank_h) * (k + 1) / 4
        d.line([(x - tank_w * 0.7, yy), (x + tank_w * 0.7, yy)], fill=fill, width=2)
    d.rectangle((x - tank_w / 2, top + tank_h * 0.25, x + tank_w / 2, top + tank_h), fill=fill)
    d.polygon([(x - tank_w / 2 - 4, top + tank_h * 0.28), (x, top), (x + tank_w / 2 + 4, top + tank_h * 0.28)],
              fill=fill)


def pylon(d, x, base, h, fill):
    top = base - h
    w0 = h * 0.22
    d.line([(x - w0, base), (x - 3, top)], fill=fill, width=3)
    d.line([(x + w0, base), (x + 3, top)], fill=fill, width=3)
    steps = 7
    for k in range(steps):
        t0, t1 = k / steps, (k + 1) / steps
        y0, y1 = base - h * t0, base - h * t1
        a0, a1 = w0 * (1 - t0) + 3 * t0, w0 * (1 - t1) + 3 * t1
        d.line([(x - a0, y0), (x + a1, y1)], fill=fill, width=1)
        d.line([(x + a0, y0), (x - a1, y1)], fill=fill, width=1)
    for arm, span in ((0.18, 0.45), (0.38, 0.35)):
        ay = top + h * arm
        d.line([(x - h * span / 2, ay), (x + h * span / 2, ay)], fill=fill, width=3)
    return [(x - h * 0.22, top + h * 0.18 + 3), (x + h * 0.22, top + h * 0.18 + 3),
            (x - h * 0.17, top + h * 0.38 + 3), (x + h * 0.17, top + h * 0.38 + 3)]


def wires(d, towers, fill, sag):
    for a, b in zip(towers, towers[1:]):
        for (x0, y0), (x1, y1) in zip(a, b):
            pts = []
            for k in range(41):
                t = k / 40
                pts.append((lerp(x0, x1, t), lerp(y0, y1, t) + sag * 4 * t * (1 - t)))
            d.line(pts, fill=fill, width=1)


def town(img, rng, base, fill, lit=None, lit_share=0.0, xmin=900, xmax=W):
    d = ImageDraw.Draw(img)
    d.polygon([(xmin - 260, base + 140), (xmin + 120, base - 14), (xmax, base - 14),
               (xmax, base + 140)], fill=fill)  # walls and yards between the houses
    x = xmin
    while x < xmax:
        bw = rng.uniform(26, 70)
        bh = rng.uniform(24, 80) * (0.3 + 0.7 * clamp01((x - xmin) / 220))  # outskirts first
        top = base - bh
        d.rectangle((x, top, x + bw, base + 10), fill=fill)
        if rng.random() < 0.5:
            d.polygon([(x - 3, top), (x + bw / 2, top - bw * 0.35), (x + bw + 3, top)], fill=fill)
        if lit:
            for wy in range(int(top) + 8, int(base) - 6, 12):
                for wx in range(int(x) + 6, int(x + bw) - 6, 11):
                    if rng.random() < lit_share:
                        d.rectangle((wx, wy, wx + 4, wy + 5), fill=lit)
        x += bw + rng.uniform(-4, 14)


def stars(img, rng, count, ymax, horizon_fade=True):
    d = ImageDraw.Draw(img)
    for _ in range(count):
        x, y = rng.uniform(0, W), rng.uniform(0, ymax) ** 1.0
        b = rng.uniform(60, 230)
        if horizon_fade:
            b *= clamp01(1.2 - y / ymax)
        c = (int(b * 0.9), int(b * 0.95), int(b))
        if rng.random() < 0.04:
            d.ellipse((x - 1.4, y - 1.4, x + 1.4, y + 1.4), fill=c)
        else:
            d.point((x, y), fill=c)


def clouds(img, rng, count, y0, y1, colour, alpha, blur=18, stretch=4.0):
    layer = Image.new("L", (W // 2, H // 2))
    d = ImageDraw.Draw(layer)
    for _ in range(count):
        cx, cy = rng.uniform(-100, W // 2 + 100), rng.uniform(y0, y1) / 2
        for _ in range(rng.randint(3, 8)):
            rw = rng.uniform(20, 70) * stretch / 2
            rh = rng.uniform(5, 16)
            ox, oy = rng.uniform(-60, 60), rng.uniform(-8, 8)
            d.ellipse((cx + ox - rw, cy + oy - rh, cx + ox + rw, cy + oy + rh), fill=alpha)
    layer = layer.filter(ImageFilter.GaussianBlur(blur / 2)).resize((W, H), Image.BICUBIC)
    img.paste(Image.new("RGB", (W, H), colour), (0, 0), layer)


def moon(img, cx, cy, r, colour):
    glow(img, mix(colour, (40, 60, 90), 0.5), cx, cy, r * 9, r * 9, power=2.6, peak=120)
    glow(img, colour, cx, cy, r * 3, r * 3, power=3.0, peak=90)
    m = Image.new("L", (W, H))
    ImageDraw.Draw(m).ellipse((cx - r, cy - r, cx + r, cy + r), fill=255)
    m = m.filter(ImageFilter.GaussianBlur(0.8))
    img.paste(Image.new("RGB", (W, H), colour), (0, 0), m)
    d = ImageDraw.Draw(img)
    shade = mix(colour, (150, 160, 175), 0.5)
    for ox, oy, rr in ((-0.3, -0.2, 0.22), (0.25, 0.15, 0.15), (-0.05, 0.4, 0.12), (0.35, -0.35, 0.1)):
        d.ellipse((cx + ox * r - rr * r, cy + oy * r - rr * r, cx + ox * r + rr * r, cy + oy * r + rr * r),
                  fill=shade)


def aurora(img, rng):
    small = Image.new("L", (W // 4, H // 4))
    d = ImageDraw.Draw(small)
    phase = rng.uniform(0, 6)
    for x in range(W // 4):
        t = x / (W // 4)
        cy = 70 + 28 * math.sin(t * 5.1 + phase) + 14 * math.sin(t * 13 + phase * 2)
        bright = 0.5 + 0.5 * math.sin(t * 9 + phase * 3)
        bright = 0.25 + 0.75 * bright * clamp01(1.4 - abs(t - 0.62) * 2.2)
        length = 40 + 25 * math.sin(t * 7 + phase)
        for k in range(int(length)):
            v = bright * (1 - k / length) ** 1.5
            d.point((x, cy - k), fill=int(150 * v))
        d.point((x, cy + 1), fill=int(160 * bright))
    small = small.filter(ImageFilter.GaussianBlur(2.2))
    mask = small.resize((W, H), Image.BICUBIC)
    img.paste(Image.new("RGB", (W, H), (70, 230, 160)), (0, 0), mask)
    tint = ImageChops.multiply(mask, band_alpha(0, 60, 300, 200))
    img.paste(Image.new("RGB", (W, H), (150, 90, 200)), (0, 0), tint)


def airdrop(img, cx, cy, size, canopy, dark):
    """A supply crate drifting down under a striped canopy, drawn 4x and scaled."""
    k = 4
    w = int(size * 2.4 * k)
    layer = Image.new("RGBA", (w, w), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    c, r = w / 2, size * k
    top = w * 0.12
    d.pieslice((c - r, top, c + r, top + r * 1.1), 180, 360, fill=canopy + (255,))
    for i in range(1, 6, 2):  # darker gores
        a0, a1 = 180 + 180 * i / 6, 180 + 180 * (i + 1) / 6
        d.pieslice((c - r, top, c + r, top + r * 1.1), a0, a1, fill=mix(canopy, dark, 0.45) + (255,))
    d.rectangle((c - r, top + r * 0.55 - 2, c + r, top + r * 0.55 + k), fill=mix(canopy, dark, 0.6) + (255,))
    box_top = top + r * 1.45
    bw = r * 0.34
    for sx in (-1.0, -0.45, 0.45, 1.0):
        d.line([(c + sx * r * 0.98, top + r * 0.55), (c + sx * bw * 0.9, box_top)], fill=dark + (220,), width=k)
    d.rectangle((c - bw, box_top, c + bw, box_top + bw * 1.5), fill=dark + (255,))
    d.rectangle((c - bw, box_top + bw * 0.6, c + bw, box_top + bw * 0.75), fill=mix(canopy, dark, 0.3) + (255,))
    small = layer.resize((w // k, w // k), Image.LANCZOS)
    base = img.convert("RGBA")
    base.alpha_composite(small, (int(cx - small.width / 2), int(cy - small.height / 2)))
    img.paste(base.convert("RGB"))


def plane(img, x, y, length, colour, trail):
    """A far transport plane with its contrail fading behind it."""
    mask = Image.new("L", (W, H))
    d = ImageDraw.Draw(mask)
    for k in range(40):
        t = k / 40
        d.line([(x - 30 - t * length, y + t * length * 0.05), (x - 30 - (t + 0.026) * length, y + (t + 0.026) * length * 0.05)],
               fill=int(120 * (1 - t)), width=4 + int(t * 8))
    mask = mask.filter(ImageFilter.GaussianBlur(3))
    img.paste(Image.new("RGB", (W, H), trail), (0, 0), mask)
    d = ImageDraw.Draw(img)
    d.polygon([(x - 26, y - 2), (x + 24, y - 3), (x + 30, y), (x + 24, y + 3), (x - 26, y + 3)], fill=colour)
    d.polygon([(x - 4, y), (x - 14, y + 16), (x - 8, y + 16), (x + 8, y)], fill=colour)
    d.polygon([(x - 4, y), (x - 12, y - 14), (x - 6, y - 14), (x + 8, y)], fill=colour)
    d.polygon([(x - 26, y - 2), (x - 30, y - 12), (x - 24, y - 12), (x - 18, y - 2)], fill=colour)


def grain(img, rng, amount):
    noise = Image.frombytes("L", (W, H), rng.randbytes(W * H))
    noise = noise.point(lambda v: 128 + int((v - 128) * amount / 128))
    return ImageChops.add(img, Image.merge("RGB", (noise, noise, noise)), 1.0, -128)


def vignette(img, strength):
    mask = radial_alpha(W * 0.62, H * 0.45, W * 0.95, H * 0.95, power=0.8, peak=255)
    mask = mask.point(lambda v: int(255 - strength * (255 - v) / 255))
    return ImageChops.multiply(img, Image.merge("RGB", (mask, mask, mask)))


# ---------------------------------------------------------------- the scenes

def scene_dusk_ridges(rng):
    """Solo: a burning dusk over layered mountain ridges and a pine valley."""
    img = vertical_gradient([(0.0, (22, 18, 44)), (0.28, (62, 38, 82)), (0.47, (152, 70, 82)),
                             (0.58, (236, 128, 70)), (0.64, (250, 176, 98)), (1.0, (250, 176, 98))])
    glow(img, (255, 200, 120), 1430, 600, 700, 300, power=1.6, peak=170)
    glow(img, (255, 236, 190), 1430, 615, 60, 60, power=1.0, peak=255)
    clouds(img, rng, 16, 260, 520, (255, 150, 100), 120, blur=16, stretch=6)
    clouds(img, rng, 10, 120, 330, (120, 70, 110), 150, blur=14, stretch=5)
    layers = [
        (ridge(rng, 560, 90, 420, 6, 0.5, True), (150, 84, 110), (250, 160, 110)),
        (ridge(rng, 640, 80, 360, 6, 0.52, True), (104, 58, 96), (240, 130, 100)),
        (ridge(rng, 720, 70, 300, 5, 0.5), (66, 38, 72), (200, 100, 100)),
    ]
    for i, (ys, colour, rim) in enumerate(layers):
        fill_below(img, ys, colour)
        rim_light(img, ys, rim, strength=120 - i * 30)
        haze(img, (236, 130, 100), min(ys) - 10, max(ys) + 40, max(ys) + 180, 120 - i * 25, rng, 30)
    near = ridge(rng, 830, 50, 260, 4, 0.5)
    fill_below(img, near, (36, 22, 42))
    forest(img, rng, near, (36, 22, 42), 40, 90)
    haze(img, (170, 80, 90), 820, 900, 1000, 80, rng, 40)
    front = ridge(rng, 960, 40, 200, 4, 0.5)
    fill_below(img, front, (18, 12, 24))
    forest(img, rng, front, (18, 12, 24), 70, 170, gap=(8, 26))
    airdrop(img, 1210, 250, 32, (214, 70, 52), (40, 24, 36))
    d = ImageDraw.Draw(img)
    for _ in range(9):  # a few birds far out
        bx, by, s = rng.uniform(1150, 1700), rng.uniform(380, 520), rng.uniform(4, 8)
        d.line([(bx - s, by - s * 0.4), (bx, by), (bx + s, by - s * 0.5)], fill=(70, 40, 60), width=2)
    return img


def scene_desert(rng):
    """Duo, even coin: a dusty desert sunset with a mesa and an old water tower."""
    img = vertical_gradient([(0.0, (34, 26, 40)), (0.3, (96, 54, 52)), (0.5, (196, 104, 58)),
                             (0.6, (238, 168, 92)), (1.0, (238, 168, 92))])
    glow(img, (255, 214, 140), 1260, 610, 820, 340, power=1.5, peak=180)
    glow(img, (255, 244, 210), 1260, 630, 48, 48, power=0.8, peak=255)
    clouds(img, rng, 14, 330, 560, (250, 170, 110), 90, blur=20, stretch=8)
    plane(img, 1330, 200, 700, (60, 36, 40), (255, 214, 180))
    mesa = [0.0] * W
    base = ridge(rng, 650, 18, 300, 4, 0.5)
    jag = value_noise(rng, W, 23)
    for x in range(W):
        m = 0.0
        for cx, half, top in ((1560, 170, 120), (1800, 80, 70), (1090, 60, 50)):
            dx = abs(x - cx)
            if dx < half:  # flat cap, slightly ragged
                h = top + 2 * jag[x]
            elif dx < half + 16:  # sheer cliff
                h = top * (1 - 0.3 * (dx - half) / 16)
            elif dx < half + 110:  # scree slope
                h = top * 0.7 * (1 - (dx - half - 16) / 94) ** 1.6
            else:
                h = 0.0
            m = max(m, h)
        mesa[x] = base[x] - m
    mesa_mask = fill_below(img, mesa, (150, 84, 66))
    strata = Image.new("L", (W, H))
    sd = ImageDraw.Draw(strata)
    for k, y in enumerate(range(int(min(mesa)) + 12, 650, 11)):
        sd.line([(0, y), (W, y + 2)], fill=60 if k % 2 else 36, width=2)
    strata = ImageChops.multiply(strata, mesa_mask)
    img.paste(Image.new("RGB", (W, H), (120, 62, 52)), (0, 0), strata)
    rim_light(img, mesa, (255, 200, 140), 90)
    haze(img, (238, 160, 100), 520, 660, 760, 130, rng, 30)
    dunes = [
        (ridge(rng, 720, 40, 520, 3, 0.35), (122, 64, 46)),
        (ridge(rng, 790, 55, 600, 3, 0.35), (90, 46, 36)),
        (ridge(rng, 880, 60, 700, 3, 0.3), (58, 30, 28)),
    ]
    for i, (ys, colour) in enumerate(dunes):
        fill_below(img, ys, colour)
        rim_light(img, ys, (255, 190, 120), 130 - i * 30, width=3)
        if i < 2:
            haze(img, (220, 130, 80), min(ys), max(ys) + 50, max(ys) + 160, 90, rng, 25)
    d = ImageDraw.Draw(img)
    near = dunes[1][0]
    water_tower(d, 1380, near[1380] + 6, 150, (64, 34, 30))
    poles = []
    for px in (1180, 1290, 1490, 1610, 1730, 1850):
        d.line([(px, near[px] + 4), (px, near[px] - 60)], fill=(70, 38, 32), width=3)
        d.line([(px - 12, near[px] - 54), (px + 12, near[px] - 54)], fill=(70, 38, 32), width=2)
        poles.append([(px - 11, near[px] - 53), (px + 11, near[px] - 53)])
    wires(d, poles, (70, 38, 32), 10)
    front = ridge(rng, 990, 45, 500, 3, 0.4)
    fill_below(img, front, (30, 16, 18))
    for x in (1520, 1710, 1860):
        dead_tree(d, x, front[x] + 6, rng.uniform(80, 140), (30, 16, 18), rng)
    haze(img, (200, 120, 80), 930, 1000, 1080, 40)
    return img


def scene_night_forest(rng):
    """Duo, odd coin: a cold moonlit night over a misty pine forest."""
    img = vertical_gradient([(0.0, (4, 8, 20)), (0.4, (14, 30, 56)), (0.62, (34, 62, 86)),
                             (1.0, (34, 62, 86))])
    stars(img, rng, 900, 620)
    moon(img, 1520, 210, 46, (232, 238, 246))
    clouds(img, rng, 8, 260, 420, (60, 84, 116), 110, blur=18, stretch=7)
    layers = [
        (ridge(rng, 600, 70, 380, 5, 0.5, True), (30, 52, 74)),
        (ridge(rng, 680, 55, 300, 5, 0.5), (20, 40, 56)),
    ]
    for i, (ys, colour) in enumerate(layers):
        fill_below(img, ys, colour)
        rim_light(img, ys, (150, 180, 210), 60)
        forest(img, rng, ys, colour, 14 + 10 * i, 30 + 16 * i, gap=(3, 9))
        haze(img, (70, 104, 130), min(ys) + 10, max(ys) + 60, max(ys) + 200, 140, rng, 40)
    mid = ridge(rng, 790, 40, 260, 4, 0.5)
    fill_below(img, mid, (12, 26, 36))
    forest(img, rng, mid, (12, 26, 36), 50, 110, gap=(5, 14))
    haze(img, (60, 92, 118), 780, 880, 990, 110, rng, 50)
    front = ridge(rng, 960, 30, 220, 3, 0.5)
    fill_below(img, front, (6, 12, 18))
    forest(img, rng, front, (6, 12, 18), 120, 260, gap=(14, 40))
    d = ImageDraw.Draw(img)
    for _ in range(40):  # fireflies
        x, y = rng.uniform(1000, W), rng.uniform(820, 1000)
        r = rng.uniform(1, 2.2)
        d.ellipse((x - r, y - r, x + r, y + r), fill=(200, 230, 140))
    return img


def scene_misty_town(rng):
    """Squad, even coin: a grey-gold dawn over hills, a small town and power lines."""
    img = vertical_gradient([(0.0, (46, 54, 70)), (0.35, (98, 106, 116)), (0.55, (176, 160, 138)),
                             (0.63, (214, 184, 140)), (1.0, (214, 184, 140))])
    glow(img, (255, 220, 170), 980, 640, 760, 260, power=1.7, peak=150)
    clouds(img, rng, 18, 80, 460, (140, 146, 156), 120, blur=22, stretch=8)
    clouds(img, rng, 10, 380, 560, (230, 200, 160), 80, blur=18, stretch=7)
    airdrop(img, 1430, 230, 30, (200, 60, 48), (36, 40, 44))
    hills = [
        (ridge(rng, 620, 60, 480, 5, 0.45), (120, 124, 124)),
        (ridge(rng, 690, 50, 420, 5, 0.45), (90, 96, 98)),
    ]
    for ys, colour in hills:
        fill_below(img, ys, colour)
        haze(img, (190, 178, 160), min(ys), max(ys) + 50, max(ys) + 180, 120, rng, 40)
    town_base = 770
    town(img, rng, town_base, (62, 68, 72), (255, 206, 120), 0.08, 980, 1900)
    d = ImageDraw.Draw(img)
    d.rectangle((1648, town_base - 150, 1668, town_base), fill=(62, 68, 72))  # chimney stack
    d.polygon([(1640, town_base - 150), (1676, town_base - 150), (1658, town_base - 172)], fill=(62, 68, 72))
    haze(img, (176, 170, 160), 700, 780, 900, 150, rng, 60)
    field = ridge(rng, 860, 30, 500, 3, 0.4)
    fill_below(img, field, (48, 54, 52))
    towers = []
    for x, h in ((1040, 180), (1330, 230), (1650, 290), (1990, 360)):
        towers.append(pylon(d, x, field[min(x, W - 1)] + 8, h, (30, 34, 36)))
    wires(d, towers, (30, 34, 36), 36)
    front = ridge(rng, 980, 40, 300, 4, 0.5)
    fill_below(img, front, (24, 28, 28))
    for x in range(1100, W, 9):  # tall grass
        h = rng.uniform(10, 34)
        d.line([(x, front[x] + 2), (x + rng.uniform(-6, 6), front[x] - h)], fill=(24, 28, 28), width=2)
    haze(img, (150, 146, 140), 900, 1010, 1080, 50)
    return img


def scene_aurora_peaks(rng):
    """Squad, odd coin: snowy peaks under an aurora on a clear winter night."""
    img = vertical_gradient([(0.0, (3, 8, 18)), (0.45, (8, 30, 44)), (0.66, (18, 52, 64)),
                             (1.0, (18, 52, 64))])
    stars(img, rng, 1100, 640)
    aurora(img, rng)
    peaks = ridge(rng, 660, 150, 460, 4, 0.45, True)
    for x in range(W):  # keep the peaks low behind the results panel
        f = 0.35 + 0.65 * clamp01((x - 500) / 600) ** 1.5
        peaks[x] = 660 - (660 - peaks[x]) * f
    fill_below(img, peaks, (36, 54, 72))
    snow = Image.new("RGB", (W, H))
    snow_mask = Image.new("L", (W, H))
    sd, sm = ImageDraw.Draw(snow), ImageDraw.Draw(snow_mask)
    depth = value_noise(rng, W, 60)
    for x in range(1, W - 1):
        # Snow down to a ragged line below each crest; slopes facing the moon
        # (upper right) lit, the others in blue shadow.
        line = peaks[x] + 70 + 45 * depth[x] + max(0, 620 - peaks[x]) * 0.5
        a, b = max(0, x - 14), min(W - 1, x + 14)
        slope = (peaks[b] - peaks[a]) / (b - a)
        lit = mix((150, 172, 196), (214, 228, 240), clamp01(0.5 - slope * 1.2))
        shade = (92, 114, 140)
        steps = max(1, int(line - peaks[x]))
        for k in range(0, steps, 4):  # bright crest, bluer towards the snow line
            sd.line([(x, peaks[x] + k), (x, peaks[x] + k + 4)], fill=mix(lit, shade, (k / steps) ** 1.3))
        sm.line([(x, peaks[x]), (x, line)], fill=200)
        sm.line([(x, line), (x, line + 30)], fill=70)
    snow_mask = snow_mask.filter(ImageFilter.GaussianBlur(1.5))
    img.paste(snow.filter(ImageFilter.GaussianBlur(4)), (0, 0), snow_mask)
    rim_light(img, peaks, (150, 240, 200), 70)
    haze(img, (40, 80, 96), 560, 700, 820, 150, rng, 40)
    mid = ridge(rng, 760, 50, 300, 5, 0.5)
    fill_below(img, mid, (20, 36, 48))
    forest(img, rng, mid, (20, 36, 48), 26, 56, gap=(4, 10))
    haze(img, (50, 90, 100), 740, 840, 960, 110, rng, 40)
    front = ridge(rng, 920, 26, 300, 3, 0.5)
    fill_below(img, front, (150, 170, 186))  # snowfield
    d = ImageDraw.Draw(img)
    for x in range(0, W, 3):
        d.point((x, front[x] + 1), fill=(200, 220, 232))
    haze(img, (60, 90, 110), front[W // 2] - 10, 1000, 1080, 140)
    lower = ridge(rng, 1010, 30, 240, 3, 0.5)
    fill_below(img, lower, (10, 18, 26))
    forest(img, rng, lower, (10, 18, 26), 110, 230, gap=(18, 52))
    return img


# ---------------------------------------------------------------- the panel

class Ink:
    """Draws the template's labels onto an RGBA layer, keeping their alpha so the
    result can be checked against the program's rectangles."""

    def __init__(self):
        self.layer = Image.new("RGBA", (W, H), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.layer)

    def text(self, text, font, colour, x=None, right=None, bottom=None, centre_y=None, top=None,
             alpha=255):
        l, t, r, b = self.d.textbbox((0, 0), text, font=font)
        if right is not None:
            x = right - r
        else:
            x = x - l
        if bottom is not None:
            y = bottom - b
        elif centre_y is not None:
            y = centre_y - (t + b) / 2
        else:
            y = top - t
        self.d.text((round(x), round(y)), text, font=font, fill=colour + (alpha,))
        return (round(x) + l, round(y) + t, round(x) + r, round(y) + b)


def panel_backdrop(img, mode):
    """The translucent dark panel the results sit on, fading out to the right."""
    sw = W // 8
    small = Image.new("L", (sw, 1))
    px = small.load()
    for x in range(sw):
        t = clamp01((x * 8 / W - 0.12) / 0.52)
        v = 0.84 * (1 - t * t * (3 - 2 * t))
        px[x, 0] = int(255 * v)
    mask = small.resize((W, H), Image.BICUBIC)
    img.paste(Image.new("RGB", (W, H), (8, 11, 18)), (0, 0), mask)
    # A cooler band behind the header rows.
    band = band_alpha(250, 300, 500, 70)
    band = ImageChops.multiply(band, mask)
    img.paste(Image.new("RGB", (W, H), (30, 44, 60)), (0, 0), band)
    # A soft darker block behind the results, so they read on bright scenes.
    block = Image.new("L", (W, H))
    right = 930 if mode != "solo" else 835
    ImageDraw.Draw(block).rounded_rectangle((56, 276, right, 492), radius=10, fill=96)
    img.paste(Image.new("RGB", (W, H), (6, 9, 15)), (0, 0), block.filter(ImageFilter.GaussianBlur(10)))
    # A light footer strip, so the small dark name and build number read.
    foot = Image.new("L", (W, H))
    fd = ImageDraw.Draw(foot)
    fd.rounded_rectangle((700, 1051, 1180, 1075), radius=4, fill=210)
    foot = foot.filter(ImageFilter.GaussianBlur(1))
    fade = Image.new("L", (W // 10, 1))
    fp = fade.load()
    for x in range(W // 10):
        fp[x, 0] = int(255 * clamp01((1 - abs(x * 10 - 940) / 240) * 1.8) ** 0.7)
    foot = ImageChops.multiply(foot, fade.resize((W, H), Image.BICUBIC))
    img.paste(Image.new("RGB", (W, H), (172, 174, 178)), (0, 0), foot)


def coin(layer, cx, cy, r):
    """The reward coin: a gold disc with a raised rim and a diamond mark."""
    s = 4
    big = Image.new("RGBA", (int(r * 2 * s + 8), int(r * 2 * s + 8)), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    c = big.width / 2
    R = r * s
    for k in range(int(R), 0, -1):  # radial shading, lit from the upper left
        t = k / R
        d.ellipse((c - k - R * 0.06 * (1 - t), c - k - R * 0.08 * (1 - t),
                   c + k - R * 0.06 * (1 - t), c + k - R * 0.08 * (1 - t)),
                  fill=mix((255, 236, 140), (196, 128, 20), t ** 1.6) + (255,))
    d.ellipse((c - R, c - R, c + R, c + R), outline=(150, 90, 10, 255), width=int(s * 1.6))
    ri = R * 0.72
    d.ellipse((c - ri, c - ri, c + ri, c + ri), outline=(176, 110, 16, 255), width=int(s * 1.2))
    q = R * 0.36
    d.polygon([(c, c - q), (c + q * 0.72, c), (c, c + q), (c - q * 0.72, c)], fill=(172, 104, 14, 255))
    d.polygon([(c, c - q * 0.6), (c + q * 0.4, c), (c, c)], fill=(255, 232, 150, 255))
    small = big.resize((big.width // s, big.height // s), Image.LANCZOS)
    layer.alpha_composite(small, (int(cx - small.width / 2), int(cy - small.height / 2)))


def teammate_hud(img, rng, count):
    """Top left: the team's names (drawn by the program) over their health bars.
    The layout puts these rows inside the big name's rectangle (row 1), so the
    boxes are a mid tone that both the dark green names and the white big name
    read against. Returns the layer of the bars and accents."""
    rows = [8, 9, 15, 16][:count]
    accents = [(255, 198, 38), (84, 170, 255), (120, 220, 120), (255, 130, 80)]
    healths = [1.0, rng.uniform(0.55, 0.9), 1.0, rng.uniform(0.25, 0.5)]
    box = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    bd = ImageDraw.Draw(box)
    for row in rows:
        l, t, r, b = LAYOUT[row]
        bd.rounded_rectangle((16, t - 6, 166, b + 13), radius=3, fill=(146, 184, 164, 236))
    img.paste(box.convert("RGB"), (0, 0), box)
    decor = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    dd = ImageDraw.Draw(decor)
    for i, row in enumerate(rows):
        l, t, r, b = LAYOUT[row]
        dd.rectangle((16, t - 6, 19, b + 12), fill=accents[i] + (255,))
        by = b + 3  # the bar just below the name
        dd.rectangle((26, by, 158, by + 5), fill=(52, 74, 64, 255))
        fill_to = 26 + int(132 * healths[i])
        colour = (248, 252, 248) if healths[i] > 0.4 else (236, 92, 70)
        dd.rectangle((26, by, fill_to, by + 5), fill=colour + (255,))
    return decor


def draw_panel(img, rng, mode, info):
    solo = mode == "solo"
    kill = LAYOUT[2] if solo else LAYOUT[10]
    reward = LAYOUT[3] if solo else LAYOUT[11]
    figures = [LAYOUT[r] for r in ((4, 5, 6) if solo else (12, 13, 14))]
    panel_backdrop(img, mode)
    ink = Ink()
    decor = None
    if not solo:
        decor = teammate_hud(img, rng, 2 if mode == "duo" else 4)

    # The winner line just below the big name (the name itself is the program's).
    line_top = 147 if mode != "squad" else 163
    winner = "荣耀登顶 · 你就是最后的幸存者" if solo else "荣耀登顶 · 全队坚持到了最后"
    box = ink.text(winner, noto(34), YELLOW, x=88, top=line_top)
    ink.d.rectangle((88, box[3] + 12, 88 + 46, box[3] + 15), fill=YELLOW + (255,))
    ink.d.rectangle((88 + 52, box[3] + 13, 88 + 380, box[3] + 14), fill=YELLOW + (110,))

    # Header row: rank, kills, reward. The figures' baseline sits near y 344.
    baseline = 345
    rank = ink.text("#1", noto(60), YELLOW, x=86, bottom=baseline + 1)
    ink.text("/" + info["field"], noto(30, False), (150, 160, 168), x=rank[2] + 8, bottom=baseline)
    sep_x = kill[0] - 86
    ink.d.rectangle((sep_x, 304, sep_x + 1, 344), fill=(255, 255, 255, 60))
    ink.text("杀", noto(52), (255, 255, 255), right=kill[0] - 9, bottom=baseline + 2)
    players = ink.text("玩家", noto(26, False), (150, 160, 168), x=kill[2] + 9, bottom=baseline)
    coin_r = 17
    coin_cx = reward[0] - 6 - coin_r
    coin(ink.layer, coin_cx, 331, coin_r)
    ink.text("奖励", noto(28), (226, 230, 232), right=coin_cx - coin_r - 12, bottom=baseline)
    assert players[2] < coin_cx - coin_r - 12 - 60

    # Score breakdown: labels left, figures right-aligned by the program.
    label_x = coin_cx - coin_r - 12 - 56  # aligned with the start of 奖励
    labels = ["排名得分" if solo else "队伍排名得分", "击杀得分", "生命值"]
    right = figures[0][2]
    ink.d.rectangle((label_x, 385, right, 385), fill=(255, 255, 255, 70))
    for (l, t, r, b), label in zip(figures, labels):
        ink.text(label, noto(18, False), (173, 184, 188), x=label_x, centre_y=t + 16)
        ink.d.rectangle((label_x, b + 1, right, b + 1), fill=(255, 255, 255, 34))
    ink.d.rectangle((label_x, 473, right, 473), fill=(255, 255, 255, 70))

    # Match summary on the left, below the header.
    stats = info["stats"]
    sx = 88
    for i, (name, value) in enumerate(stats):
        x = sx + i * 150
        ink.text(value, noto(28), (232, 236, 238), x=x, top=396)
        ink.text(name, noto(17, False), (140, 150, 158), x=x, top=438)

    # Top right: the match; bottom right: the buttons; bottom: the build.
    ink.text(info["header"], noto(22, False), (210, 214, 218), right=1880, top=34)
    ink.d.rectangle((1880 - 2, 70, 1880, 92), fill=YELLOW + (255,))
    ink.text(info["map"], noto(18, False), (170, 176, 182), right=1870, centre_y=81)
    for bx, text, primary in ((1496, "继续观战", False), (1696, "返回大厅", True)):
        if primary:
            ink.d.rounded_rectangle((bx, 984, bx + 184, 1034), radius=4, fill=YELLOW + (255,))
            ink.text(text, noto(24), (26, 22, 14), x=bx + 92 - 48, centre_y=1009)
        else:
            ink.d.rounded_rectangle((bx, 984, bx + 184, 1034), radius=4, fill=(10, 12, 18, 150),
                                    outline=(220, 224, 228, 200), width=2)
            ink.text(text, noto(24, False), (230, 232, 236), x=bx + 92 - 48, centre_y=1009)
    ink.text(BUILD, noto(11, False), (73, 74, 76), x=LAYOUT[7][2] + 5, bottom=1069)
    if decor:
        check_clear(decor, [r for r in ROWS[mode] if r != 1], "teammate bars")
    return ink, decor


THEMES = {
    145: ("solo", scene_dusk_ridges, 1451, {
        "field": "98", "header": "经典模式 · 单人", "map": "落日峡谷",
        "stats": [("生存时间", "24:37"), ("造成伤害", "1,126"), ("最远击杀", "212米")]}),
    146: ("duo", scene_desert, 1461, {
        "field": "49", "header": "经典模式 · 双人", "map": "赤沙荒原",
        "stats": [("生存时间", "27:05"), ("全队伤害", "1,874"), ("救援队友", "2")]}),
    147: ("duo", scene_night_forest, 1471, {
        "field": "50", "header": "经典模式 · 双人", "map": "雾松林地",
        "stats": [("生存时间", "25:48"), ("全队伤害", "1,532"), ("救援队友", "1")]}),
    144: ("squad", scene_misty_town, 1441, {
        "field": "25", "header": "经典模式 · 四人小队", "map": "晨雾港镇",
        "stats": [("生存时间", "29:12"), ("全队伤害", "3,208"), ("救援队友", "4")]}),
    148: ("squad", scene_aurora_peaks, 1481, {
        "field": "24", "header": "经典模式 · 四人小队", "map": "极光雪岭",
        "stats": [("生存时间", "26:30"), ("全队伤害", "2,967"), ("救援队友", "3")]}),
}


def check_clear(layer, rows, what):
    """Fails when any pixel of the layer lies inside a rectangle the program
    draws into."""
    alpha = layer.getchannel("A")
    bad = [row for row in rows if alpha.crop(LAYOUT[row]).getbbox()]
    if bad:
        sys.exit("%s inside rows %s" % (what, bad))


def make_template(tid):
    mode, scene, seed, info = THEMES[tid]
    rng = random.Random(seed)
    img = scene(rng)
    img = vignette(img, 120)
    ink, decor = draw_panel(img, rng, mode, info)
    check_clear(ink.layer, ROWS[mode], "template %d: labels" % tid)
    img = img.convert("RGBA")
    if decor:
        img.alpha_composite(decor)
    img.alpha_composite(ink.layer)
    img = grain(img.convert("RGB"), random.Random(seed + 7), 5)
    return img, mode


# ---------------------------------------------------------------- debug preview

def font_metrics(path):
    data = open(path, "rb").read()
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, off, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = off
    os2, head = tables[b"OS/2"], tables[b"head"]
    avg = struct.unpack(">h", data[os2 + 2:os2 + 4])[0]
    win_asc, win_desc = struct.unpack(">HH", data[os2 + 74:os2 + 78])
    upem = struct.unpack(">H", data[head + 18:head + 20])[0]
    return upem, avg, win_asc, win_desc


def preview_text(img, row, fonts_dir):
    """Approximates the program's text drawing: cell height = winAscent +
    winDescent, text from the rectangle's top, average width scaled, clipped."""
    face, height, width, colour, fmt, text = PREVIEW[row]
    path = os.path.join(fonts_dir, "Ruda-Bold.ttf" if face == "ruda" else "Overpass-ExtraBold.ttf")
    upem, avg, asc, desc = font_metrics(path)
    scale = height / (asc + desc)
    font = ImageFont.truetype(path, max(1, round(upem * scale)))
    if any(ord(c) > 0x2E80 for c in text):
        font = noto(round(height * 0.8))
    l, t, r, b = LAYOUT[row]
    tw = int(font.getlength(text)) + 4
    tmp = Image.new("RGBA", (tw, height + 4), (0, 0, 0, 0))
    ImageDraw.Draw(tmp).text((0, round(asc * scale)), text, font=font, fill=colour + (255,), anchor="ls")
    if width:
        tmp = tmp.resize((max(1, round(tw * width / (avg * scale))), tmp.height), Image.LANCZOS)
    tw = tmp.width - 4 if width == 0 else tmp.width
    x = l if fmt == 0 else (l + r - tw) // 2 if fmt == 1 else r - tw
    clipped = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    clipped.alpha_composite(tmp, (max(0, x), t)) if x >= 0 else None
    box = Image.new("L", (W, H))
    ImageDraw.Draw(box).rectangle((l, t, r - 1, b - 1), fill=255)
    clipped.putalpha(ImageChops.multiply(clipped.getchannel("A"), box))
    img.alpha_composite(clipped)


def debug_image(img, mode, fonts_dir):
    out = img.convert("RGBA")
    if fonts_dir:
        for row in ROWS[mode]:
            preview_text(out, row, fonts_dir)
    d = ImageDraw.Draw(out)
    for row in ROWS[mode]:
        l, t, r, b = LAYOUT[row]
        d.rectangle((l, t, r - 1, b - 1), outline=(255, 0, 80, 255))
    return out.convert("RGB")


def card_coded_jpeg(img, restart_mcus):
    """The picture as the program's card encoder codes it, with restart
    markers. Pillow encodes; jpegtran adds the markers without touching a
    coefficient (no -optimize, so the standard Huffman tables stay)."""
    coded = io.BytesIO()
    img.save(coded, "JPEG", quality=100, subsampling=0, progressive=False, optimize=False)
    return subprocess.run([JPEGTRAN, "-copy", "none", "-restart", "%dB" % restart_mcus],
                          input=coded.getvalue(), stdout=subprocess.PIPE, check=True).stdout


def check_layout_matches_program():
    """The rectangles above copy the program's layout table; refuse to draw
    when the two have drifted apart."""
    path = os.path.join(REPO, "app", "card_layout.cpp")
    if not os.path.exists(path):
        return
    found = {int(m[0]): tuple(int(v) for v in m[1:]) for m in re.findall(
        r"\{(\d+), CardText::\w+, \{(-?\d+), (-?\d+), (-?\d+), (-?\d+)\}", open(path).read())}
    if found and found != LAYOUT:
        sys.exit("LAYOUT differs from card/card_layout.cpp: rows %s" %
                 sorted(r for r in set(found) | set(LAYOUT) if found.get(r) != LAYOUT.get(r)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(REPO, "resources", "templates"))
    ap.add_argument("--debug-rects", action="store_true",
                    help="write PNG previews with the program's rectangles instead of the JPEGs")
    ap.add_argument("--fonts", default=os.path.join(REPO, "resources", "fonts"),
                    help="folder with the card faces, for the preview's sample texts")
    ap.add_argument("--restart-mcus", type=int, default=RESTART_MCUS,
                    help="MCUs between restart markers (for measuring other cuts)")
    ap.add_argument("ids", nargs="*", type=int, default=sorted(THEMES))
    args = ap.parse_args()
    check_layout_matches_program()
    os.makedirs(args.out, exist_ok=True)
    fonts = args.fonts if os.path.exists(os.path.join(args.fonts, "Ruda-Bold.ttf")) else None
    for tid in args.ids:
        img, mode = make_template(tid)
        if args.debug_rects:
            path = os.path.join(args.out, "template_%d_debug.png" % tid)
            debug_image(img, mode, fonts).save(path)
        else:
            path = os.path.join(args.out, "template_%d.jpg" % tid)
            with open(path, "wb") as f:
                f.write(card_coded_jpeg(img, args.restart_mcus))
        print(path)


if __name__ == "__main__":
    main()
