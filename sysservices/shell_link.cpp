#include "sysservices/shell_link.h"

#include <array>
#include <cerrno>
#include <string>


namespace marrowby {
namespace {

// ShellLinkHeader, 76 bytes.
constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::array<std::uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00,
                                                     0x00, 0x00, 0xC0, 0x00, 0x00, 0x00,
                                                     0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint16_t kHotkeyShiftControl = 0x0300;

// LinkInfo with the optional Unicode offsets, so its header is 0x24 bytes.
constexpr std::uint32_t kLinkInfoHeaderSize = 0x24;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
// VolumeID: size, drive type, serial number, label offset, then an empty label.
constexpr std::uint32_t kVolumeIdSize = 0x11;
constexpr std::uint32_t kDriveFixed = 3;

class ByteWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(std::uint8_t(v));
    U8(std::uint8_t(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(std::uint16_t(v));
    U16(std::uint16_t(v >> 16));
  }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void Bytes(const std::uint8_t* data, std::size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::string AnsiCopy(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back('?');
      // A surrogate pair is one character.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] < 0xE000) {
        ++i;
      }
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeShellLink(std::u16string_view targetPath,
                                          std::uint8_t hotkeyKey) {
  const std::string ansi = AnsiCopy(targetPath);

  // LinkInfo layout: header, VolumeID, LocalBasePath, CommonPathSuffix (empty),
  // LocalBasePathUnicode, CommonPathSuffixUnicode (empty).
  const std::uint32_t volumeIdOffset = kLinkInfoHeaderSize;
  const std::uint32_t localBasePathOffset = volumeIdOffset + kVolumeIdSize;
  const std::uint32_t commonPathSuffixOffset = localBasePathOffset + std::uint32_t(ansi.size()) + 1;
  const std::uint32_t localBasePathUnicodeOffset = commonPathSuffixOffset + 1;
  const std::uint32_t commonPathSuffixUnicodeOffset =
      localBasePathUnicodeOffset + 2 * (std::uint32_t(targetPath.size()) + 1);
  const std::uint32_t linkInfoSize = commonPathSuffixUnicodeOffset + 2;

  ByteWriter out;
  out.U32(kHeaderSize);
  out.Bytes(kLinkClsid.data(), kLinkClsid.size());
  out.U32(kHasLinkInfo | kIsUnicode);
  out.U32(0);    // file attributes
  out.Zeros(24); // creation, access and write times
  out.U32(0);    // file size
  out.U32(0);    // icon index
  out.U32(kShowNormal);
  out.U16(hotkeyKey == 0 ? 0 : std::uint16_t(hotkeyKey | kHotkeyShiftControl));
  out.Zeros(2 + 4 + 4);  // reserved

  out.U32(linkInfoSize);
  out.U32(kLinkInfoHeaderSize);
  out.U32(kVolumeIdAndLocalBasePath);
  out.U32(volumeIdOffset);
  out.U32(localBasePathOffset);
  out.U32(0);  // no network link
  out.U32(commonPathSuffixOffset);
  out.U32(localBasePathUnicodeOffset);
  out.U32(commonPathSuffixUnicodeOffset);

  out.U32(kVolumeIdSize);
  out.U32(kDriveFixed);
  out.U32(0);     // drive serial number
  out.U32(0x10);  // volume label offset: the label follows this 16-byte part
  out.U8(0);      // empty label

  out.Bytes(reinterpret_cast<const std::uint8_t*>(ansi.data()), ansi.size());
  out.U8(0);
  out.U8(0);  // common path suffix: empty
  for (char16_t c : targetPath) out.U16(c);
  out.U16(0);
  out.U16(0);  // common path suffix, Unicode: empty

  out.U32(0);  // terminal block of the extra data
  return out.Take();
}

}  // namespace marrowby
