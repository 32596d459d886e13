// Hostile pictures: small files that ask the decoders for far more than they
// hold, and the costliest genuine ones the decoders accept. The rule they are
// held to: any input under 64 KiB is decoded or refused within 1 s and 128 MiB
// of peak memory (release, this machine). Each file is made here; the report
// gives its size, whether it was accepted (and the decoder's reason when not),
// the time per decode and the peak resident memory of a process that decodes
// it once.
//
//   cmake --preset bench && cmake --build --preset bench --target hostile_bench
//   build/bench/bench/hostile_bench

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/jpeg_codec.h"
#include "imaging/png_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutBigEndian16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutBigEndian32(Bytes& out, std::uint32_t value) {
  PutBigEndian16(out, value >> 16);
  PutBigEndian16(out, value & 0xFFFF);
}

// ---- PNG ----

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A chunk with a correct CRC; `declaredLength` may claim more than the body holds.
void PutChunk(Bytes& out, const char* type, const Bytes& body,
              std::uint32_t declaredLength) {
  PutBigEndian32(out, declaredLength);
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start,
                                                       static_cast<uInt>(out.size() - start))));
}

void PutChunk(Bytes& out, const char* type, const Bytes& body) {
  PutChunk(out, type, body, static_cast<std::uint32_t>(body.size()));
}

Bytes RgbaHeader(std::uint32_t width, std::uint32_t height) {
  Bytes header;
  PutBigEndian32(header, width);
  PutBigEndian32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
  return header;
}

Bytes Deflate(const Bytes& raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) {
    std::abort();
  }
  out.resize(size);
  return out;
}

Bytes Png(std::uint32_t width, std::uint32_t height, const Bytes& idat) {
  Bytes out = kPngSignature;
  PutChunk(out, "IHDR", RgbaHeader(width, height));
  PutChunk(out, "IDAT", idat);
  PutChunk(out, "IEND", {});
  return out;
}

// A text-like chunk claiming 1 GiB in a file of a few dozen bytes.
Bytes PngChunkBomb(const char* type) {
  Bytes out = kPngSignature;
  PutChunk(out, "IHDR", RgbaHeader(1, 1));
  PutChunk(out, type, {'k', 'e', 'y', 0, 'v'}, 0x3FFFFFF0);
  return out;
}

// Rows of one pixel each, stored uncompressed, with a bit flipped in the pixels;
// the Adler-32 that would catch it sits in an IDAT of its own after the rows.
Bytes PngBadAdler() {
  Bytes raw;
  for (int y = 0; y < 16; ++y) {
    raw.insert(raw.end(), {0, 10, 20, 30, 255});
  }
  Bytes zlib = Deflate(raw, 0);
  zlib[zlib.size() / 2] ^= 0x10;
  Bytes out = kPngSignature;
  PutChunk(out, "IHDR", RgbaHeader(1, 16));
  PutChunk(out, "IDAT", Bytes(zlib.begin(), zlib.end() - 4));
  PutChunk(out, "IDAT", Bytes(zlib.end() - 4, zlib.end()));
  PutChunk(out, "IEND", {});
  return out;
}

Bytes PngLoweredHeight() {
  const Bytes raw(16 * (1 + 16 * 4), 0);
  return Png(16, 8, Deflate(raw, 9));
}

// One pixel, then some 60 MB of zeros in the same zlib stream.
Bytes PngTrailingZlibBomb() {
  Bytes raw(60u << 20, 0);
  raw[1] = raw[2] = raw[3] = raw[4] = 0x80;
  return Png(1, 1, Deflate(raw, 9));
}

// A 16384 x 16384 header over as many zero rows as 64 KiB of deflate can hold.
Bytes PngHeaderBeyondData() {
  const std::size_t rowBytes = 1 + 16384 * 4;
  return Png(16384, 16384, Deflate(Bytes(rowBytes * 900, 0), 9));
}

// The largest plain picture such a file can hold: 4000 x 4000 transparent pixels.
Bytes PngLargestGenuine() {
  const std::size_t rowBytes = 1 + 4000 * 4;
  return Png(4000, 4000, Deflate(Bytes(rowBytes * 4000, 0), 9));
}

// ---- JPEG ----

// Grey streams written by hand: unit quantisation and Huffman tables of one
// one-bit code each, so a zero bit codes "DC unchanged" or "end of block".
constexpr std::uint8_t kBaseline = 0xC0;
constexpr std::uint8_t kProgressive = 0xC2;

