#include "imaging/jpeg_scaled_decode.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>
#include <jerror.h>

// libjpeg's error exit longjmps to RunGuarded(), the only setjmp here; the
// steps it runs are plain functions over raw pointers, so no C++ object lives
// in the frames a longjmp skips. The decoder object is owned by
// DecodeJpegScaled and released on every return. Any warning (corrupt data,
// a stream cut short) counts as failure: a preview of a damaged card is no
// preview.

namespace marrowby {
namespace {

constexpr std::uint64_t kMaxPixelBlockBytes = std::uint64_t{1} << 30;
constexpr long kMaxLibraryMemoryBytes = 512L << 20;
constexpr int kMaxScans = 100;
constexpr int kMaxScale = 16;

struct GuardedErrors {
  jpeg_error_mgr pub;
  std::jmp_buf exit;
};

[[noreturn]] void JumpToGuard(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<GuardedErrors*>(cinfo->err)->exit, 1);
}

// Warnings (level -1) end the decoding too; trace messages are ignored.
void FailOnWarning(j_common_ptr cinfo, int level) {
  if (level < 0) JumpToGuard(cinfo);
}

void DiscardMessage(j_common_ptr) {}

using GuardedStep = void (*)(void*);

bool RunGuarded(GuardedErrors* errors, GuardedStep step, void* context) {
  if (setjmp(errors->exit)) return false;
  step(context);
  return true;
}

// The stream's spans handed to the library one after the other.
struct SpanSource {
  jpeg_source_mgr pub;
  const platform::FilePiece* next;
  const platform::FilePiece* end;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean NextSpan(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<SpanSource*>(cinfo->src);
  while (source->next != source->end && source->next->size == 0) ++source->next;
  if (source->next == source->end) {
    // Out of bytes before the end of the picture: a warning, hence a failure.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    source->pub.next_input_byte = kEndOfImage;
    source->pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  source->pub.next_input_byte = static_cast<const JOCTET*>(source->next->data);
  source->pub.bytes_in_buffer = source->next->size;
  ++source->next;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* source = cinfo->src;
  while (count > 0) {
    if (source->bytes_in_buffer == 0) NextSpan(cinfo);
    const std::size_t skip = static_cast<std::size_t>(count) < source->bytes_in_buffer
                                 ? static_cast<std::size_t>(count)
                                 : source->bytes_in_buffer;
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
    count -= static_cast<long>(skip);
  }
}

void LimitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    cinfo->err->msg_code = JERR_BAD_PROGRESSION;
    cinfo->err->error_exit(cinfo);
  }
}

struct Decoder {
  jpeg_decompress_struct cinfo{};
  GuardedErrors errors{};
  SpanSource source{};
  jpeg_progress_mgr progress{};
  Decoder() {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpToGuard;
    errors.pub.emit_message = FailOnWarning;
    errors.pub.output_message = DiscardMessage;
    cinfo.err = &errors.pub;
    progress.progress_monitor = LimitScans;
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }
};

struct HeaderStep {
  Decoder* decoder;
  bool ok;
};

void ReadHeader(void* context) {
  auto* step = static_cast<HeaderStep*>(context);
  jpeg_decompress_struct* cinfo = &step->decoder->cinfo;
  SpanSource& source = step->decoder->source;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kMaxLibraryMemoryBytes;
  source.pub.init_source = InitSource;
  source.pub.fill_input_buffer = NextSpan;
  source.pub.skip_input_data = SkipInput;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = TermSource;
  source.pub.bytes_in_buffer = 0;
  cinfo->src = &source.pub;
  cinfo->progress = &step->decoder->progress;
  step->ok = jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

struct StartStep {
  jpeg_decompress_struct* cinfo;
  int scale;
};

void Start(void* context) {
  auto* step = static_cast<StartStep*>(context);
  step->cinfo->out_color_space = JCS_EXT_BGRA;
  step->cinfo->scale_num = static_cast<unsigned>(step->scale);
  step->cinfo->scale_denom = 8;
  jpeg_start_decompress(step->cinfo);
}

struct RowsStep {
  jpeg_decompress_struct* cinfo;
  std::uint8_t* pixels;
};

void ReadRows(void* context) {
  auto* step = static_cast<RowsStep*>(context);
  jpeg_decompress_struct* cinfo = step->cinfo;
  const std::size_t rowBytes = std::size_t{cinfo->output_width} * 4;
  JSAMPROW rows[4];
  while (cinfo->output_scanline < cinfo->output_height) {
    // The library hands out up to rec_outbuf_height rows per call.
    const unsigned first = cinfo->output_scanline;
    unsigned count = 0;
    for (; count < 4 && first + count < cinfo->output_height; ++count) {
      rows[count] = step->pixels + std::size_t{first + count} * rowBytes;
    }
    jpeg_read_scanlines(cinfo, rows, count);
  }
  jpeg_finish_decompress(cinfo);
}

// The library's rounding of a scaled size: ceil(size * n / 8).
int ScaledSize(int size, int scale) { return static_cast<int>((std::int64_t{size} * scale + 7) / 8); }

}  // namespace

int JpegScaleForWidth(int codedWidth, int minWidth) {
  for (int scale = 1; scale < kMaxScale; ++scale) {
    if (ScaledSize(codedWidth, scale) >= minWidth) return scale;
  }
  return kMaxScale;
}

bool DecodeJpegScaled(std::span<const platform::FilePiece> stream, int minWidth,
                      const JpegDestination& destination) {
  if (stream.empty() || !destination) return false;
  Decoder decoder;
  decoder.source.next = stream.data();
  decoder.source.end = stream.data() + stream.size();
  HeaderStep header{&decoder, false};
  if (!RunGuarded(&decoder.errors, ReadHeader, &header) || !header.ok) return false;
  if (decoder.cinfo.out_color_space != JCS_RGB && decoder.cinfo.out_color_space != JCS_GRAYSCALE) {
    return false;
  }
  const int codedWidth = static_cast<int>(decoder.cinfo.image_width);
  StartStep start{&decoder.cinfo, JpegScaleForWidth(codedWidth, minWidth)};
  const std::uint64_t bytes = std::uint64_t{decoder.cinfo.image_width} * decoder.cinfo.image_height *
                              4 * start.scale * start.scale / 64;
  if (bytes == 0 || bytes > kMaxPixelBlockBytes) return false;
  if (!RunGuarded(&decoder.errors, Start, &start)) return false;
  std::uint8_t* pixels = destination(static_cast<int>(decoder.cinfo.output_width),
                                     static_cast<int>(decoder.cinfo.output_height));
  if (pixels == nullptr) return false;
  RowsStep rows{&decoder.cinfo, pixels};
  return RunGuarded(&decoder.errors, ReadRows, &rows);
}

}  // namespace marrowby
