/*
 * Reads, writes, builds and checks the update manifest: a list header with style, version and text
 * attributes, followed by item elements with action, file, size, md5 and url. ParseText scans the
 * text with bounded searches into the header fields and the owned item vector, keeps the first
 * sign of damage in parseDamage and stores the MD5 of the text it read. TextLength and WriteText
 * both run WriteManifest, once only counting and once writing, so a write is all or nothing.
 * AddDirectoryTree walks a local folder and adds one item per file, while CheckItemFile and
 * VerifyFiles compare items with files on disk.
 */
#include "info/update_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "info/attribute_text.h"
#include "info/wide_text.h"
#include "platform/base/atomic_file.h"
#include "platform/base/folder_listing.h"
#include "platform/base/percent_encoding.h"
#include "platform/base/utf.h"
#include "sysservices/internet.h"
#include "sysservices/md5.h"

namespace marrowby {
namespace {

using std::u16string_view;

constexpr std::size_t kUrlBufferSize = 1024;  // the fetch's URL with its cache-buster

template <std::size_t N>
void CopyCut(char16_t (&field)[N], const char16_t* value, std::size_t count) {
  count = std::min(count, N - 1);
  std::copy(value, value + count, field);
  field[count] = 0;
}

template <std::size_t N>
void CopyCut(char16_t (&field)[N], const char16_t* value) {
  // Measures the value to its NUL, then cuts it as above.
  CopyCut(field, value, Length16(value));
}

// Bounded substring search: the first occurrence of needle lying wholly
// within [from, end), or null.
const char16_t* Find(const char16_t* from, const char16_t* end, u16string_view needle) {
  // A range shorter than the needle gives null before any search; std::search returns end when
  // there is no match, which is mapped to null below.
  if (from == nullptr || end - from < std::ptrdiff_t(needle.size())) return nullptr;
  const char16_t* hit = std::search(from, end, needle.begin(), needle.end());
  return hit == end ? nullptr : hit;
}

// An attribute's value inside [from, end): after ` name="` up to the next
// quotation mark. Absent: *found stays false and the result is true. A value
// without its closing mark before end gives false.
struct Value {
  const char16_t* start = nullptr;
  std::size_t length = 0;
};
bool FindValue(const char16_t* from, const char16_t* end, u16string_view prefix, bool& found,
               Value& value) {
  // Reset first, so a flag reused across calls never keeps an earlier true.
  found = false;
  const char16_t* at = Find(from, end, prefix);
  if (at == nullptr) return true;
  const char16_t* start = at + prefix.size();
  // The closing mark is looked for only up to end, the '>' of the header or item, so a quotation
  // mark beyond it cannot close the value.
  const char16_t* close = std::find(start, end, u'"');
  if (close == end) return false;
  found = true;
  value = {start, std::size_t(close - start)};
  return true;
}

// Writes into buffer when it has room, or only counts when buffer is null.
class TextSink {
 public:
  TextSink(char16_t* buffer, std::size_t room) : buffer_(buffer), room_(room) {}
  void Put(u16string_view s) {
    // The space left is room_ minus used_, floored at zero so it cannot wrap. A piece that does
    // not fit is skipped but still counted: with room 10 and 8 used, a 3-unit piece is not copied,
    // used_ becomes 11, and every later piece sees no space.
    if (buffer_ != nullptr && s.size() <= room_ - std::min(room_, used_)) {
      std::copy(s.begin(), s.end(), buffer_ + used_);
    }
    // Counting goes on past the room, so Used() always gives the full length, which is what
    // TextLength relies on.
    used_ += s.size();
  }
  void Attribute(u16string_view name, u16string_view value) {
    // The leading space and the opening quotation mark match the ` name="` prefixes ParseText
    // searches for.
    Put(u" ");
    Put(name);
    Put(u"=\"");
    Put(value);
    Put(u"\"");
  }
  std::size_t Used() const { return used_; }