void PutSegment(Bytes& out, std::uint8_t marker, const Bytes& body) {
  out.insert(out.end(), {0xFF, marker});
  PutBigEndian16(out, static_cast<std::uint32_t>(body.size() + 2));
  out.insert(out.end(), body.begin(), body.end());
}

Bytes JpegHeader(std::uint8_t frame, std::uint16_t width, std::uint16_t height) {
  Bytes out = {0xFF, 0xD8};
  Bytes quantisation(65, 1);
  quantisation[0] = 0;
  PutSegment(out, 0xDB, quantisation);
  Bytes size;
  PutBigEndian16(size, height);
  PutBigEndian16(size, width);
  Bytes sof = {8};
  sof.insert(sof.end(), size.begin(), size.end());
  sof.insert(sof.end(), {1, 1, 0x11, 0});
  PutSegment(out, frame, sof);
  for (const std::uint8_t tableClass : {0x00, 0x10}) {
    Bytes table = {tableClass, 1};
    table.resize(17, 0);
    table.push_back(0x00);  // the one symbol: DC difference 0, or end of block
    PutSegment(out, 0xC4, table);
  }
  return out;
}

void PutScanHeader(Bytes& out, std::uint8_t first, std::uint8_t last) {
  PutSegment(out, 0xDA, {1, 1, 0x00, first, last, 0});
}

void PutEnd(Bytes& out) { out.insert(out.end(), {0xFF, 0xD9}); }

std::size_t Blocks(std::uint16_t width, std::uint16_t height) {
  return std::size_t{(width + 7u) / 8} * ((height + 7u) / 8);
}

// A header and a scan holding `scanBytes` of data.
Bytes JpegShortScan(std::uint16_t width, std::uint16_t height, std::size_t scanBytes) {
  Bytes out = JpegHeader(kBaseline, width, height);
  PutScanHeader(out, 0, 63);
  out.insert(out.end(), scanBytes, 0);
  PutEnd(out);
  return out;
}

// A flat grey picture at 2 bits a block: the most any Huffman stream codes per byte.
Bytes JpegFlatBaseline(std::uint16_t width, std::uint16_t height) {
  return JpegShortScan(width, height, (Blocks(width, height) * 2 + 7) / 8);
}

// A progressive stream whose first (DC) scan is followed by `emptyScans` AC
// scans without data, each of which still passes over every block. With
// `flatPicture` the DC scan codes a flat picture and comments bring the stream
// up to 2 bits a block; without it the DC scan is empty too.
Bytes JpegProgressive(std::uint16_t width, std::uint16_t height, int emptyScans,
                      bool flatPicture) {
  Bytes out = JpegHeader(kProgressive, width, height);
  PutScanHeader(out, 0, 0);
  if (flatPicture) {
    const std::size_t blocks = Blocks(width, height);
    const std::size_t wanted = out.size() + blocks / 4;
    out.insert(out.end(), (blocks + 7) / 8, 0);
    const std::size_t scanHeaders = 10 * std::size_t(emptyScans);
    while (out.size() + 4 + scanHeaders < wanted) {
      const std::size_t room = wanted - out.size() - 4 - scanHeaders;
      PutSegment(out, 0xFE, Bytes(std::min<std::size_t>(room, 65533), ' '));
    }
  }
  for (int scan = 0; scan < emptyScans; ++scan) {
    PutScanHeader(out, 1, 63);
  }
  PutEnd(out);
  return out;
}

// Flat pictures written by the library itself: what encoders and optimisers
// make of a blank page or a black frame.
struct JpegWriting {
  int components = 3;  // 1 grey, 3 colour (4:2:0)
  bool arithmetic = false;
  bool progressive = false;  // the library's own progression
  std::vector<jpeg_scan_info> scans;  // a scan script of one's own
};

jpeg_scan_info Scan(std::initializer_list<int> components, int Ss, int Se, int Ah, int Al) {
  jpeg_scan_info scan{};
  for (const int component : components) {
    scan.component_index[scan.comps_in_scan++] = component;
  }
  scan.Ss = Ss;
  scan.Se = Se;
  scan.Ah = Ah;
  scan.Al = Al;
  return scan;
}

Bytes JpegFlat(int width, int height, const JpegWriting& writing) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* block = nullptr;
  unsigned long blockSize = 0;
  jpeg_mem_dest(&cinfo, &block, &blockSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = writing.components;
  cinfo.in_color_space = writing.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.arith_code = writing.arithmetic ? TRUE : FALSE;
  cinfo.optimize_coding = writing.arithmetic ? FALSE : TRUE;
  if (!writing.scans.empty()) {
    cinfo.scan_info = writing.scans.data();
    cinfo.num_scans = static_cast<int>(writing.scans.size());
  } else if (writing.progressive) {
    jpeg_simple_progression(&cinfo);
  }
  jpeg_start_compress(&cinfo, TRUE);
  const std::vector<JSAMPLE> row(std::size_t(width) * writing.components, 0);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row.data())};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(block, block + blockSize);
  std::free(block);
  return out;
}

