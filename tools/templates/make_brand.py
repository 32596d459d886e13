#!/usr/bin/python3
"""Draws the product banner and the application icon, and writes the About
string, in the byte forms the executable carries (docs/assets.md):

    resources/banner_131.dib            538x120, 32 bpp, BITMAPINFOHEADER + rows
    resources/icon_128.ico              16, 24, 32, 48, 64 (BMP) and 256 (PNG)
    resources/strings/string_101.utf16le

    /usr/bin/python3 tools/templates/make_brand.py [--preview DIR]

--preview also writes PNG copies of the banner and icon sizes for viewing.
Needs Debian's python3-pil and fonts-noto-cjk.
"""
import argparse
import io
import math
import os
import struct

from PIL import Image, ImageDraw, ImageFilter, ImageFont

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
NOTO_DIR = "/usr/share/fonts/opentype/noto"
NOTO_SC = 2  # Simplified Chinese face in the Noto Sans CJK collections
ICON_SIZES = (16, 24, 32, 48, 64, 256)
ABOUT_MENU_TEXT = "关于 Marrowby(&A)..."
GOLD = (255, 198, 38)


def noto(size, bold=True):
    name = "NotoSansCJK-Bold.ttc" if bold else "NotoSansCJK-Regular.ttc"
    return ImageFont.truetype(os.path.join(NOTO_DIR, name), size, index=NOTO_SC)


def mix(c1, c2, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def emblem(size, plate=True):
    """A gold crosshair ring around a rising chevron, on a dark rounded plate.
    Drawn 8x larger and scaled down so small sizes stay smooth."""
    s = size * 8
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    if plate:
        for y in range(s):  # plate gradient, top lighter
            c = mix((34, 58, 78), (10, 16, 28), y / s)
            d.line([(0, y), (s, y)], fill=c + (255,))
        mask = Image.new("L", (s, s))
        ImageDraw.Draw(mask).rounded_rectangle((0, 0, s - 1, s - 1), radius=s * 0.2, fill=255)
        img.putalpha(mask)
    c = s / 2
    # Small sizes get fatter strokes and no fine ticks.
    small = size <= 24
    ring_r = s * (0.34 if plate else 0.42)
    ring_w = s * (0.085 if small else 0.06)
    d.ellipse((c - ring_r, c - ring_r, c + ring_r, c + ring_r), outline=GOLD + (255,), width=int(ring_w))
    if not small:
        tick = s * 0.1
        for ang in range(4):
            a = ang * math.pi / 2
            x0, y0 = c + math.cos(a) * (ring_r - tick * 0.4), c + math.sin(a) * (ring_r - tick * 0.4)
            x1, y1 = c + math.cos(a) * (ring_r + tick), c + math.sin(a) * (ring_r + tick)
            d.line([(x0, y0), (x1, y1)], fill=GOLD + (255,), width=int(ring_w * 0.9))
    # A chevron pointing up: first place.
    w = s * (0.2 if small else 0.17)
    th = s * (0.1 if small else 0.075)
    top = c - w * 0.55
    d.polygon([(c - w, top + w), (c, top), (c + w, top + w), (c + w, top + w + th),
               (c, top + th), (c - w, top + w + th)], fill=(250, 250, 246, 255))
    if not small:
        top2 = top + th * 1.9
        d.polygon([(c - w * 0.7, top2 + w * 0.7), (c, top2), (c + w * 0.7, top2 + w * 0.7),
                   (c + w * 0.7, top2 + w * 0.7 + th * 0.8), (c, top2 + th * 0.8),
                   (c - w * 0.7, top2 + w * 0.7 + th * 0.8)], fill=GOLD + (255,))
    return img.resize((size, size), Image.LANCZOS)


def banner():
    w, h = 538, 120
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for x in range(w):  # deep blue to teal, left to right
        d.line([(x, 0), (x, h)], fill=mix((12, 18, 34), (18, 64, 78), (x / w) ** 1.3))
    # Diagonal light stripes on the right, faint.
    stripes = Image.new("L", (w, h))
    sd = ImageDraw.Draw(stripes)
    for k in range(6):
        x0 = 330 + k * 34
        sd.polygon([(x0, h), (x0 + 14, h), (x0 + 14 + 70, 0), (x0 + 70, 0)], fill=18 + k * 4)
    img.paste(Image.new("RGB", (w, h), (120, 220, 230)), (0, 0), stripes)
    glow = Image.new("L", (w, h))
    ImageDraw.Draw(glow).ellipse((-40, -30, 150, 150), fill=90)
    img.paste(Image.new("RGB", (w, h), (60, 110, 140)), (0, 0), glow.filter(ImageFilter.GaussianBlur(30)))
    img = img.convert("RGBA")
    img.alpha_composite(emblem(88), (16, 16))
    d = ImageDraw.Draw(img)
    d.text((122, 10), "Tavirosa", font=noto(44), fill=(250, 250, 246, 255))
    d.rectangle((124, 70, 160, 72), fill=GOLD + (255,))
    d.text((168, 60), "一键生成你的高光时刻", font=noto(20), fill=GOLD + (255,))
    d.text((124, 90), "吃鸡图生成器 · 名字、击杀、排名一步到位", font=noto(14, False), fill=(176, 196, 206, 255))
    d.rectangle((0, h - 3, w, h), fill=GOLD + (255,))
    return img.convert("RGB")


def dib32(img):
    """BITMAPINFOHEADER and bottom-up B,G,R,A rows: what an RT_BITMAP holds."""
    w, h = img.size
    rgba = img.convert("RGBA")
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, w * h * 4, 2835, 2835, 0, 0)
    rows = []
    for y in range(h - 1, -1, -1):
        r, g, b, a = rgba.crop((0, y, w, y + 1)).split()
        rows.append(Image.merge("RGBA", (b, g, r, a)).tobytes())
    return header + b"".join(rows)


