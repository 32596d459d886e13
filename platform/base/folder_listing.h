#pragma once
// What a folder holds and what a path names, for walks that list a tree
// (an update manifest made from a folder) and checks of one file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marrowby::platform {

enum class EntryKind { File, Folder, Other };

// A folder's identity (device and inode; volume serial and file index on
// Windows): two paths to one folder give equal identities.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FolderIdentity&) const = default;
};

struct FolderEntry {
  // The raw bytes on POSIX (they need not be UTF-8); UTF-8 on Windows,
  // where a name with an unpaired surrogate ends with the byte 0xFF.
  std::string name;
  // A link is taken as what it names: kind and size are its target's; a
  // link whose target is missing is left out of the listing.
  EntryKind kind = EntryKind::Other;
  bool link = false;
  std::uint64_t size = 0;
};

struct FolderListing {
  // In byte order of the names, "." and ".." left out: the system's order
  // (hash order on ext4, newest first on tmpfs) must not show through.
  std::vector<FolderEntry> entries;
};

// false (errno set) when the folder cannot be opened or read.
bool ListFolder(std::string_view utf8Folder, FolderListing& listing);

// The identity of the folder at a path; false when there is none. (Asked
// apart from the listing: on Windows it costs a volume query.)
bool IdentifyFolder(std::string_view utf8Folder, FolderIdentity& identity);

// What a path names, links followed; false when nothing is there.
bool StatusOfPath(std::string_view utf8Path, EntryKind& kind, std::uint64_t& size);

}  // namespace marrowby::platform
