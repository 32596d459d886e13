#include "imaging/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <jpeglib.h>
// After jpeglib.h: the warning and error codes used by the memory source and destination.
#include <jerror.h>

#include "imaging/jpeg_stream_bounds.h"

// libjpeg reports fatal errors through error_exit, which must not return. Ours
// longjmps to RunGuarded(), the only setjmp here; the steps it runs are plain
// functions over raw pointers, so no C++ object lives in the frames a longjmp
// skips. The library objects, the pixel block and the encoded block are owned by
// the public functions and released on every return.

namespace marrowby {
namespace {

// A picture whose block would pass this is refused before anything is allocated.
constexpr std::uint64_t kMaxPixelBlockBytes = std::uint64_t{1} << 30;

// The default memory budget. Any stream up to 80 KiB gets the base: the output
// and coefficients of a flat 12-megapixel picture at full chroma (116 MiB) fit,
// and the process stays under 128 MiB. A longer stream gets what the rule of
// at most 4 blocks a byte used to let it claim (a grey progressive block:
// 256 bytes of pixels and 128 of coefficients), so nothing decoded before is
// refused now; photos spend 10 to 100 times less a byte. The ceiling is the
// earlier caps of 1 GiB of pixels and 512 MiB of library memory together.
constexpr std::uint64_t kBaseMemoryBudget = std::uint64_t{120} << 20;
constexpr std::uint64_t kBudgetPerStreamByte = 4 * (256 + 128);
constexpr std::uint64_t kLargestDefaultBudget = kMaxPixelBlockBytes + (std::uint64_t{512} << 20);

// Each scan of a progressive or multi-scan stream passes over every block of
// its components whether it holds data or not, and a few bytes can make that
// pass cost up to 160 ns a block (an arithmetic-coded refinement of the whole
// band, measured on 2 shared cores under load). So the scans may visit at most
// 12 times as many blocks as the largest grey picture the memory budget holds
// (384 bytes a block): twice the passes the progressive encoders write (6 for
// grey, 4.7 to 5.3 for colour). At the default budget that is 3.9 million
// visits, at most 0.65 s. Encoders write about ten scans; at most 100 are read.
constexpr std::uint64_t kBudgetBytesPerBlockVisit = 384 / 12;
constexpr int kMaxScans = 100;

constexpr std::uint32_t kMinimumStreamBytes = 6;
constexpr std::size_t kInitialBlockBytes = 4096;
constexpr std::size_t kLargestFirstBlock = std::size_t(64) << 20;

// Nothing is printed; the text of the fatal error (or of our own refusal) and
// of the first warning are kept for the caller's reason.
struct SilentErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf exit;
  char error[JMSG_LENGTH_MAX];
  char firstWarning[JMSG_LENGTH_MAX];
};

SilentErrorManager* ManagerOf(j_common_ptr cinfo) {
  return reinterpret_cast<SilentErrorManager*>(cinfo->err);
}

[[noreturn]] void JumpToGuard(j_common_ptr cinfo) {
  SilentErrorManager* manager = ManagerOf(cinfo);
  if (manager->error[0] == '\0') {
    cinfo->err->format_message(cinfo, manager->error);
  }
  std::longjmp(manager->exit, 1);
}

// Called for the first warning only (and for traces, which stay off).
void KeepFirstWarning(j_common_ptr cinfo) {
  SilentErrorManager* manager = ManagerOf(cinfo);
  if (manager->firstWarning[0] == '\0') {
    cinfo->err->format_message(cinfo, manager->firstWarning);
  }
}

void InstallSilentErrors(SilentErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.pub.error_exit = JumpToGuard;
  manager.pub.output_message = KeepFirstWarning;
  manager.error[0] = '\0';
  manager.firstWarning[0] = '\0';
}

using GuardedStep = void (*)(void*);

// The one place that catches libjpeg's error exit.
bool RunGuarded(SilentErrorManager* manager, GuardedStep step, void* context) {
  if (setjmp(manager->exit)) {
    return false;
  }
  step(context);
  return true;
}

// ---- decoding ----

// Reads straight from the caller's bytes. When they run out, a fake end-of-image
// marker ends the picture, so a cut stream never reads past the buffer; the
// decoder fills the missing rows as for any premature end of data.
const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillFromEnd(j_decompress_ptr cinfo) {
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kFakeEndOfImage;
  cinfo->src->bytes_in_buffer = sizeof kFakeEndOfImage;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* source = cinfo->src;
  if (count <= 0) {
    return;
  }
  const auto skip = static_cast<std::size_t>(count) < source->bytes_in_buffer
                        ? static_cast<std::size_t>(count)
                        : source->bytes_in_buffer;
  source->next_input_byte += skip;
  source->bytes_in_buffer -= skip;
}

// Counts the blocks each scan will pass over, as it starts.
struct ScanWatch {
  jpeg_progress_mgr pub;
  std::uint64_t visitLimit;
  std::uint64_t visits;
  int countedScans;
};

// Called by the library as it takes in the stream: once a scan has been
// started (its header read), and again every row of blocks.
void WatchScans(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto* watch = reinterpret_cast<ScanWatch*>(cinfo->progress);
  if (cinfo->input_scan_number == watch->countedScans) {
    return;
  }
  watch->countedScans = cinfo->input_scan_number;
  char* error = ManagerOf(common)->error;
  if (cinfo->input_scan_number > kMaxScans) {
    std::snprintf(error, JMSG_LENGTH_MAX, "more than %d scans", kMaxScans);
    common->err->error_exit(common);
  }
  // Interleaved scans code whole MCUs, padding blocks included.
  watch->visits += std::uint64_t{cinfo->MCUs_per_row} * cinfo->MCU_rows_in_scan *
                   static_cast<std::uint64_t>(cinfo->blocks_in_MCU);
  if (watch->visits > watch->visitLimit) {
    std::snprintf(error, JMSG_LENGTH_MAX,
                  "scan %d: the scans would pass over more than %llu blocks of 8x8, "
                  "12 times the largest picture the memory budget holds",
                  cinfo->input_scan_number, static_cast<unsigned long long>(watch->visitLimit));
    common->err->error_exit(common);
  }
}

struct Decompressor {
  jpeg_decompress_struct cinfo{};
  SilentErrorManager errors{};
  jpeg_source_mgr source{};
  ScanWatch progress{};
  Decompressor() {
    InstallSilentErrors(errors);
    cinfo.err = &errors.pub;
    progress.pub.progress_monitor = WatchScans;
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  // Safe on a zeroed or half-made object: it releases only what the library made.
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

struct HeaderStep {
  jpeg_decompress_struct* cinfo;
  jpeg_source_mgr* source;
  jpeg_progress_mgr* progress;
  const std::uint8_t* data;
  std::uint32_t size;
  bool headerOk;
  bool multipleScans;
};

void ReadHeader(void* context) {
  auto* step = static_cast<HeaderStep*>(context);
  jpeg_decompress_struct* cinfo = step->cinfo;
  jpeg_create_decompress(cinfo);
  step->source->init_source = InitSource;
  step->source->fill_input_buffer = FillFromEnd;
  step->source->skip_input_data = SkipInput;
  step->source->resync_to_restart = jpeg_resync_to_restart;
  step->source->term_source = TermSource;
  step->source->next_input_byte = step->data;
  step->source->bytes_in_buffer = step->size;
  cinfo->src = step->source;
  cinfo->progress = step->progress;  // after create, which clears the object
  step->headerOk = jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
  step->multipleScans = step->headerOk && jpeg_has_multiple_scans(cinfo);
}

// The bytes left after the header. The header reader stops at the first scan,
// so what is left starts there.
std::uint64_t ScanBytes(const jpeg_decompress_struct& cinfo, const std::uint8_t* data,
                        std::uint32_t size) {
  const JOCTET* next = cinfo.src->next_input_byte;
  // Past the end the source hands out its own end-of-image marker: nothing left.
  return next >= data && next <= data + size ? cinfo.src->bytes_in_buffer : 0;
}

void StartDecompress(void* context) {
  auto* cinfo = static_cast<jpeg_decompress_struct*>(context);
  // Colour and greyscale both come out as B, G, R, 255 (grey repeated into the
  // three colour bytes), the same bytes a conversion of RGB or grey rows would give.
  cinfo->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
}

struct ScanlineStep {
  jpeg_decompress_struct* cinfo;
  std::uint8_t* block;
  std::size_t rowBytes;
};

void ReadScanlines(void* context) {
  auto* step = static_cast<ScanlineStep*>(context);
  jpeg_decompress_struct* cinfo = step->cinfo;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = step->block + std::size_t{cinfo->output_scanline} * step->rowBytes;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
}

// ---- encoding ----

// A growing std::malloc'd block, like the library's memory destination, but one
// that we own: on failure part-way the block is freed here, which the library's
// own destination leaves to a caller that cannot see its latest buffer.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  JOCTET* buffer;
  std::size_t capacity;
};

void InitDestination(j_compress_ptr) {}

boolean GrowDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  const std::size_t grown = destination->capacity * 2;
  auto* buffer = static_cast<JOCTET*>(std::realloc(destination->buffer, grown));
  if (buffer == nullptr) {
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  }
  destination->pub.next_output_byte = buffer + destination->capacity;
  destination->pub.free_in_buffer = grown - destination->capacity;
  destination->buffer = buffer;
  destination->capacity = grown;
  return TRUE;
}

void TermDestination(j_compress_ptr) {}

struct Compressor {
  jpeg_compress_struct cinfo{};
  SilentErrorManager errors{};
  MemoryDestination destination{};
  Compressor() {
    InstallSilentErrors(errors);
    cinfo.err = &errors.pub;
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    jpeg_destroy_compress(&cinfo);
    std::free(destination.buffer);
  }
};

struct EncodeStep {
  jpeg_compress_struct* cinfo;
  jpeg_destination_mgr* destination;
  const std::uint8_t* pixels;
  int components;         // 3: R,G,B  4: B,G,R,X
  J_COLOR_SPACE colorSpace;
  JDIMENSION width;
  JDIMENSION height;
  const JpegEncoding* encoding;
};

void Compress(void* context) {
  auto* step = static_cast<EncodeStep*>(context);
  jpeg_compress_struct* cinfo = step->cinfo;
  jpeg_create_compress(cinfo);
  cinfo->dest = step->destination;  // after create, which clears the object
  cinfo->image_width = step->width;
  cinfo->image_height = step->height;
  cinfo->input_components = step->components;
  cinfo->in_color_space = step->colorSpace;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, step->encoding->quality, TRUE);
  if (step->encoding->chroma == JpegChroma::Full && cinfo->num_components == 3) {
    cinfo->comp_info[0].h_samp_factor = 1;
    cinfo->comp_info[0].v_samp_factor = 1;
  }
  cinfo->restart_interval = static_cast<unsigned>(step->encoding->restartInterval);
  jpeg_start_compress(cinfo, TRUE);
  const std::size_t rowBytes = std::size_t{step->width} * step->components;
  while (cinfo->next_scanline < cinfo->image_height) {
    // The library only reads input rows; its prototype lacks the const.
    JSAMPROW row =
        const_cast<JSAMPROW>(step->pixels + std::size_t{cinfo->next_scanline} * rowBytes);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
}

}  // namespace

