#pragma once
// The file half of saving a card, shared by the dialog and the command line.
#include <string>

#include "imaging/image.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_spans.h"
#include "platform/base/atomic_file.h"
#include "platform/base/result.h"

namespace marrowby {

// A card's JPEG stream: its spans may lie in the module's template, so a
// card made from a module's template must not outlive the module.
using CardJpeg = JpegSpans;

// How a card is encoded: baseline at the given quality with the library's
// tables, and every pixel its own chroma (4:4:4), so that a piece of the
// card decodes to the same pixels alone as in the whole picture (the coded
// composition relies on it), and the texts' coloured edges stay sharp.
JpegEncoding CardJpegEncoding(int quality);

// The canvas as one JPEG stream (CardJpegEncoding, no restart markers).
bool EncodeCardJpeg(const IImage& canvas, int quality, CardJpeg& jpeg);

// Writes an encoded card as a JPEG file, its spans in one gathered write.
// The stream goes to a new file beside the target, which replaces the
// target only once complete, so a failed write (disk full, no rights) leaves
// an existing file as it was; the failure's reason is short ("No such file
// or directory").
platform::Result<> WriteCardFile(const CardJpeg& jpeg, const std::string& utf8Path);
// The same, waiting for the disk as `flush` says.
platform::Result<> WriteCardFile(const CardJpeg& jpeg, const std::string& utf8Path,
                                 platform::DiskFlush flush);

}  // namespace marrowby
