/*
 * Makes the pictures, streams and expected outputs for the codec tests. Generators fill straight
 * RGBA buffers. WritePng and WriteJpeg pass these buffers through libpng and libjpeg into memory,
 * while WritePngWithChunks and the zlib helpers put PNG chunks and zlib data together byte by
 * byte, so a test can make a stream the libraries would refuse to write. ReferenceDecodeJpeg and
 * PremultipliedBgra give the pixels a decoder should return. RunDecoder calls a decoder with
 * sentinel outputs, so a test can see whether a failed call wrote anything.
 */
#include "fixtures.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace marrowby::test {

Rgba MakePattern(int width, int height) {
  // The size is computed in size_t, so width times height times 4 is not done in int.
  Rgba picture{width, height, Bytes(std::size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.samples[(std::size_t(y) * width + x) * 4];
      // Casts to uint8_t wrap mod 256: at x 7, y 0, red is 259, stored as 3.
      p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
      p[1] = static_cast<std::uint8_t>(x * 5 + y * 53 + 7);
      p[2] = static_cast<std::uint8_t>(255 - x * 19 - y * 3);
      // Pixels where x + y is a multiple of 3 are opaque; at x 1, y 0, alpha is 29.
      p[3] = static_cast<std::uint8_t>((x + y) % 3 == 0 ? 255 : (x * 29 + y * 71) % 256);
    }
  }
  return picture;
}

Rgba MakeSmoothPicture(int width, int height) {
  Rgba picture{width, height, Bytes(std::size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.samples[(std::size_t(y) * width + x) * 4];
      // x * 255 / width stays below 255, for example 36 * 255 / 37 = 248.
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      // The offset lies strictly between -64 and 64, so blue stays between 64 and 192; at 37 x 23,
      // x 36, y 0 it is 128 + 2304 / 60 = 166.
      p[2] = static_cast<std::uint8_t>(128 + (x - y) * 64 / (width + height));
      p[3] = 255;
    }
  }
  return picture;
}

Rgba MakeFlatPicture(int width, int height, std::uint32_t rgb) {
  Rgba picture{width, height, Bytes(std::size_t(width) * height * 4)};
  for (std::size_t i = 0; i < picture.samples.size(); i += 4) {
    // The top byte of rgb is dropped by the casts.
    picture.samples[i] = static_cast<std::uint8_t>(rgb >> 16);
    picture.samples[i + 1] = static_cast<std::uint8_t>(rgb >> 8);
    picture.samples[i + 2] = static_cast<std::uint8_t>(rgb);
    picture.samples[i + 3] = 255;
  }
  return picture;
}

Bytes PremultipliedBgra(const Rgba& picture, bool opaque) {
  Bytes out;
  out.reserve(picture.samples.size());
  for (std::size_t i = 0; i < picture.samples.size(); i += 4) {
    // With alpha 128, a red of 200 becomes 200 * 128 / 255 = 100, truncated; opaque leaves colours
    // unchanged.
    const unsigned alpha = opaque ? 255 : picture.samples[i + 3];
    // Reading 2, 1, 0 turns R, G, B into B, G, R.
    for (int c : {2, 1, 0}) {
      out.push_back(static_cast<std::uint8_t>(picture.samples[i + c] * alpha / 255));
    }
    out.push_back(static_cast<std::uint8_t>(alpha));
  }
  return out;
}

namespace {

// libpng's write callback: the io pointer is the Bytes given to png_set_write_fn, so the stream
// grows in memory.
void AppendToBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// A palette picture stores one index per pixel; colour types not listed, such as RGB with alpha,
// take 4.
int ChannelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Writes the most significant byte first, so 13 becomes 00 00 00 0D.
void PutBigEndian32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// A bitwise CRC, least significant bit first: 0u - (crc & 1u) is all ones only when the low bit is
// set, so the constant is XORed in only then.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

void PutChunk(Bytes& out, const PngChunk& chunk) {
  // The length field may be a declared value unlike the body, but the whole body is written
  // regardless.
  PutBigEndian32(out, chunk.declaredLength.value_or(static_cast<std::uint32_t>(chunk.body.size())));
  // The CRC covers the type and body, not the length field, so it starts after the length.
  const std::size_t start = out.size();
  out.insert(out.end(), chunk.type, chunk.type + 4);
  out.insert(out.end(), chunk.body.begin(), chunk.body.end());
  // badCrc flips one bit, so the stored CRC is wrong by exactly that bit.
  PutBigEndian32(out, Crc32(out.data() + start, out.size() - start) ^ (chunk.badCrc ? 1u : 0u));
}

}  // namespace