namespace {

// Pieces of a picture are decoded strictly: any warning (corrupt or missing
// data) fails, and subsampled chroma is replicated rather than interpolated
// from neighbours the piece does not have.
enum class DecodeMode { Whole, Piece };

platform::Failure Refuse(std::string why) { return platform::Failure{std::move(why)}; }

platform::Result<> Decode(const std::uint8_t* data, std::uint32_t size,
                          const JpegDestination& destination, DecodeMode mode,
                          const JpegDecodeLimits& limits) {
  if (data == nullptr || !destination) {
    return Refuse("no stream");
  }
  if (size < kMinimumStreamBytes) {
    return Refuse(std::to_string(size) + " bytes: too short for a JPEG stream");
  }
  const std::uint64_t budget =
      limits.memoryBudget != 0 ? limits.memoryBudget : JpegDefaultMemoryBudget(size);
  Decompressor decoder;
  decoder.progress.visitLimit = budget / kBudgetBytesPerBlockVisit;
  HeaderStep header{&decoder.cinfo, &decoder.source, &decoder.progress.pub, data, size, false,
                    false};
  if (!RunGuarded(&decoder.errors, ReadHeader, &header)) {
    return Refuse(std::string("damaged header: ") + decoder.errors.error);
  }
  if (!header.headerOk) {
    return Refuse("no picture in the stream");
  }
  const jpeg_decompress_struct& cinfo = decoder.cinfo;
  // Only colour and greyscale streams; CMYK and YCCK come out with 4 components.
  if (cinfo.out_color_space != JCS_RGB && cinfo.out_color_space != JCS_GRAYSCALE) {
    return Refuse(std::to_string(cinfo.num_components) +
                      " components (CMYK or YCCK): only colour and grey are read");
  }
  // No scaling, so the output has the stream's size. 64-bit: no wrap-around.
  const jpeg_bounds::HeaderCost cost = jpeg_bounds::CostOfHeader(cinfo, header.multipleScans);
  const std::string sizeText =
      std::to_string(cinfo.image_width) + "x" + std::to_string(cinfo.image_height);
  if (cost.pictureBytes == 0) {
    return Refuse("empty picture (" + sizeText + ")");
  }
  if (cost.pictureBytes > kMaxPixelBlockBytes) {
    return Refuse(sizeText + ": " + jpeg_bounds::Mebibytes(cost.pictureBytes) +
                      " of pixels, more than a block may hold (" +
                      jpeg_bounds::Mebibytes(kMaxPixelBlockBytes) + ")");
  }
  if (cost.Total() > budget) {
    return Refuse(sizeText + " needs " + jpeg_bounds::Mebibytes(cost.pictureBytes) +
                      " of pixels" +
                      (cost.coefficientBytes != 0
                           ? " and " + jpeg_bounds::Mebibytes(cost.coefficientBytes) +
                                 " of coefficients"
                           : std::string()) +
                      ", more than the memory budget of " +
                      jpeg_bounds::Mebibytes(budget));
  }
  if (platform::Result<> enough =
          jpeg_bounds::ScanBytesCanCodeBlocks(cinfo, ScanBytes(cinfo, data, size));
      !enough) {
    return enough;
  }
  // What the library keeps besides the output, the coefficients above all,
  // stays within the budget too.
  decoder.cinfo.mem->max_memory_to_use =
      static_cast<long>(std::min<std::uint64_t>(budget, std::numeric_limits<long>::max()));
  if (mode == DecodeMode::Piece) {
    decoder.cinfo.do_fancy_upsampling = FALSE;
  }
  if (!RunGuarded(&decoder.errors, StartDecompress, &decoder.cinfo)) {
    return Refuse(std::string("refused by the decoder: ") + decoder.errors.error);
  }
  if (cinfo.output_components != 4 ||
      std::uint64_t{cinfo.output_width} * cinfo.output_height * 4 != cost.pictureBytes) {
    return Refuse("unexpected output layout");
  }

  std::uint8_t* block = destination(static_cast<int>(cinfo.output_width),
                                    static_cast<int>(cinfo.output_height));
  if (block == nullptr) {
    return Refuse("the destination gave no memory for the " + sizeText + " picture");
  }
  ScanlineStep scan{&decoder.cinfo, block, std::size_t{cinfo.output_width} * 4};
  if (!RunGuarded(&decoder.errors, ReadScanlines, &scan)) {
    return Refuse(std::string("damaged data: ") + decoder.errors.error);
  }
  if (mode == DecodeMode::Piece && decoder.errors.pub.num_warnings != 0) {
    return Refuse(std::string("corrupt or missing data: ") + decoder.errors.firstWarning);
  }
  return {};
}

}  // namespace