 private:
  char16_t* buffer_;
  std::size_t room_;
  std::size_t used_ = 0;
};

void WriteManifest(TextSink& sink, std::uint32_t style, const XFixedText<128>& version,
                   const XFixedText<512>& text,
                   const std::vector<std::unique_ptr<UpdateItem>>& items,
                   std::uint32_t count) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  char16_t styleText[9];
  std::size_t styleLength = 0;
  // Hex digits with leading zeros dropped; the digit at shift 0 is always kept. Style 0xA0 gives
  // "a0", and style 0 gives "0".
  for (int shift = 28; shift >= 0; shift -= 4) {
    const unsigned digit = (style >> shift) & 0xF;
    if (digit != 0 || styleLength != 0 || shift == 0) styleText[styleLength++] = kHex[digit];
  }
  sink.Put(u"<list");
  sink.Attribute(u"style", {styleText, styleLength});
  sink.Attribute(u"version", {version.Get(), std::size_t(version.Length())});
  sink.Attribute(u"text", {text.Get(), std::size_t(text.Length())});
  sink.Put(u">\r\n");
  // Shared by every number: FormatDecimal fills it and returns the length, and Attribute consumes
  // the view before the next call overwrites it.
  char16_t number[12];
  for (std::uint32_t i = 0; i < count; ++i) {
    const UpdateItem* item = items[i].get();
    // Null items are skipped in both the counting and the writing pass, so the two passes agree.
    if (item == nullptr) continue;
    sink.Put(u"<item");
    sink.Attribute(u"action", {number, FormatDecimal(number, item->action)});
    sink.Attribute(u"file", item->file);
    sink.Attribute(u"size", {number, FormatDecimal(number, item->size)});
    sink.Attribute(u"md5", item->md5);
    sink.Attribute(u"url", item->url);
    sink.Put(u"/>\r\n");
  }
  sink.Put(u"</list>\r\n");
  // The NUL is counted, so TextLength and WriteText include it and SerializeWhole's byte size
  // covers its two bytes.
  sink.Put({u"", 1});  // the NUL
}

bool IsWritableValue(u16string_view value) {
  // A '"' would end a value early for the reader, and a '>' would end the header or the item
  // early.
  return value.find_first_of(u"\">") == u16string_view::npos;
}

std::u16string WithSlash(const char16_t* text) {
  // Null gives an empty text, which stays empty, so an absent prefix adds nothing.
  std::u16string s = text != nullptr ? text : u"";
  if (!s.empty() && s.back() != u'/') s.push_back(u'/');
  return s;
}

// '"' and '>' would end a value or an item early; the reader turns '\'
// into '/', so such a name could never be found or verified.
bool IsListableName(u16string_view name) {
  return IsWritableValue(name) && name.find(u'\\') == u16string_view::npos;
}

struct TreeWalk {
  CUpdateInfo& manifest;
  std::vector<std::u16string>* refused;
  // The file left out (with the writer's temporaries beside it): its
  // folder's identity and its name.
  bool leaving = false;
  platform::FolderIdentity leaveFolder = {};
  std::string leaveName = {};

  // Splits the path at its last '/': "out/m.xml" gives folder "out/" and name "m.xml", and "m.xml"
  // gives folder ".". The folder is kept by identity, so any spelling of the same folder matches
  // during the walk.
  void LeaveOut(const std::string& path) {
    if (path.empty()) return;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    // No folder: nothing there to leave out.
    if (!platform::IdentifyFolder(folder, leaveFolder)) return;
    leaving = true;
    leaveName = path.substr(slash == std::string::npos ? 0 : slash + 1);
  }

  void Refuse(const std::u16string& relative) {
    if (refused != nullptr) refused->push_back(relative);
  }

