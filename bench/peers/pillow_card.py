#!/usr/bin/python3
"""The squad card drawn with Pillow, as one whole process for bench/peers/run.

Usage: pillow_card.py TEMPLATE OUTPUT ROWS_JSON
ROWS_JSON is a list of [font file, pixel size, x, y, "#rrggbb", text]; y is
the top of the text (its ascender line).
"""
import json
import sys

from PIL import Image, ImageDraw, ImageFont


def main():
    template, output, rows_file = sys.argv[1:4]
    with open(rows_file, encoding="utf-8") as f:
        rows = json.load(f)
    with Image.open(template) as source:
        card = source.convert("RGB")
    draw = ImageDraw.Draw(card)
    faces = {}
    for face, size, x, y, colour, text in rows:
        font = faces.get((face, size))
        if font is None:
            font = faces[(face, size)] = ImageFont.truetype(face, size)
        draw.text((x, y), text, font=font, fill=colour, anchor="la")
    card.save(output, "JPEG", quality=100, subsampling="4:2:0")


if __name__ == "__main__":
    main()