// The stream with its last scan (header and data) repeated until it has
// `scans` scans. The library only warns about a repeated refinement; each
// copy makes it pass over every block of the picture again.
Bytes WithLastScanRepeated(const Bytes& stream, int scans) {
  std::size_t last = stream.size() - 2;
  while (!(stream[last] == 0xFF && stream[last + 1] == 0xDA)) {
    --last;
  }
  int have = 0;
  for (std::size_t i = 0; i + 1 < stream.size(); ++i) {
    have += stream[i] == 0xFF && stream[i + 1] == 0xDA;
  }
  Bytes out(stream.begin(), stream.end() - 2);
  for (; have < scans; ++have) {
    out.insert(out.end(), stream.begin() + last, stream.end() - 2);
  }
  PutEnd(out);
  return out;
}

// The frame header claiming another size.
Bytes WithFrameSize(Bytes stream, std::uint16_t width, std::uint16_t height) {
  for (std::size_t i = 2; i + 9 < stream.size(); ++i) {
    if (stream[i] == 0xFF && (stream[i + 1] == kBaseline || stream[i + 1] == kProgressive ||
                              stream[i + 1] == 0xC9 || stream[i + 1] == 0xCA)) {
      stream[i + 5] = static_cast<std::uint8_t>(height >> 8);
      stream[i + 6] = static_cast<std::uint8_t>(height);
      stream[i + 7] = static_cast<std::uint8_t>(width >> 8);
      stream[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return stream;
}

// DC, then the luma band in three spectral pieces and each chroma band
// whole: no successive approximation, as the web optimisers write.
std::vector<jpeg_scan_info> WebOrder() {
  return {Scan({0, 1, 2}, 0, 0, 0, 0), Scan({0}, 1, 2, 0, 0), Scan({0}, 3, 8, 0, 0),
          Scan({0}, 9, 63, 0, 0),      Scan({1}, 1, 63, 0, 0), Scan({2}, 1, 63, 0, 0)};
}

// Grey: DC, the AC band at half precision, then its refinement (the last
// scan, to be repeated): each refinement of the whole band in arithmetic
// coding is the costliest pass over a block there is.
std::vector<jpeg_scan_info> RefinedBand() {
  return {Scan({0}, 0, 0, 0, 0), Scan({0}, 1, 63, 0, 1), Scan({0}, 1, 63, 1, 0)};
}

// ---- the benchmark ----

// Peak resident memory since the last reset, in MiB (Linux: /proc/self).
void ResetPeakMemory() {
  if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", file);
    std::fclose(file);
  }
}

double PeakMemoryMiB() {
  FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) {
    return -1;
  }
  char line[256];
  double kib = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      kib = std::strtod(line + 6, nullptr);
    }
  }
  std::fclose(file);
  return kib / 1024;
}

using Decoder = bool (*)(const std::uint8_t*, std::uint32_t, std::uint8_t**, int*, int*, int*,
                         std::string* refusal);

bool DecodeJpegWithDefaults(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
                            int* width, int* height, int* bitsPerPixel, std::string* refusal) {
  return marrowby::DecodeJpeg(data, size, pixels, width, height, bitsPerPixel, {}, refusal);
}

bool DecodeOnce(Decoder decode, const Bytes& file, std::string* refusal = nullptr) {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  const bool ok = decode(file.data(), static_cast<std::uint32_t>(file.size()), &pixels, &width,
                         &height, &bitsPerPixel, refusal);
  std::free(pixels);
  return ok;
}

struct OneDecode {
  bool accepted = false;
  double peakMiB = -1;
  char refusal[256] = {};
};