std::uint64_t JpegDefaultMemoryBudget(std::uint32_t streamBytes) {
  return std::clamp(std::uint64_t{streamBytes} * kBudgetPerStreamByte, kBaseMemoryBudget,
                    kLargestDefaultBudget);
}

platform::Result<> DecodeJpegInto(const std::uint8_t* data, std::uint32_t size,
                                  const JpegDestination& destination,
                                  const JpegDecodeLimits& limits) {
  return Decode(data, size, destination, DecodeMode::Whole, limits);
}

bool DecodeJpegPiece(const std::uint8_t* data, std::uint32_t size, int width, int height,
                     std::uint8_t* bgrx) {
  if (bgrx == nullptr) {
    return false;
  }
  const platform::Result<> decoded =
      Decode(data, size, [&](int w, int h) { return w == width && h == height ? bgrx : nullptr; },
             DecodeMode::Piece, JpegDecodeLimits{});
  return decoded.ok();
}

platform::Result<DecodedPicture> DecodeJpegOwned(const std::uint8_t* data, std::uint32_t size,
                                              const JpegDecodeLimits& limits) {
  DecodedPicture picture;
  platform::Result<> decoded = DecodeJpegInto(data, size, [&](int newWidth, int newHeight) {
    picture.pixels =
        platform::MallocBlock::Allocate(std::size_t(newWidth) * std::size_t(newHeight) * 4);
    picture.width = newWidth;
    picture.height = newHeight;
    return picture.pixels.get();
  }, limits);
  if (!decoded) return platform::Failure{decoded.reason()};
  return picture;
}

