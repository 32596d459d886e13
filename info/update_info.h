#pragma once
// The update manifest: a version, a free text, the style word and up to
// 10000 items, each a file of the installation with its size, MD5 digest and
// download URL. Its text form is a small XML-like list:
//
//   <list style="400" version="1.2.3.4" text="...">
//   <item action="0" file="bin/x.so" size="10" md5="0123..." url="http://..."/>
//   </list>
//
// every line ending with CR LF. Reading finds the pieces by substring search
// (an attribute starts exactly with ` name="` and its value ends at the next
// quotation mark), so values are written as they are and must hold neither
// '"' nor '>'. After every parse the manifest keeps the MD5 of the text it
// was parsed from; the update check compares it with the one recorded at
// installation. See docs/client-records.md.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "info/fixed_text.h"
#include "info/info.h"

namespace marrowby {

inline constexpr std::uint32_t kMaxUpdateItems = 10000;

struct UpdateItem {
  std::int32_t action = 0;  // carried, never interpreted
  std::int32_t size = 0;
  char16_t file[512] = {};  // relative to the installation directory, '/' between levels
  char16_t url[768] = {};
  char16_t md5[34] = {};  // hexadecimal, either case
};

class IUpdateInfo : public IInfo {
 public:
  // Downloads url (plus a cache-buster) and parses it in either byte form.
  virtual bool FetchManifest(const char16_t* url) = 0;
  virtual void ClearItems() = 0;
  virtual std::uint32_t GetItemCount() const = 0;
  // Takes ownership of item; -1 (and item not taken) for null or when 10000
  // items are held. Returns the item's index.
  virtual int AddItem(UpdateItem* item) = 0;
  // -1 for a null text, a size of 0 or when full.
  virtual int AddFileItem(const char16_t* file, std::int32_t size, const char16_t* md5,
                          const char16_t* url) = 0;
  // Adds an item for every non-empty file under localDir (see
  // CUpdateInfo::AddDirectoryTree); returns the count of files met.
  virtual std::uint32_t AddDirectory(const char16_t* urlBase, const char16_t* localDir,
                                     const char16_t* filePrefix) = 0;
  virtual UpdateItem* GetItem(std::uint32_t index) const = 0;
  virtual UpdateItem* ItemAt(std::uint32_t index) const = 0;
  // Exact, case-sensitive match on file; -1 when absent.
  virtual int FindItem(const char16_t* file) const = 0;
  // Sum of the items' sizes modulo 2^32.
  virtual std::uint32_t GetTotalSize() const = 0;
  virtual const char16_t* GetMd5() const = 0;
  virtual const char16_t* SetMd5(const char16_t* text) = 0;
  virtual const char16_t* GetText() const = 0;
  virtual const char16_t* SetText(const char16_t* text) = 0;
  virtual const char16_t* GetVersion() const = 0;
  virtual const char16_t* SetVersion(const char16_t* text) = 0;
  // True when every item's file under directory has the item's size and
  // digest; otherwise false with the first bad item's index in *outBadIndex.
  virtual bool VerifyFiles(const char16_t* directory, std::uint32_t* outBadIndex) const = 0;
};

// Why one item's file does or does not match it.
enum class ItemCheck {
  Ok,
  BadName,  // empty, absolute, or holding a ".." level: it would leave the directory
  Missing,  // cannot be examined (absent, unreadable, not a regular file)
  Size,
  Digest,
};
ItemCheck CheckItemFile(const char16_t* directory, const UpdateItem& item);
const char* ItemCheckText(ItemCheck check);

class CUpdateInfo final : public IUpdateInfo {
 public:
  // Style 0, no items, empty text and digest, version "0.0.0.0".
  CUpdateInfo();
  ~CUpdateInfo() override;
  CUpdateInfo(const CUpdateInfo&) = delete;
  CUpdateInfo& operator=(const CUpdateInfo&) = delete;