Bytes WritePng(const Rgba& picture, int colourType, int bitDepth, bool interlaced,
               std::optional<std::uint32_t> transparentRgb) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendToBytes, NoFlush);
  png_set_IHDR(png, info, picture.width, picture.height, bitDepth, colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

  const std::size_t pixelCount = std::size_t(picture.width) * picture.height;
  std::vector<png_color> palette;
  Bytes indices;
  // The palette holds colours in first-seen order, found by linear search: colours A, B, A give
  // palette {A, B} and indices 0, 1, 0.
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (std::size_t i = 0; i < pixelCount; ++i) {
      const std::uint8_t* p = &picture.samples[i * 4];
      std::size_t found = 0;
      while (found < palette.size() &&
             !(palette[found].red == p[0] && palette[found].green == p[1] &&
               palette[found].blue == p[2])) {
        ++found;
      }
      if (found == palette.size()) {
        palette.push_back(png_color{p[0], p[1], p[2]});
      }
      indices.push_back(static_cast<std::uint8_t>(found));
    }
    // Set before png_write_info, so PLTE is written with the header chunks.
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  png_color_16 transparent{};
  if (transparentRgb) {
    // 16-bit tRNS values are the 8-bit ones times 257, so FF becomes FFFF.
    const int scale = bitDepth == 16 ? 257 : 1;
    transparent.red = static_cast<png_uint_16>(((*transparentRgb >> 16) & 0xFF) * scale);
    transparent.green = static_cast<png_uint_16>(((*transparentRgb >> 8) & 0xFF) * scale);
    transparent.blue = static_cast<png_uint_16>((*transparentRgb & 0xFF) * scale);
    // Only a colour is marked; no per-index alpha table is given.
    png_set_tRNS(png, info, nullptr, 0, &transparent);
  }
  png_write_info(png, info);

  const int channels = ChannelsOf(colourType);
  const int bytesPerSample = bitDepth / 8;
  // Rows are packed without padding: 37 pixels of 16-bit RGB take 37 * 3 * 2 = 222 bytes.
  const std::size_t rowBytes = std::size_t(picture.width) * channels * bytesPerSample;
  Bytes image(rowBytes * picture.height);
  for (std::size_t i = 0; i < pixelCount; ++i) {
    const std::uint8_t* p = &picture.samples[i * 4];
    std::uint8_t values[4];
    // Grey takes red, grey with alpha takes red and alpha, and the rest copies all four bytes;
    // channels decides how many are used, so RGB ignores alpha.
    switch (colourType) {
      case PNG_COLOR_TYPE_PALETTE:
        values[0] = indices[i];
        break;
      case PNG_COLOR_TYPE_GRAY:
        values[0] = p[0];
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        values[0] = p[0];
        values[1] = p[3];
        break;
      default:
        std::memcpy(values, p, 4);
    }
    for (int c = 0; c < channels; ++c) {
      // Because rows are packed, the pixel index runs straight across row ends.
      std::uint8_t* sample = &image[(i * channels + c) * bytesPerSample];
      sample[0] = values[c];
      if (bytesPerSample == 2) {
        sample[1] = values[c];  // v * 257: the 16-bit twin of the 8-bit value
      }
    }
  }
  // png_write_image takes one pointer per row, rowBytes apart in image.
  std::vector<png_bytep> rows(picture.height);
  for (int y = 0; y < picture.height; ++y) {
    rows[y] = &image[y * rowBytes];
  }
  png_write_image(png, rows.data());
  // Writes the trailing chunks, ending with IEND.
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes WritePngWithChunks(std::uint32_t width, std::uint32_t height, int bitDepth,
                         int colourType, const std::vector<PngChunk>& chunks, bool interlaced) {
  // The fixed PNG signature.
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBigEndian32(header, width);
  PutBigEndian32(header, height);
  header.push_back(static_cast<std::uint8_t>(bitDepth));
  header.push_back(static_cast<std::uint8_t>(colourType));
  // Compression and filter method 0, then interlace method 1 (Adam7) or 0, making the 13-byte IHDR
  // body.
  header.insert(header.end(), {0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  PutChunk(out, {"IHDR", header});
  for (const PngChunk& chunk : chunks) {
    PutChunk(out, chunk);
  }
  return out;
}

Bytes WritePngChunks(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                     const Bytes& idat) {
  return WritePngWithChunks(width, height, bitDepth, colourType,
                            {{"IDAT", idat}, {"IEND", {}}});
}

Bytes ZlibStoredPrefix(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  // Empty raw gives only the two header bytes.
  for (std::size_t at = 0; at < raw.size();) {
    // Stored blocks hold at most 65535 bytes: 70000 bytes become blocks of 65535 and 4465.
    const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
    out.push_back(0x00);  // not final, stored
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    // NLEN is the one's complement of LEN, both low byte first: 4465 gives 71 11 then 8E EE.
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + length);
    at += length;
  }
  return out;
}

Bytes ZlibStored(const Bytes& raw) {
  Bytes out = ZlibStoredPrefix(raw);
  out.insert(out.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});  // an empty final stored block
  // Adler-32 over raw: for bytes 1, 2 it gives a = 4, b = 6, written as 00 06 00 04.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian32(out, (b << 16) | a);
  return out;
}

Bytes WriteJpeg(const Rgba& picture, const JpegOptions& options) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* block = nullptr;
  unsigned long blockSize = 0;
  // The library allocates block as output grows; it is copied and freed at the end.
  jpeg_mem_dest(&cinfo, &block, &blockSize);
  cinfo.image_width = picture.width;
  cinfo.image_height = picture.height;
  cinfo.input_components = options.components;
  cinfo.in_color_space = options.components == 1   ? JCS_GRAYSCALE
                         : options.components == 3 ? JCS_RGB
                                                   : JCS_CMYK;
  // Defaults come first, since they would overwrite the colour space, quality and sampling set
  // below.
  jpeg_set_defaults(&cinfo);
  if (options.components == 4 && options.ycck) {
    jpeg_set_colorspace(&cinfo, JCS_YCCK);
  }
  // TRUE holds quantisation steps to 8-bit values, so the tables stay baseline.
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (options.fullChroma && options.components == 3) {
    // Luminance sampled 1 x 1 like the chroma components gives 4:4:4.
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
  }
  cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
  cinfo.optimize_coding = options.optimizeHuffman ? TRUE : FALSE;
  // cinfo.scan_info points into script, which must stay alive until compression finishes.
  std::vector<jpeg_scan_info> script;
  for (const JpegScan& scan : options.scans) {
    jpeg_scan_info info{};
    info.comps_in_scan = static_cast<int>(scan.components.size());
    std::copy(scan.components.begin(), scan.components.end(), info.component_index);
    info.Ss = scan.Ss;
    info.Se = scan.Se;
    info.Ah = scan.Ah;
    info.Al = scan.Al;
    script.push_back(info);
  }
  // A script of one's own takes precedence over progressive.
  if (!script.empty()) {
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
  } else if (options.progressive) {
    jpeg_simple_progression(&cinfo);
  }
  jpeg_start_compress(&cinfo, TRUE);
  // Each row keeps the first components bytes of every RGBA pixel: grey keeps red, and CMYK keeps
  // all four.
  Bytes row(std::size_t(picture.width) * options.components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* source =
        &picture.samples[std::size_t(cinfo.next_scanline) * picture.width * 4];
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < options.components; ++c) {
        row[std::size_t(x) * options.components + c] = source[x * 4 + c];
      }
    }
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(block, block + blockSize);
  std::free(block);
  return out;
}

