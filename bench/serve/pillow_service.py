#!/usr/bin/python3
"""The peer of marrowby-serve for bench/serve/run: the squad card drawn with
Pillow (as bench/peers/pillow_card.py draws it) behind Python's
ThreadingHTTPServer, one process per core sharing the port (SO_REUSEPORT),
each template decoded once per process.

  pillow_service.py PORT PROCESSES

GET /card/squad/NAME1/NAME2/NAME3/NAME4/KILLS.jpg?time=T answers the card for
that second: the same figures and template choice as marrowby-card (the
classic rand() sequence seeded with the second), JPEG at quality 100.
"""
import io
import os
import socket
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPLATES = {i: os.path.join(ROOT, f"resources/templates/template_{i}.jpg") for i in (144, 148)}
RUDA = os.path.join(ROOT, "resources/fonts/Ruda-Bold.ttf")
OVERPASS = os.path.join(ROOT, "resources/fonts/Overpass-ExtraBold.ttf")

# The squad rows (card/card_layout.cpp): text key, rectangle, face, GDI cell
# height, colour, alignment.
ROWS = [
    ("name1", (86, 60, 615, 133), RUDA, 80, "#ffffff", "left"),
    ("name1", (832, 1057, 941, 1069), RUDA, 15, "#494a4c", "right"),
    ("name1", (26, 23, 155, 35), RUDA, 15, "#0c382b", "left"),
    ("name2", (26, 60, 155, 72), RUDA, 15, "#0c382b", "left"),
    ("kills", (460, 300, 505, 346), OVERPASS, 58, "#ffffff", "centre"),
    ("reward", (770, 300, 878, 348), OVERPASS, 58, "#ffffff", "left"),
    ("rank", (814, 390, 853, 415), OVERPASS, 30, "#adb8bc", "right"),
    ("killscore", (814, 417, 853, 442), OVERPASS, 30, "#adb8bc", "right"),
    ("health", (814, 445, 853, 470), OVERPASS, 30, "#adb8bc", "right"),
    ("name3", (26, 97, 155, 109), RUDA, 15, "#0c382b", "left"),
    ("name4", (26, 134, 155, 146), RUDA, 15, "#0c382b", "left"),
]


def plan(seconds):
    state = seconds & 0xFFFFFFFF

    def draw():
        nonlocal state
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        return (state >> 16) & 0x7FFF

    kill = draw() % 61 + 20
    rank = draw() % 101 + 100
    health = draw() % 41 + 80
    template = 148 if draw() % 2 else 144
    return template, {"killscore": str(kill), "rank": str(rank), "health": str(health),
                      "reward": str(kill + rank + health)}


FACES = {}


def face(path, height):
    # A GDI cell height covers ascent and descent; Pillow's size is the em.
    key = (path, height)
    if key not in FACES:
        ascent, descent = ImageFont.truetype(path, 1000).getmetrics()
        FACES[key] = ImageFont.truetype(path, max(1, round(height * 1000 / (ascent + descent))))
    return FACES[key]


DECODED = {}


def card(names, kills, seconds):
    template, figures = plan(seconds)
    if template not in DECODED:
        with Image.open(TEMPLATES[template]) as source:
            DECODED[template] = source.convert("RGB")
    picture = DECODED[template].copy()
    draw = ImageDraw.Draw(picture)
    texts = {"name1": names[0], "name2": names[1], "name3": names[2], "name4": names[3],
             "kills": kills, **figures}
    for key, (left, top, right, _), path, height, colour, align in ROWS:
        font = face(path, height)
        text = texts[key]
        width = font.getlength(text)
        x = left if align == "left" else right - width if align == "right" else (left + right - width) / 2
        draw.text((round(x), top), text, font=font, fill=colour, anchor="la")
    out = io.BytesIO()
    picture.save(out, "JPEG", quality=100, subsampling="4:2:0")
    return out.getvalue()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = [urllib.parse.unquote(p) for p in url.path.split("/")]
        query = urllib.parse.parse_qs(url.query)
        if len(parts) != 8 or parts[1] != "card" or parts[2] != "squad" or "time" not in query:
            self.send_error(404)
            return
        body = card(parts[3:7], parts[7].removesuffix(".jpg"), int(query["time"][0]))
        self.send_response(200)
        self.send_header("Content-Type", "image/jpeg")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 1024

    def handle_error(self, request, client_address):
        pass  # a client gone at the end of a run

    def server_bind(self):
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
        super().server_bind()


def main():
    port, processes = int(sys.argv[1]), int(sys.argv[2])
    for _ in range(processes - 1):
        if os.fork() == 0:
            break
    Server(("127.0.0.1", port), Handler).serve_forever()


if __name__ == "__main__":
    main()