// One decode in a child process, so that what earlier decodes left with the
// allocator does not count towards this file's peak.
OneDecode MeasureInChild(Decoder decode, const Bytes& file) {
  int channel[2];
  if (pipe(channel) != 0) {
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    ResetPeakMemory();
    OneDecode result;
    std::string refusal;
    result.accepted = DecodeOnce(decode, file, &refusal);
    result.peakMiB = PeakMemoryMiB();
    std::snprintf(result.refusal, sizeof result.refusal, "%s", refusal.c_str());
    const bool sent = write(channel[1], &result, sizeof result) == sizeof result;
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  OneDecode result;
  if (child < 0 || read(channel[0], &result, sizeof result) != sizeof result) {
    result = {};
  }
  close(channel[0]);
  if (child > 0) {
    waitpid(child, nullptr, 0);
  }
  return result;
}

struct Hostile {
  std::string name;
  Decoder decode;
  Bytes file;
  OneDecode measured;
};

void BM_Hostile(benchmark::State& state, const Hostile* hostile) {
  state.counters["peak_MiB"] = hostile->measured.peakMiB;
  state.counters["accepted"] = hostile->measured.accepted;
  state.counters["file_bytes"] = static_cast<double>(hostile->file.size());
  state.SetLabel(hostile->measured.refusal);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeOnce(hostile->decode, hostile->file));
  }
}

std::vector<Hostile> MakeFiles() {
  std::vector<Hostile> files;
  const Decoder png = marrowby::DecodePng;
  for (const char* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "iCCP", "prVt"}) {
    files.push_back({std::string("png/chunk_bomb_") + type, png, PngChunkBomb(type), {}});
  }
  files.push_back({"png/bad_adler", png, PngBadAdler(), {}});
  files.push_back({"png/lowered_height", png, PngLoweredHeight(), {}});
  files.push_back({"png/trailing_zlib_bomb", png, PngTrailingZlibBomb(), {}});
  files.push_back({"png/header_16384_beyond_data", png, PngHeaderBeyondData(), {}});
  files.push_back({"png/largest_genuine_4000", png, PngLargestGenuine(), {}});

  const Decoder jpeg = DecodeJpegWithDefaults;
  files.push_back({"jpeg/header_only_16384", jpeg, JpegShortScan(16384, 16384, 0), {}});
  files.push_back({"jpeg/two_byte_scan_4096x35840", jpeg, JpegShortScan(4096, 35840, 2), {}});
  files.push_back({"jpeg/scan_bomb_16000_1000_scans", jpeg,
                   JpegProgressive(16000, 16000, 999, false), {}});
  // As many blocks as 2 bits a block let 64 KiB claim, with 100 and 601 scans.
  files.push_back({"jpeg/scan_bomb_4096x4000_100_scans", jpeg,
                   JpegProgressive(4096, 4000, 99, true), {}});
  files.push_back({"jpeg/scan_bomb_4096x4000_601_scans", jpeg,
                   JpegProgressive(4096, 4000, 600, true), {}});
  files.push_back({"jpeg/largest_baseline_4096x4000", jpeg, JpegFlatBaseline(4096, 4000), {}});

  // Genuine flat pictures that spend less than 2 bits a block.
  files.push_back({"jpeg/flat_4032x3024_web_progressive", jpeg,
                   JpegFlat(4032, 3024, {3, false, false, WebOrder()}), {}});
  files.push_back({"jpeg/flat_4032x3024_arithmetic_progressive", jpeg,
                   JpegFlat(4032, 3024, {3, true, true, {}}), {}});
  // Arithmetic coding has no byte floor: the memory budget (120 MiB) and the
  // passes over the blocks bound it. The largest grey picture in the budget,
  // then a header past it; the costliest passes (12 times the blocks the
  // budget holds, each an arithmetic refinement of the whole band), then one more.
  const Bytes atBudget = JpegFlat(5600, 5600, {1, true, false, {}});
  files.push_back({"jpeg/arithmetic_5600x5600_at_budget", jpeg, atBudget, {}});
  files.push_back({"jpeg/arithmetic_6000x6000_past_budget", jpeg,
                   WithFrameSize(atBudget, 6000, 6000), {}});
  const Bytes refined = JpegFlat(4576, 4576, {1, true, false, RefinedBand()});
  files.push_back({"jpeg/refinements_4576x4576_at_pass_limit", jpeg,
                   WithLastScanRepeated(refined, 12), {}});
  files.push_back({"jpeg/refinements_4576x4576_100_scans", jpeg,
                   WithLastScanRepeated(refined, 100), {}});
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<Hostile> files = MakeFiles();
  // Making the files (the encoder's coefficient buffers above all) leaves freed
  // memory resident, which every child would start with.
  malloc_trim(0);
  for (Hostile& hostile : files) {
    if (hostile.file.size() >= 64 * 1024) {
      std::fprintf(stderr, "%s: %zu bytes, not under 64 KiB\n", hostile.name.c_str(),
                   hostile.file.size());
      return 1;
    }
    hostile.measured = MeasureInChild(hostile.decode, hostile.file);
    benchmark::RegisterBenchmark(hostile.name.c_str(), BM_Hostile, &hostile)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
