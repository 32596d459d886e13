#pragma once
// IInfo: the base of the client framework's records (user, client, update
// manifest). A record is a style word plus fields; it reads itself from
// attribute text and travels in one of two byte forms:
//
//   plain      FF FE, then the text in UTF-16LE;
//   scrambled  FF FD FD FF, u32 L, u16 S, then L bytes of UTF-16LE text
//              (no mark) scrambled with key S * 65536 + L and (L mod 4) + 3
//              passes, S being InfoChecksum(0, text bytes).
//
// Byte forms are little-endian whatever the host. See docs/client-records.md.
#include <cstddef>
#include <cstdint>

#include "platform/resources/resources.h"

namespace marrowby {

// Size of the buffer a record is serialised into before it goes to a file or
// a resource.
inline constexpr std::uint32_t kInfoSaveBufferSize = 2 * 1024 * 1024;
// Chinese (Simplified): the language records are stored under in resources.
inline constexpr platform::WORD kInfoResourceLanguage = 0x804;

class IInfo {
 public:
  // Destroys a record made with new; never used on the process-wide ones.
  virtual void Release();

  virtual std::uint32_t GetStyle() const;
  virtual void SetStyle(std::uint32_t style);
  // True when every bit of bits is set (so true for 0).
  virtual bool HasStyle(std::uint32_t bits) const;
  virtual void AddStyle(std::uint32_t bits);
  virtual void RemoveStyle(std::uint32_t bits);

  // Opens a file carrying a resource pack (nothing in it runs) and loads
  // resource id of type from it.
  virtual bool LoadFromLibrary(const char16_t* path, platform::LPCWSTR type, platform::UINT id);
  virtual bool LoadFromModule(platform::HMODULE module, platform::LPCWSTR type,
                              platform::WORD id);
  // Stores the record as resource (type, id, language 0x804) of file,
  // keeping its other resources. Returns the bytes stored, 0 on failure.
  virtual std::uint32_t SaveToResource(const char16_t* file, platform::LPCWSTR type,
                                       platform::WORD id, bool scramble) const;
  virtual bool LoadFromFile(const char16_t* path);
  // Returns the bytes written, 0 on failure.
  virtual std::uint32_t SaveToFile(const char16_t* path, bool scramble) const;

  // Decodes either byte form from count bytes and parses its text. Never
  // reads outside the block. A scrambled block whose checksum does not match
  // leaves the record untouched.
  virtual bool ParseBytes(const std::uint8_t* bytes, std::size_t count);
  // Writes either byte form into buffer; returns the bytes written.
  virtual std::uint32_t SerializeBytes(std::uint8_t* buffer, std::uint32_t capacity,
                                       bool scramble) const;

  // Base: reads "style" (hex, one leading '#' allowed). False for null.
  virtual bool ParseText(const char16_t* text);
  // Base: writes "style=#XXXXXXXX;" and CR LF unless the style is 0. Returns
  // the characters written, never more than room.
  virtual std::uint32_t WriteText(char16_t* buffer, std::uint32_t room) const;

  virtual ~IInfo() = default;

 protected:
  IInfo() = default;
  IInfo(const IInfo&) = default;
  IInfo& operator=(const IInfo&) = default;

  // The carriers' last step, shared by every record: the bytes replace the
  // file whole (a failure leaves the old one), or become resource (type, id,
  // 0x804) of file. Return count, or 0 on failure.
  static std::uint32_t SaveBytesToFile(const char16_t* path, const std::uint8_t* bytes,
                                       std::uint32_t count);
  static std::uint32_t SaveBytesToResource(const char16_t* file, platform::LPCWSTR type,
                                           platform::WORD id, const std::uint8_t* bytes,
                                           std::uint32_t count);

  std::uint32_t style = 0;
};

}  // namespace marrowby