  // url, dir and prefix end with '/' (prefix may be empty); relative is the
  // path below the walk's top, for reports.
  std::uint32_t Walk(const std::u16string& url, const std::string& dir,
                     const std::u16string& prefix, const std::u16string& relative) {
    platform::FolderListing listing;
    // A folder that cannot be listed adds nothing.
    if (!platform::ListFolder(dir, listing)) return 0;
    platform::FolderIdentity here;
    // Only the folder whose identity matches the left-out file's folder skips that name and its
    // temporaries; an equal name in another folder is listed.
    const bool holdsLeftOut =
        leaving && platform::IdentifyFolder(dir, here) && here == leaveFolder;
    std::uint32_t count = 0;
    for (const platform::FolderEntry& entry : listing.entries) {
      const std::string& raw = entry.name;
      if (holdsLeftOut &&
          (raw == leaveName || platform::IsTemporaryFileOf(raw, leaveName))) {
        continue;
      }
      // A link counts as what it names, unless that is a directory: following
      // one could loop for ever or pull in a tree from elsewhere.
      const bool isDir = entry.kind == platform::EntryKind::Folder;
      // Entries of kind Other are dropped as well.
      if ((entry.link && isDir) || entry.kind == platform::EntryKind::Other) continue;

      const std::u16string name = platform::Utf8ToUtf16(raw);
      const std::u16string path = relative + name;
      // A name that does not survive UTF-8 to UTF-16 and back, or that is not listable, is
      // reported instead of listed; a refused folder is reported with a trailing '/' and is not
      // entered.
      if (platform::Utf16ToUtf8(name) != raw || !IsListableName(name)) {
        Refuse(isDir ? path + u"/" : path);
        continue;
      }
      // The URL carries the percent-encoded raw name, while the item's file keeps the decoded
      // UTF-16 name.
      const std::u16string urlName = url + platform::Utf8ToUtf16(platform::PercentEncode(raw));
      if (isDir) {
        // Each of the four paths grows by the folder's name and a '/', and the subtree's count is
        // added to this level's.
        count += Walk(urlName + u"/", dir + raw + "/", prefix + name + u"/", path + u"/");
        continue;
      }
      const std::u16string file = platform::Utf8ToUtf16(dir + raw);
      char16_t digest[33] = {};
      Md5HexOfFile(digest, file.c_str(), true);
      // The size is cut to its low 32 bits and read as int32, which is the same conversion
      // CheckItemFile applies. AddFileItem refuses a size of 0.
      manifest.AddFileItem((prefix + name).c_str(), std::int32_t(std::uint32_t(entry.size)),
                           digest, urlName.c_str());
      ++count;  // empty files are met, not listed
    }
    return count;
  }
};

// "N bytes starting with "<!DOCTYPE html>..."", for a reply that is no manifest.
std::string DescribeBody(const std::uint8_t* body, std::uint32_t size) {
  std::string text = std::to_string(size) + (size == 1 ? " byte" : " bytes");
  if (size == 0) return text;
  std::string start;
  // At most 24 bytes are shown, and a control or non-ASCII byte is shown as \xNN: a body starting
  // CR LF "<html" shows as "\x0D\x0A<html".
  for (std::uint32_t i = 0; i < size && i < 24; ++i) {
    const char c = char(body[i]);
    if (c < 0x20 || c > 0x7E) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(body[i]));
      start += hex;
    } else {
      start += c;
    }
  }
  return text + " starting with \"" + start + (size > 24 ? "...\"" : "\"");
}

bool EqualsNoCase(const char16_t* a, const char16_t* b) {
  // Folds ASCII letters only, which is enough for hex digests. The strings match only when both
  // end together, so "ab" and "abc" differ.
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  return *a == *b;
}

