// DrawTextW on the card's faces. The peer is FreeType alone rendering the
// same characters at the same size (load, render, no blending, no cache):
// the floor a text path without caching would start from.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/text.h"

namespace {

using namespace marrowby::platform;

// Reads the whole file into memory; a font that cannot be opened yields an empty vector.
std::vector<std::uint8_t> ReadFont(const char* name) {
  std::ifstream in(std::string(MARROWBY_SOURCE_DIR "/resources/fonts/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes are read once, on the first call, and kept for the process, because FreeType reads a
// memory face from its buffer for as long as the face lives.
const std::vector<std::uint8_t>& Ruda() {
  static const auto bytes = ReadFont("Ruda-Bold.ttf");
  return bytes;
}
const std::vector<std::uint8_t>& Overpass() {
  static const auto bytes = ReadFont("Overpass-ExtraBold.ttf");
  return bytes;
}

// Adds both faces to the process's fonts for as long as the object lives and removes them again in
// the destructor, so the faces named below can be found only within its scope.
struct Registration {
  Registration() {
    ruda = AddFontMemResourceEx(Ruda().data(), DWORD(Ruda().size()), nullptr, nullptr);
    overpass = AddFontMemResourceEx(Overpass().data(), DWORD(Overpass().size()), nullptr, nullptr);
  }
  ~Registration() {
    RemoveFontMemResourceEx(ruda);
    RemoveFontMemResourceEx(overpass);
  }
  HANDLE ruda;
  HANDLE overpass;
};

// Weight, charset and family are fixed, so only face, height and width vary between the rows; a
// width of 0 lets the mapper take the width from the height.
HFONT MakeFont(const char16_t* face, int height, int width) {
  return CreateFontW(height, width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS,
                     face);
}

// A memory DC drawing into a bitmap of the given size, with a transparent background so that text
// paints only its glyphs, in white.
struct Canvas {
  Canvas(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    SelectObject(dc, bitmap);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0xFFFFFF);
  }
  ~Canvas() {
    // The DC goes first so that the bitmap is no longer selected into anything when it is deleted.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
};

constexpr char16_t kLine[] = u"PlayerOne7";  // ten characters, a typical name

void BM_DrawTextLine(benchmark::State& state) {
  Registration fonts;
  Canvas canvas(1920, 1080);
  const HFONT font = MakeFont(u"Ruda", int(state.range(0)), 0);
  const HGDIOBJ previous = SelectObject(canvas.dc, font);
  // The rectangle is as tall as the font's cell: at 80 it runs from 60 to 140.
  RECT rect{86, 60, 615, 60 + int(state.range(0))};
  DrawTextW(canvas.dc, kLine, -1, &rect, 0);  // the first call realises and caches
  for (auto _ : state) {
    // A copy for each call, so every iteration starts from the same rectangle.
    RECT r = rect;
    benchmark::DoNotOptimize(DrawTextW(canvas.dc, kLine, -1, &r, 0));
  }
  // The previous font is selected back before this one is deleted, since a font selected into a DC
  // must not be deleted.
  SelectObject(canvas.dc, previous);
  DeleteObject(font);
}
// 80 and 15 are the cell heights of the squad card's big and small rows.
BENCHMARK(BM_DrawTextLine)->Arg(80)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeAlonePeer(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  FT_New_Memory_Face(library, Ruda().data(), FT_Long(Ruda().size()), 0, &face);
  // The cell height is scaled by three quarters in integer arithmetic: 80 gives 60 pixels and 15
  // gives 11.
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(state.range(0)) * 3 / 4);  // about the same ppem
  for (auto _ : state) {
    // Each character is loaded and rendered again on every iteration, since nothing is cached
    // between them.
    for (const char16_t* c = kLine; *c; ++c) {
      FT_Load_Char(face, *c, FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeAlonePeer)->Arg(80)->Arg(15)->Unit(benchmark::kMicrosecond);

// The squad card's eleven rows as the card draws them: a new font per row,
// colour set, drawn, font deleted. Registration once (the cards in a run).
struct Row {
  const char16_t* text;
  RECT rect;
  const char16_t* face;
  int height;
  int width;
  // Only the low 24 bits are used, so 0xFFFFFFFF draws white.
  COLORREF color;
  // Passed straight to DrawTextW: 0, 1 and 2 are DT_LEFT, DT_CENTER and DT_RIGHT.
  UINT format;
};
constexpr Row kSquad[] = {
    {u"PlayerOne7", {86, 60, 615, 133}, u"Ruda", 80, 0, 0xFFFFFFFF, 0},
    {u"PlayerOne7", {832, 1057, 941, 1069}, u"Ruda", 15, 0, 0x004C4A49, 2},
    {u"PlayerOne7", {26, 23, 155, 35}, u"Ruda", 15, 0, 0x002B380C, 0},
    {u"张伟", {26, 60, 155, 72}, u"Ruda", 15, 0, 0x002B380C, 0},
    {u"12", {460, 300, 505, 346}, u"Overpass ExtraBold", 58, 22, 0xFFFFFFFF, 1},
    {u"3120", {770, 300, 890, 348}, u"Overpass ExtraBold", 58, 26, 0xFFFFFFFF, 0},
    {u"283", {814, 390, 853, 415}, u"Overpass ExtraBold", 30, 9, 0x00BCB8AD, 2},
    {u"540", {814, 417, 853, 442}, u"Overpass ExtraBold", 30, 9, 0x00BCB8AD, 2},
    {u"97", {814, 445, 853, 470}, u"Overpass ExtraBold", 30, 9, 0x00BCB8AD, 2},
    {u"Gamma_Ray", {26, 97, 155, 109}, u"Ruda", 15, 0, 0x002B380C, 0},
    {u"delta", {26, 134, 155, 146}, u"Ruda", 15, 0, 0x002B380C, 0},
};

// The font is created, selected, restored and deleted inside each row, so its creation is part of
// every row's cost.
void DrawSquad(const Canvas& canvas) {
  for (const Row& row : kSquad) {
    SetTextColor(canvas.dc, row.color & 0xFFFFFF);
    const HFONT font = MakeFont(row.face, row.height, row.width);
    const HGDIOBJ previous = SelectObject(canvas.dc, font);
    RECT r = row.rect;
    DrawTextW(canvas.dc, row.text, -1, &r, row.format);
    SelectObject(canvas.dc, previous);
    DeleteObject(font);
  }
}

void BM_SquadRows(benchmark::State& state) {
  Registration fonts;
  Canvas canvas(1920, 1080);
  // This first pass realises every face and size, so the timed loop measures drawing that has
  // already been cached.
  DrawSquad(canvas);
  for (auto _ : state) DrawSquad(canvas);
}
BENCHMARK(BM_SquadRows)->Unit(benchmark::kMicrosecond);

// A whole press: the fonts registered again, as the card does every time.
void BM_SquadRowsWithRegistration(benchmark::State& state) {
  // The canvas is made once, outside the loop; each iteration pays for registering the fonts,
  // drawing the rows and, when `fonts` leaves scope, removing the fonts again.
  Canvas canvas(1920, 1080);
  for (auto _ : state) {
    Registration fonts;
    DrawSquad(canvas);
  }
}
BENCHMARK(BM_SquadRowsWithRegistration)->Unit(benchmark::kMicrosecond);

}  // namespace
