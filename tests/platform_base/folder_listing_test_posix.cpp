// A folder's entries in byte order, links taken as what they name.
#include "platform/base/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace marrowby::platform {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is written and closed at the end of the statement, before
// anything lists it.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FolderListing, EntriesInByteOrderLinksAsTheirTargets) {
  const test::ScratchFolder dir("folder-listing");
  const fs::path& top = dir.path();
  fs::create_directory(top / "sub");
  Write(top / "b.txt", "12345");
  Write(top / "B.txt", "");
  Write(top / "\xE4\xB8\xAD.txt", "x");  // 中: after every ASCII name
  Write(top / "\xFF", "raw");            // not UTF-8: listed as its bytes
  fs::create_symlink("b.txt", top / "link-to-file");
  fs::create_directory_symlink("sub", top / "link-to-folder");
  fs::create_symlink("nowhere", top / "dangling");  // names nothing: left out
  // A FIFO is neither file nor folder; it is expected to list as EntryKind::Other.
  ASSERT_EQ(mkfifo((top / "fifo").c_str(), 0600), 0);

  struct Expected {
    const char* name;
    EntryKind kind;
    bool link;
    std::uint64_t size;
  };
  // Byte order puts "B.txt" (0x42) before "b.txt" (0x62), and the names led by 0xE4 and 0xFF after
  // every ASCII name. Nine entries are made but eight are expected, because the dangling link is
  // left out.
  const Expected expected[] = {
      {"B.txt", EntryKind::File, false, 0},
      {"b.txt", EntryKind::File, false, 5},
      {"fifo", EntryKind::Other, false, 0},
      {"link-to-file", EntryKind::File, true, 5},
      {"link-to-folder", EntryKind::Folder, true, 0},
      {"sub", EntryKind::Folder, false, 0},
      {"\xE4\xB8\xAD.txt", EntryKind::File, false, 1},
      {"\xFF", EntryKind::File, false, 3},
  };
  FolderListing listing;
  ASSERT_TRUE(ListFolder(top.string(), listing));
  ASSERT_EQ(listing.entries.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const FolderEntry& entry = listing.entries[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(entry.kind, expected[i].kind);
    EXPECT_EQ(entry.link, expected[i].link);
    // Sizes are compared only for files; folder and FIFO sizes are not asserted.
    if (entry.kind == EntryKind::File) {
      EXPECT_EQ(entry.size, expected[i].size);
    }
  }

  // One folder reached by two paths is one identity; another is another.
  FolderIdentity sub, viaLink, topId;
  ASSERT_TRUE(IdentifyFolder((top / "sub").string(), sub));
  ASSERT_TRUE(IdentifyFolder((top / "link-to-folder").string(), viaLink));
  // "sub/.." resolves to top itself, a different folder from sub.
  ASSERT_TRUE(IdentifyFolder(top.string() + "/sub/..", topId));
  EXPECT_EQ(sub, viaLink);
  EXPECT_FALSE(sub == topId);
  EXPECT_FALSE(IdentifyFolder((top / "b.txt").string(), sub)) << "a file is no folder";

  EntryKind kind = EntryKind::Other;
  std::uint64_t size = 0;
  ASSERT_TRUE(StatusOfPath((top / "link-to-file").string(), kind, size));
  EXPECT_EQ(kind, EntryKind::File);
  EXPECT_EQ(size, 5u);
  // errno is cleared first so that the value checked is the one set by the failing call, not one
  // left over.
  errno = 0;
  EXPECT_FALSE(StatusOfPath((top / "dangling").string(), kind, size));
  EXPECT_EQ(errno, ENOENT);

  errno = 0;
  EXPECT_FALSE(ListFolder((top / "b.txt").string(), listing));
  EXPECT_EQ(errno, ENOTDIR);
  // The failed listing leaves entries empty, even though the same listing held eight entries from
  // the earlier call.
  EXPECT_TRUE(listing.entries.empty());
}

}  // namespace
}  // namespace marrowby::platform