Bytes ReferenceDecodeJpeg(const Bytes& stream, int* width, int* height) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream.data(), stream.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // Output dimensions and components are known only after jpeg_start_decompress.
  const int components = cinfo.output_components;
  *width = static_cast<int>(cinfo.output_width);
  *height = static_cast<int>(cinfo.output_height);
  Bytes row(std::size_t(*width) * components);
  Bytes out;
  out.reserve(std::size_t(*width) * *height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rowPointer = row.data();
    jpeg_read_scanlines(&cinfo, &rowPointer, 1);
    for (int x = 0; x < *width; ++x) {
      const std::uint8_t* s = &row[std::size_t(x) * components];
      if (components == 1) {
        out.insert(out.end(), {s[0], s[0], s[0], 255});
      } else {
        // Colour output is R, G, B; it is stored reversed, with alpha 255.
        out.insert(out.end(), {s[2], s[1], s[0], 255});
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

std::size_t FindMarker(const Bytes& stream, std::uint8_t code) {
  // Walks the header segments from SOI up to the first SOS.
  std::size_t at = 2;
  while (at + 4 <= stream.size() && stream[at] == 0xFF) {
    // The code is checked before the SOS stop, so asking for 0xDA finds the first scan header.
    if (stream[at + 1] == code) {
      return at;
    }
    if (stream[at + 1] == 0xDA) {
      break;
    }
    at += 2 + ((std::size_t(stream[at + 2]) << 8) | stream[at + 3]);
  }
  return std::string::npos;
}

Bytes Decoded::Pixels() const {
  const std::uint8_t* begin = pixels.get();
  // A null block gives no bytes; otherwise width x height x 4 are copied.
  return begin == nullptr ? Bytes{} : Bytes(begin, begin + std::size_t(width) * height * 4);
}

Decoded RunDecoder(DecodeFunction decode, const std::uint8_t* data, std::size_t size) {
  static std::uint8_t marker;
  // The outputs start at sentinels: a static byte's address and -7. After a failure, any value the
  // decoder wrote, even null or 0, makes outputsUntouched false.
  std::uint8_t* pixels = &marker;
  int width = -7;
  int height = -7;
  int bitsPerPixel = -7;
  Decoded result;
  result.ok = decode(data, static_cast<std::uint32_t>(size), &pixels, &width, &height,
                     &bitsPerPixel);
  if (result.ok) {
    // On success the block is handed to MallocBlock, sized in size_t.
    result.pixels = MallocBlock(pixels, std::size_t(width) * std::size_t(height) * 4);
    result.width = width;
    result.height = height;
    result.bitsPerPixel = bitsPerPixel;
  } else {
    result.outputsUntouched = pixels == &marker && width == -7 && height == -7 &&
                              bitsPerPixel == -7;
  }
  return result;
}

}  // namespace marrowby::test