def ico(images):
    """An .ico file: 32-bit BMP entries (XOR pixels plus the AND mask) below
    256 px, a PNG entry at 256 px, as desktop icons are usually stored."""
    entries, blobs = [], []
    for img in images:
        w, h = img.size
        if w >= 256:
            buf = io.BytesIO()
            img.save(buf, "PNG")
            blob = buf.getvalue()
        else:
            blob = dib32(img)
            # The DIB header of an icon counts the XOR and AND bitmaps together.
            blob = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0) + blob[40:]
            stride = ((w + 31) // 32) * 4
            alpha = img.getchannel("A")
            mask = bytearray()
            for y in range(h - 1, -1, -1):
                row = bytearray(stride)
                for x in range(w):
                    if alpha.getpixel((x, y)) == 0:
                        row[x // 8] |= 0x80 >> (x % 8)
                mask += row
            blob += bytes(mask)
        entries.append((w, h, blob))
        blobs.append(blob)
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for w, h, blob in entries:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(REPO, "resources"))
    ap.add_argument("--preview", help="also write PNG copies here")
    args = ap.parse_args()
    os.makedirs(os.path.join(args.out, "strings"), exist_ok=True)
    b = banner()
    icons = [emblem(n) for n in ICON_SIZES]
    files = {
        "banner_131.dib": dib32(b),
        "icon_128.ico": ico(icons),
        os.path.join("strings", "string_101.utf16le"): ABOUT_MENU_TEXT.encode("utf-16-le"),
    }
    for name, data in files.items():
        path = os.path.join(args.out, name)
        with open(path, "wb") as f:
            f.write(data)
        print(path)
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        b.save(os.path.join(args.preview, "banner_131.png"))
        sheet = Image.new("RGBA", (sum(ICON_SIZES) + 10 * len(ICON_SIZES), 256), (128, 128, 128, 255))
        x = 0
        for n, img in zip(ICON_SIZES, icons):
            sheet.alpha_composite(img, (x, 0))
            x += n + 10
        sheet.save(os.path.join(args.preview, "icons.png"))


if __name__ == "__main__":
    main()