  // Items take '\' in file names as '/'. A text with more than 10000 items
  // fails; an item list that ends early (no "<item", no '>', a value
  // without its closing quotation mark) does not.
  bool ParseText(const char16_t* text) override;
  // Why the text last given to ParseText is not a whole manifest as
  // WriteText writes one: the header or an item lacks one of its
  // attributes, an item's action or size is not a decimal number or its
  // md5 not 32 hex digits, an "<item" could not be read, or "</list>" is
  // missing.
  // Empty when it is whole. ParseText accepts such a text all the same;
  // whoever records or verifies a manifest should refuse it.
  const std::string& ParseDamage() const { return parseDamage; }
  // Why the last FetchManifest failed, in words (the fetch's own reason,
  // or what came back when it is no manifest); empty after a success.
  const std::string& FetchFailure() const { return fetchFailure; }
  // Writes the whole text and its NUL, or nothing (0) when it does not fit
  // in room. Returns the characters written, the NUL included.
  std::uint32_t WriteText(char16_t* buffer, std::uint32_t room) const override;
  // Characters WriteText needs, the NUL included.
  std::size_t TextLength() const;

  // Sized from the manifest rather than a fixed buffer; a text that cannot
  // be written fails and leaves the old file or resource as it was.
  std::uint32_t SaveToResource(const char16_t* file, platform::LPCWSTR type, platform::WORD id,
                               bool scramble) const override;
  std::uint32_t SaveToFile(const char16_t* path, bool scramble) const override;

  bool FetchManifest(const char16_t* url) override;
  void ClearItems() override;
  std::uint32_t GetItemCount() const override { return itemCount; }
  int AddItem(UpdateItem* item) override;
  int AddFileItem(const char16_t* file, std::int32_t size, const char16_t* md5,
                  const char16_t* url) override;
  std::uint32_t AddDirectory(const char16_t* urlBase, const char16_t* localDir,
                             const char16_t* filePrefix) override;
  UpdateItem* GetItem(std::uint32_t index) const override;
  UpdateItem* ItemAt(std::uint32_t index) const override { return GetItem(index); }
  int FindItem(const char16_t* file) const override;
  std::uint32_t GetTotalSize() const override;
  const char16_t* GetMd5() const override { return md5.Get(); }
  const char16_t* SetMd5(const char16_t* value) override { return md5.Assign(value).Get(); }
  const char16_t* GetText() const override { return text.Get(); }
  const char16_t* SetText(const char16_t* value) override { return text.Assign(value).Get(); }
  const char16_t* GetVersion() const override { return version.Get(); }
  const char16_t* SetVersion(const char16_t* value) override {
    return version.Assign(value).Get();
  }
  bool VerifyFiles(const char16_t* directory, std::uint32_t* outBadIndex) const override;

  // AddDirectory with a report. Walks localDir depth first, each folder's
  // entries in the byte order of their names, so the same tree gives the
  // same manifest on any file system; a symbolic link to a directory is
  // never followed (a link to a file counts as that file). Each file gets
  // the item (prefix/name, size, upper-case MD5, urlBase/name with the name
  // percent-encoded as UTF-8); empty files are counted but not listed. A
  // name holding '"' or '>' cannot be written into the text, and one
  // holding '\' would be read back with '/': such a name is refused (a
  // directory with all below it), not counted, and its path relative to
  // localDir goes to *refused when given. leaveOut (UTF-8, may be empty)
  // names a file that is not listed, nor the safe writer's temporary files
  // beside it: the manifest's own output when it is written into the tree.
  // 0 for a null or empty urlBase or localDir, or a urlBase or prefix
  // holding '"' or '>'.
  std::uint32_t AddDirectoryTree(const char16_t* urlBase, const char16_t* localDir,
                                 const char16_t* filePrefix,
                                 std::vector<std::u16string>* refused,
                                 const std::string& leaveOut = {});

 private:
  // Serialised bytes in a buffer sized for this manifest; empty on failure.
  std::vector<std::uint8_t> SerializeWhole(bool scramble) const;

  // Grows with the items (at most kMaxUpdateItems): every process makes one
  // manifest, and 80 KB of empty slots cost it 20 fresh pages.
  std::vector<std::unique_ptr<UpdateItem>> items;
  std::uint32_t itemCount = 0;  // items.size()
  XFixedText<512> text;
  XFixedText<128> version;
  XFixedText<33> md5;
  std::string parseDamage;
  std::string fetchFailure;
};

}  // namespace marrowby
