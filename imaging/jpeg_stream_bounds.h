#pragma once
// What a JPEG header commits a decoder to, read before anything is allocated,
// and whether the bytes behind the header could code what it claims. Each
// refusal comes with its reason in words.
//
// Memory: the output picture (width x height x 4) and, when the stream has
// several scans, the library's buffer of every coefficient of the picture
// (64 coefficients of 2 bytes for each 8 x 8 block). Everything else the
// library keeps is a few rows of samples.
//
// Bytes: only some coding processes spend a least number of bits on a block.
//  - Sequential Huffman (baseline, extended): every block of every component
//    costs its DC code and its end-of-block code, at least 1 bit each.
//  - Progressive Huffman: a DC scan codes every block of its components with
//    at least 1 bit (a code, or a refinement bit); AC scans skip whole runs of
//    blocks with one end-of-band code, so they promise nothing.
//  - Arithmetic coding can code a block in far less than a bit: no floor; the
//    memory budget and the scan limit bound such streams.

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <string>

#include <jpeglib.h>

#include "platform/base/result.h"

namespace marrowby::jpeg_bounds {

struct HeaderCost {
  std::uint64_t pictureBytes = 0;
  std::uint64_t coefficientBytes = 0;  // 0 for a stream of one scan
  std::uint64_t Total() const { return pictureBytes + coefficientBytes; }
};

// For a header read by jpeg_read_header; `multipleScans` is jpeg_has_multiple_scans().
HeaderCost CostOfHeader(const jpeg_decompress_struct& cinfo, bool multipleScans);

// Whether `scanBytes`, the bytes from the first scan on, could code the blocks
// the header claims under its coding process; the failure says why not.
platform::Result<> ScanBytesCanCodeBlocks(const jpeg_decompress_struct& cinfo,
                                          std::uint64_t scanBytes);

// "12.5 MiB": figures in refusals.
std::string Mebibytes(std::uint64_t bytes);

}  // namespace marrowby::jpeg_bounds