bool LeavesDirectory(u16string_view file) {
  // An empty or absolute name, or any ".." level, counts as leaving: "a/../b" leaves, "a..b" does
  // not.
  if (file.empty() || file.front() == u'/') return true;
  // The loop runs while start <= size so that the last level is checked even when it is empty, as
  // in "a/".
  for (std::size_t start = 0; start <= file.size();) {
    std::size_t end = file.find(u'/', start);
    if (end == u16string_view::npos) end = file.size();
    if (file.substr(start, end - start) == u"..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

ItemCheck CheckItemFile(const char16_t* directory, const UpdateItem& item) {
  // The checks go from cheapest to dearest: the name, then a regular file, then the size, and the
  // digest is computed only when the size already matches.
  if (directory == nullptr || LeavesDirectory(item.file)) return ItemCheck::BadName;
  const std::u16string path = WithSlash(directory) + item.file;
  platform::EntryKind kind = platform::EntryKind::Other;
  std::uint64_t size = 0;
  if (!platform::StatusOfPath(platform::Utf16ToUtf8(path), kind, size) ||
      kind != platform::EntryKind::File) {
    return ItemCheck::Missing;
  }
  // The size is compared after the same 32-bit cut AddDirectoryTree stores.
  if (std::int32_t(std::uint32_t(size)) != item.size) return ItemCheck::Size;
  char16_t digest[33] = {};
  // A file that cannot be read for hashing counts as missing.
  if (!Md5HexOfFile(digest, path.c_str(), true)) return ItemCheck::Missing;
  // Either case matches, since IsWrittenDigest accepts upper- and lower-case hex digits.
  return EqualsNoCase(digest, item.md5) ? ItemCheck::Ok : ItemCheck::Digest;
}

const char* ItemCheckText(ItemCheck check) {
  switch (check) {
    case ItemCheck::Ok: return "ok";
    case ItemCheck::BadName: return "name leaves the directory";
    case ItemCheck::Missing: return "missing";
    case ItemCheck::Size: return "size differs";
    case ItemCheck::Digest: return "digest differs";
  }
  return "?";
}

CUpdateInfo::CUpdateInfo() : version(u"0.0.0.0") {}

CUpdateInfo::~CUpdateInfo() { ClearItems(); }

void CUpdateInfo::ClearItems() {
  // items owns the items through unique_ptr, so clearing it deletes them; itemCount must follow
  // it.
  items.clear();
  itemCount = 0;
}

int CUpdateInfo::AddItem(UpdateItem* item) {
  // Ownership passes to the manifest only when an index is returned; on -1 the caller still owns
  // item. The index is the count before the increment.
  if (item == nullptr || itemCount >= kMaxUpdateItems) return -1;
  try {
    items.emplace_back(item);
  } catch (const std::bad_alloc&) {
    return -1;  // the caller keeps the item, as for a full manifest
  }
  return int(itemCount++);
}

int CUpdateInfo::AddFileItem(const char16_t* file, std::int32_t size, const char16_t* digest,
                             const char16_t* url) {
  // A size of 0 is refused, which is how empty files met by the walk stay out of the list.
  if (file == nullptr || digest == nullptr || url == nullptr || size == 0) return -1;
  auto* item = new (std::nothrow) UpdateItem{};
  if (item == nullptr) return -1;
  // The item is placed first and filled in place, so a full or failing manifest costs no copying.
  const int index = AddItem(item);
  if (index < 0) {
    delete item;
    return -1;
  }
  CopyCut(item->file, file);
  CopyCut(item->md5, digest);
  CopyCut(item->url, url);
  item->size = size;
  return index;
}

UpdateItem* CUpdateInfo::GetItem(std::uint32_t index) const {
  // The item stays owned by the manifest, and an index past itemCount gives null.
  return index < itemCount ? items[index].get() : nullptr;
}

int CUpdateInfo::FindItem(const char16_t* file) const {
  if (file == nullptr) return -1;
  const u16string_view wanted = file;
  for (std::uint32_t i = 0; i < itemCount; ++i) {
    // The comparison is exact and case-sensitive, and null slots are passed over.
    if (items[i] && wanted == u16string_view(items[i]->file)) return int(i);
  }
  return -1;
}

std::uint32_t CUpdateInfo::GetTotalSize() const {
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < itemCount; ++i) {
    // Null slots add nothing, and each size is added as an unsigned 32-bit value.
    if (items[i]) total += std::uint32_t(items[i]->size);
  }
  return total;
}

namespace {

// The values WriteText writes: a decimal int32 (FormatDecimal: an optional
// '-', then digits, no leading zero) and an MD5 of 32 hex digits.
bool IsWrittenNumber(std::u16string_view value) {
  // "-2147483648" is accepted, while "2147483648", "007", "+5" and "-0" are not; the 10-digit
  // limit keeps the magnitude well inside 64 bits.
  const bool negative = !value.empty() && value.front() == u'-';
  if (negative) value.remove_prefix(1);
  if (value.empty() || value.size() > 10) return false;
  if (value.size() > 1 && value.front() == u'0') return false;
  std::uint64_t magnitude = 0;
  for (char16_t c : value) {
    if (c < u'0' || c > u'9') return false;
    magnitude = magnitude * 10 + (c - u'0');
  }
  if (negative && magnitude == 0) return false;  // "-0"
  return magnitude <= (negative ? 0x80000000u : 0x7FFFFFFFu);
}

bool IsWrittenDigest(std::u16string_view value) {
  if (value.size() != 32) return false;
  for (char16_t c : value) {
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return false;
  }
  return true;
}

// A value for a message: at most 40 characters, UTF-8.
std::string Quoted(std::u16string_view value) {
  // The value is cut at 40 units before conversion, and "..." marks the cut.
  const bool cut = value.size() > 40;
  return "\"" + platform::Utf16ToUtf8(std::u16string(value.substr(0, 40))) + (cut ? "...\"" : "\"");
}

}  // namespace

bool CUpdateInfo::ParseText(const char16_t* source) {
  // Cleared first, even for null input, so it describes only this call.
  parseDamage.clear();
  if (source == nullptr) return false;
  // Items go before the list is found: a text without "<list" returns false with no items, but
  // with the header fields unchanged.
  ClearItems();
  const char16_t* const end = source + Length16(source);

  const char16_t* list = Find(source, end, u"<list");
  if (list == nullptr) return false;
  // 5 is the length of "<list", so the header's attributes are searched from the unit after it up
  // to its first '>'.
  const char16_t* afterList = list + 5;
  const char16_t* headerEnd = std::find(afterList, end, u'>');
  if (headerEnd == end) return false;

  bool found = false;
  Value value;
  // A value left unclosed inside the header fails the whole parse; a missing attribute only notes
  // the first of style, version and text that is absent.
  if (!FindValue(afterList, headerEnd, u" style=\"", found, value)) return false;
  const char* missingHeader = found ? nullptr : "style";
  if (found) {
    const std::u16string digits(value.start, value.length);
    // The value is copied so that Wcstoul16 reads a NUL-terminated text holding only the value's
    // digits.
    SetStyle(Wcstoul16(digits.c_str(), 16));
  }
  if (!FindValue(afterList, headerEnd, u" version=\"", found, value)) return false;
  if (!found && missingHeader == nullptr) missingHeader = "version";
  // AssignCounted keeps a value of up to 128 characters whole, while a longer one is cut to 127: a
  // 200-character version keeps 127.
  if (found) version.AssignCounted(value.start, std::int32_t(value.length));
  if (!FindValue(afterList, headerEnd, u" text=\"", found, value)) return false;
  if (!found && missingHeader == nullptr) missingHeader = "text";
  if (found) text.AssignCounted(value.start, std::int32_t(value.length));

  static constexpr const char* kItemAttributes[] = {"action", "file", "size", "md5", "url"};
  std::string itemDamage;  // the first item read without one of its attributes
  const char16_t* at = headerEnd + 1;
  // Each pass reads one item and resumes after its '>'; an item without a closing '>' ends the
  // list.
  while (at < end) {
    const char16_t* item = Find(at, end, u"<item");
    if (item == nullptr) break;
    const char16_t* from = item + 5;
    const char16_t* close = std::find(from, end, u'>');
    if (close == end) break;

    Value action{}, file{}, size{}, digest{}, url{};
    bool has[5] = {};
    // A value left unclosed inside the item stops the reading; items read so far stay.
    if (!FindValue(from, close, u" action=\"", has[0], action) ||
        !FindValue(from, close, u" file=\"", has[1], file) ||
        !FindValue(from, close, u" size=\"", has[2], size) ||
        !FindValue(from, close, u" md5=\"", has[3], digest) ||
        !FindValue(from, close, u" url=\"", has[4], url)) {
      break;  // the item is dropped and the list ends; not a failure
    }
    auto entry = std::unique_ptr<UpdateItem>(new (std::nothrow) UpdateItem{});
    // A failed allocation fails the parse, and the items added so far stay in the list.
    if (!entry) return false;
    // Numbers stop at the closing quotation mark, which is no digit.
    if (has[0]) entry->action = Wtoi16(action.start);
    if (has[2]) entry->size = Wtoi16(size.start);
    if (has[1]) {
      CopyCut(entry->file, file.start, file.length);
      // Manifests made on Windows separate levels with '\'.
      std::replace(std::begin(entry->file), std::end(entry->file), u'\\', u'/');
    }
    if (has[3]) CopyCut(entry->md5, digest.start, digest.length);
    if (has[4]) CopyCut(entry->url, url.start, url.length);
    if (AddItem(entry.get()) < 0) return false;  // more than 10000 items
    // AddItem now owns the item, so the unique_ptr must let go of it before it goes out of scope.
    entry.release();
    // itemCount already counts this item, so it is the item's 1-based number: a third item without
    // md5 gives "item 3 has no md5". Only the first damaged item is kept.
    for (int i = 0; i < 5 && itemDamage.empty(); ++i) {
      if (!has[i]) {
        itemDamage = "item " + std::to_string(itemCount) + " has no " + kItemAttributes[i];
      }
    }
    // A value the writer never writes: the item would be read as something
    // else (a size of "12x" as 12, an MD5 holding 'Z' as a digest that
    // differs) and a file judged against it would seem changed.
    const auto checkValue = [&](bool present, const Value& value, const char* name,
                                bool (*written)(std::u16string_view), const char* shape) {
      const std::u16string_view text(value.start, value.length);
      if (itemDamage.empty() && present && !written(text)) {
        itemDamage = "item " + std::to_string(itemCount) + " has " + name + "=" + Quoted(text) +
                     ", not " + shape;
      }
    };
    checkValue(has[0], action, "action", IsWrittenNumber, "a number");
    checkValue(has[2], size, "size", IsWrittenNumber, "a number");
    checkValue(has[3], digest, "md5", IsWrittenDigest, "32 hex digits");
    at = close + 1;
  }

  // Not a failure for the reader (callers rely on early ends), but a sign
  // of a cut or altered text: WriteText always writes every attribute and
  // closes the list, and every "<item" it writes can be read.
  const char16_t* listEnd = Find(at, end, u"</list>");
  // Only one reason is kept, in this order: a missing header attribute, a damaged item, an unread
  // "<item" before the list's end, and finally a missing "</list>".
  if (missingHeader != nullptr) {
    parseDamage = std::string("the list has no ") + missingHeader;
  } else if (!itemDamage.empty()) {
    parseDamage = itemDamage;
  } else if (Find(at, listEnd != nullptr ? listEnd : end, u"<item") != nullptr) {
    parseDamage = "item " + std::to_string(itemCount + 1) + " cannot be read (" +
                  std::to_string(itemCount) + " read before it)";
  } else if (listEnd == nullptr) {
    parseDamage = "it ends before </list> (" + std::to_string(itemCount) + " items read)";
  }

  char16_t digestText[33] = {};
  // The digest covers the text's units as they lie in memory, up to its first NUL.
  if (!Md5HexOfBytes(digestText, source, std::size_t(end - source) * sizeof(char16_t))) {
    return false;
  }
  // md5 is set only when the parse succeeds.
  md5.Assign(digestText);
  return true;
}

std::size_t CUpdateInfo::TextLength() const {
  // A null buffer makes the sink only count.
  TextSink counter(nullptr, 0);
  WriteManifest(counter, style, version, text, items, itemCount);
  return counter.Used();
}

std::uint32_t CUpdateInfo::WriteText(char16_t* buffer, std::uint32_t room) const {
  if (buffer == nullptr || room == 0) return 0;
  // Measured first, so that a text that does not fit writes nothing at all.
  const std::size_t needed = TextLength();
  // needed includes the NUL, so room must hold it too.
  if (needed > room) return 0;
  TextSink sink(buffer, room);
  WriteManifest(sink, style, version, text, items, itemCount);
  return std::uint32_t(sink.Used());
}

std::vector<std::uint8_t> CUpdateInfo::SerializeWhole(bool scramble) const {
  const std::size_t header = scramble ? 10 : 2;
  // The buffer is sized to fit the text exactly, unlike the base's fixed 2 MiB: 100 text units
  // scrambled need 10 + 200 = 210 bytes.
  const std::size_t size = header + 2 * TextLength();
  // SerializeBytes takes a 32-bit capacity, so a larger size is refused here.
  if (size > 0xFFFFFFFFu) return {};
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return {};
  }
  // Anything short of the whole text is a failure, never an empty record.
  if (SerializeBytes(bytes.data(), std::uint32_t(size), scramble) != size) return {};
  return bytes;
}

std::uint32_t CUpdateInfo::SaveToFile(const char16_t* path, bool scramble) const {
  if (path == nullptr) return 0;
  // An empty vector stands for every failure, so nothing is written then.
  const std::vector<std::uint8_t> bytes = SerializeWhole(scramble);
  if (bytes.empty()) return 0;
  return SaveBytesToFile(path, bytes.data(), std::uint32_t(bytes.size()));
}

std::uint32_t CUpdateInfo::SaveToResource(const char16_t* file, platform::LPCWSTR type,
                                          platform::WORD id, bool scramble) const {
  if (file == nullptr) return 0;
  const std::vector<std::uint8_t> bytes = SerializeWhole(scramble);
  if (bytes.empty()) return 0;
  return SaveBytesToResource(file, type, id, bytes.data(), std::uint32_t(bytes.size()));
}

bool CUpdateInfo::FetchManifest(const char16_t* url) {
  // Cleared first, so it names only this call's failure.
  fetchFailure.clear();
  if (url == nullptr) {
    fetchFailure = "no URL";
    return false;
  }
  char16_t target[kUrlBufferSize];
  if (!AppendCacheBuster(url, target, kUrlBufferSize)) {  // never a cut URL
    fetchFailure = "the URL with its cache-buster is longer than " +
                   std::to_string(kUrlBufferSize - 1) + " characters";
    return false;
  }
  CInternet internet;
  if (!internet.FetchUrl(target)) {
    fetchFailure = internet.LastFailureText();
    return false;
  }
  // ParseBytes chooses the byte form from the bytes themselves; a failure there is reported with
  // the start of the reply.
  if (ParseBytes(internet.buffer, internet.received)) return true;
  fetchFailure = "not a manifest in either byte form: " +
                 DescribeBody(internet.buffer, internet.received);
  return false;
}

std::uint32_t CUpdateInfo::AddDirectory(const char16_t* urlBase, const char16_t* localDir,
                                        const char16_t* filePrefix) {
  return AddDirectoryTree(urlBase, localDir, filePrefix, nullptr);
}

std::uint32_t CUpdateInfo::AddDirectoryTree(const char16_t* urlBase, const char16_t* localDir,
                                            const char16_t* filePrefix,
                                            std::vector<std::u16string>* refused,
                                            const std::string& leaveOut) {
  // A null or empty URL base or folder adds nothing.
  if (urlBase == nullptr || urlBase[0] == 0 || localDir == nullptr || localDir[0] == 0) return 0;
  // The URL base and the prefix begin every url and file value, so they are checked once here;
  // each name is checked during the walk.
  if (!IsWritableValue(urlBase) || (filePrefix != nullptr && !IsWritableValue(filePrefix))) {
    return 0;
  }
  TreeWalk walk{*this, refused};
  // An empty leaveOut leaves nothing out.
  walk.LeaveOut(leaveOut);
  // The walk starts with an empty relative path and returns the number of files met.
  return walk.Walk(WithSlash(urlBase), platform::Utf16ToUtf8(WithSlash(localDir)),
                   WithSlash(filePrefix), u"");
}

bool CUpdateInfo::VerifyFiles(const char16_t* directory, std::uint32_t* outBadIndex) const {
  if (directory == nullptr) return false;
  // The check stops at the first failing item, and the index is written only then; null slots are
  // skipped.
  for (std::uint32_t i = 0; i < itemCount; ++i) {
    if (items[i] && CheckItemFile(directory, *items[i]) != ItemCheck::Ok) {
      if (outBadIndex != nullptr) *outBadIndex = i;
      return false;
    }
  }
  return true;
}

}  // namespace marrowby