bool DecodeJpeg(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
                int* width, int* height, int* bitsPerPixel) {
  return DecodeJpeg(data, size, pixels, width, height, bitsPerPixel, JpegDecodeLimits{}, nullptr);
}

bool DecodeJpeg(const std::uint8_t* data, std::uint32_t size, std::uint8_t** pixels,
                int* width, int* height, int* bitsPerPixel, const JpegDecodeLimits& limits,
                std::string* refusal) {
  if (pixels == nullptr || width == nullptr || height == nullptr || bitsPerPixel == nullptr) {
    if (refusal != nullptr) *refusal = "no place for the picture";
    return false;
  }
  platform::Result<DecodedPicture> decoded = DecodeJpegOwned(data, size, limits);
  if (!decoded) {
    if (refusal != nullptr) *refusal = decoded.reason();
    return false;
  }
  DecodedPicture& picture = decoded.value();
  *pixels = picture.pixels.release();
  *width = picture.width;
  *height = picture.height;
  *bitsPerPixel = 32;
  return true;
}

namespace {

bool EncodePixels(const std::uint8_t* pixels, int components, J_COLOR_SPACE colorSpace,
                  int width, int height, const JpegEncoding& encoding,
                  platform::MallocBlock& stream) {
  if (pixels == nullptr || width <= 0 || height <= 0 || encoding.restartInterval < 0 ||
      encoding.restartInterval > 65535) {
    return false;
  }
  Compressor encoder;
  // Room for what quality 100 gives (under 1.5 bytes a pixel) from the start:
  // growing by doubling copies the stream and touches fresh pages each time,
  // while untouched room costs nothing but address space.
  std::size_t capacity = std::min<std::size_t>(
      kLargestFirstBlock, std::size_t(width) * std::size_t(height) * 3 / 2 + kInitialBlockBytes);
  encoder.destination.buffer = static_cast<JOCTET*>(std::malloc(capacity));
  if (encoder.destination.buffer == nullptr) {
    capacity = kInitialBlockBytes;
    encoder.destination.buffer = static_cast<JOCTET*>(std::malloc(capacity));
  }
  if (encoder.destination.buffer == nullptr) {
    return false;
  }
  encoder.destination.capacity = capacity;
  encoder.destination.pub.next_output_byte = encoder.destination.buffer;
  encoder.destination.pub.free_in_buffer = capacity;
  encoder.destination.pub.init_destination = InitDestination;
  encoder.destination.pub.empty_output_buffer = GrowDestination;
  encoder.destination.pub.term_destination = TermDestination;

  EncodeStep step{&encoder.cinfo, &encoder.destination.pub, pixels, components, colorSpace,
                  static_cast<JDIMENSION>(width), static_cast<JDIMENSION>(height), &encoding};
  if (!RunGuarded(&encoder.errors, Compress, &step)) {
    return false;
  }
  stream = platform::MallocBlock(
      encoder.destination.buffer,
      encoder.destination.capacity - encoder.destination.pub.free_in_buffer);
  encoder.destination.buffer = nullptr;
  return true;
}

}  // namespace

bool EncodeJpeg(const std::uint8_t* rgb, int width, int height, std::uint8_t** block,
                unsigned long* blockSize, int quality) {
  if (block == nullptr || blockSize == nullptr) return false;
  platform::MallocBlock stream;
  if (!EncodePixels(rgb, 3, JCS_RGB, width, height, JpegEncoding{quality}, stream)) return false;
  *blockSize = static_cast<unsigned long>(stream.size());
  *block = stream.release();
  return true;
}

bool EncodeJpegBgrx(const std::uint8_t* bgrx, int width, int height, const JpegEncoding& encoding,
                    platform::MallocBlock& stream) {
  return EncodePixels(bgrx, 4, JCS_EXT_BGRX, width, height, encoding, stream);
}

}  // namespace marrowby
