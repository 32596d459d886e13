/*
 * Tests CUpdateInfo, the update manifest. The tests cover parsing its <list>/<item> text with its
 * limits and ParseDamage diagnostics, and writing it back in the same layout. They also cover
 * saving and loading through files and resources, checking installed files against items, building
 * items from a directory tree, and fetching over HTTP from a local server. Results are compared
 * mostly through Written, which captures WriteText's output including its final NUL. Heap items
 * given to AddItem are taken over by the manifest, while a refused item stays the caller's to
 * delete.
 */
#include "info/update_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "tests/sysservices/local_http_server.h"
#include "tests/sysservices/test_support.h"

namespace marrowby {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

std::u16string Written(const CUpdateInfo& manifest) {
  // TextLength already counts the final NUL, so the 16 extra characters are slack. The string is
  // then cut to the count WriteText returns.
  std::u16string out(manifest.TextLength() + 16, u'#');
  out.resize(manifest.WriteText(out.data(), std::uint32_t(out.size())));
  return out;
}

// Builds one item line in the writer's layout, with fixed action, md5 and url values.
std::u16string ItemLine(const std::u16string& file, int size) {
  return u"<item action=\"0\" file=\"" + file + u"\" size=\"" +
         Utf8ToUtf16(std::to_string(size)) + u"\" md5=\"M\" url=\"U\"/>\r\n";
}

// A version 9 header followed by items named f0, f1 and so on, each of size 1, then the closing
// tag.
std::u16string ListOf(int items) {
  std::u16string text = u"<list version=\"9\">\r\n";
  for (int i = 0; i < items; ++i) text += ItemLine(u"f" + Utf8ToUtf16(std::to_string(i)), 1);
  return text + u"</list>\r\n";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(UpdateInfo, NewManifestHoldsTheDefaults) {
  CUpdateInfo manifest;
  EXPECT_EQ(manifest.GetStyle(), 0u);
  EXPECT_EQ(manifest.GetItemCount(), 0u);
  EXPECT_EQ(std::u16string(manifest.GetVersion()), u"0.0.0.0");
  EXPECT_EQ(std::u16string(manifest.GetText()), u"");
  EXPECT_EQ(std::u16string(manifest.GetMd5()), u"");
  // GetItem beyond the item count returns null.
  EXPECT_EQ(manifest.GetItem(0), nullptr);
}

TEST(UpdateInfo, ParsesHeaderItemsAndDigestOfTheWholeText) {
  const std::u16string text =
      u"<list version=\"1.2.3.4\" text=\"hi\">\r\n"
      u"<item action=\"2\" file=\"a\\b.dll\" size=\"10\" md5=\"0123\" url=\"u\"/>\r\n"
      u"</list>\r\n";
  CUpdateInfo manifest;
  ASSERT_TRUE(manifest.ParseText(text.c_str()));
  // Header attributes are found by name, so the same values come back in any order.
  EXPECT_EQ(std::u16string(manifest.GetVersion()), u"1.2.3.4");
  EXPECT_EQ(std::u16string(manifest.GetText()), u"hi");
  ASSERT_EQ(manifest.GetItemCount(), 1u);
  const UpdateItem* item = manifest.GetItem(0);
  EXPECT_EQ(item->action, 2);
  EXPECT_EQ(item->size, 10);
  EXPECT_EQ(std::u16string(item->file), u"a/b.dll");  // '\' read as '/'
  EXPECT_EQ(std::u16string(item->md5), u"0123");
  EXPECT_EQ(std::u16string(item->url), u"u");
  // MD5 of the text's UTF-16LE bytes, computed with Python's hashlib.
  EXPECT_EQ(std::u16string(manifest.GetMd5()), u"27D5E00F260942DA4AED66F9917E19F4");
}

TEST(UpdateInfo, ReaderIgnoresLayoutAndOrderButNeedsExactPrefixes) {
  CUpdateInfo manifest;
  // Accepted here: text before <list>, extra spaces, attributes in any order and an item closed by
  // </item>. Style is read as hex, so "4A0" gives 0x4A0.
  ASSERT_TRUE(manifest.ParseText(
      u"junk<list text=\"t\" style=\"4A0\"   version=\"v\">x<item url=\"U\" size=\"-7\" "
      u"file=\"F\"></item><item  file=\"spaced\" file =\"no\"/><item file=\"G\"/>"));
  EXPECT_EQ(manifest.GetStyle(), 0x4A0u);
  ASSERT_EQ(manifest.GetItemCount(), 3u);
  EXPECT_EQ(std::u16string(manifest.GetItem(0)->file), u"F");
  EXPECT_EQ(manifest.GetItem(0)->size, -7);
  EXPECT_EQ(std::u16string(manifest.GetItem(0)->url), u"U");
  // "  file=" still holds " file=\"" ; "file =" is not the prefix.
  EXPECT_EQ(std::u16string(manifest.GetItem(1)->file), u"spaced");
  EXPECT_EQ(std::u16string(manifest.GetItem(2)->file), u"G");
  // An item without a size attribute gets size 0.
  EXPECT_EQ(manifest.GetItem(2)->size, 0);
}

TEST(UpdateInfo, ParseFailuresAndEarlyEnds) {
  struct Case {
    const char16_t* text;
    bool ok;
    std::uint32_t items;
  };
  // Each parse drops the "old" item added below, so a failed parse ends with no items. An item
  // whose value cannot be closed ends the list early, but the parse still succeeds with the items
  // read before it.
  const Case cases[] = {
      {u"<item file=\"a\"/>", false, 0},                              // no "<list"
      {u"<list version=\"1.0", false, 0},                             // no header '>'
      {u"<list version=\"1.0>\r\n</list>", false, 0},                 // value runs past '>'
      {u"<list text=\"a\" version=\"1>\"", false, 0},                 // quote after '>'
      {u"<list>\r\n<item file=\"a\"/>\r\n<item file=\"b/>\r\n<item file=\"c\"/>", true, 1},
      {u"<list>\r\n<item file=\"a\"/>\r\n<item file=\"b\"", true, 1},  // no '>' after "<item"
      {u"<list>", true, 0},
  };
  for (const Case& c : cases) {
    CUpdateInfo manifest;
    manifest.AddFileItem(u"old", 1, u"", u"");
    EXPECT_EQ(manifest.ParseText(c.text), c.ok) << Utf16ToUtf8(c.text);
    EXPECT_EQ(manifest.GetItemCount(), c.items) << Utf16ToUtf8(c.text);
  }
  CUpdateInfo manifest;
  // A null text is refused.
  EXPECT_FALSE(manifest.ParseText(nullptr));
}

// An item as WriteText writes one, with the size and md5 given.
std::u16string ItemWith(const std::u16string& size, const std::u16string& md5) {
  return u"<item action=\"0\" file=\"b\" size=\"" + size + u"\" md5=\"" + md5 +
         u"\" url=\"U\"/>\r\n";
}

// The reader takes a cut or altered text as a shorter list; ParseDamage
// says so, for whoever must not record or verify such a manifest.

TEST(UpdateInfo, DamageOfATextThatIsNotWhole) {
  // The last hex letter is upper case and the rest lower case, so mixed case must still count as
  // 32 hex digits.
  const std::u16string kMd5 = u"5d41402abc4b2a76b9719d911017C592";
  const std::u16string head = u"<list style=\"0\" version=\"1.0\" text=\"\">\r\n";
  const std::u16string item1 =
      u"<item action=\"0\" file=\"a\" size=\"1\" md5=\"" + kMd5 + u"\" url=\"U\"/>\r\n";
  const std::u16string item2 = ItemWith(u"2", kMd5);
  const std::u16string whole = head + item1 + item2 + u"</list>\r\n";
  struct Case {
    const char* what;
    std::u16string text;
    std::uint32_t items;
    std::string damage;
  };
  // Truncated or altered text never changes ParseText's result. It shows only as fewer items or a
  // missing value, which ParseDamage names with a 1-based item number. The "<item" inside a quoted
  // name does not start a new item. A lost quote makes the url run into the next item, so neither
  // item is read.
  const Case cases[] = {
      {"whole", whole, 2, ""},
      {"no items", head + u"</list>\r\n", 0, ""},
      {"a name holding <item", head + u"<item action=\"0\" file=\"x<item\" size=\"1\" md5=\"" + kMd5 + u"\" "
                                      u"url=\"U\"/>\r\n</list>\r\n",
       1, ""},
      {"cut after an item", head + item1, 1, "it ends before </list> (1 items read)"},
      {"cut inside an item", head + item1 + item2.substr(0, 30), 1,
       "item 2 cannot be read (1 read before it)"},
      {"cut inside the first item", head + item1.substr(0, 40), 0,
       "item 1 cannot be read (0 read before it)"},
      {"a quote lost", head + u"<item action=\"0\" file=\"a\" size=\"1\" md5=\"" + kMd5 + u"\" url=\"U/>\r\n" +
                           item2 + u"</list>\r\n",
       0, "item 1 cannot be read (0 read before it)"},
      {"an item's name altered", head + item1 + u"<item action=\"0\" file=\"b\" sizE=\"2\" "
                                                 u"md5=\"" + kMd5 + u"\" url=\"U\"/>\r\n</list>\r\n",
       2, "item 2 has no size"},
      {"the header's version altered", u"<list style=\"0\" versioN=\"1.0\" text=\"\">\r\n</list>",
       0, "the list has no version"},
      {"the header's style altered", u"<list stylE=\"0\" version=\"1.0\" text=\"\">\r\n</list>",
       0, "the list has no style"},
      // Values the writer never writes: read as something else, a file
      // would seem changed ("size differs") where the list is.
      {"a size holding a letter", head + item1 + ItemWith(u"12x", kMd5) + u"</list>\r\n", 2,
       "item 2 has size=\"12x\", not a number"},
      {"an empty size", head + ItemWith(u"", kMd5) + u"</list>\r\n", 1,
       "item 1 has size=\"\", not a number"},
      {"a size past 32 bits", head + ItemWith(u"4294967296", kMd5) + u"</list>\r\n", 1,
       "item 1 has size=\"4294967296\", not a number"},
      {"a negative size, as the writer writes one past 2 GiB",
       head + ItemWith(u"-2147483648", kMd5) + u"</list>\r\n", 1, ""},
      {"an md5 holding a Z", head + ItemWith(u"2", u"5d41402abc4b2a76b9719d911017c59Z") +
       u"</list>\r\n", 1, "item 1 has md5=\"5d41402abc4b2a76b9719d911017c59Z\", not 32 hex digits"},
      {"an md5 one digit short", head + ItemWith(u"2", kMd5.substr(1)) + u"</list>\r\n", 1,
       "item 1 has md5=\"d41402abc4b2a76b9719d911017C592\", not 32 hex digits"},
      {"an action that is no number",
       head + u"<item action=\"x\" file=\"b\" size=\"2\" md5=\"" + kMd5 + u"\" url=\"U\"/>\r\n" +
           u"</list>\r\n",
       1, "item 1 has action=\"x\", not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUpdateInfo manifest;
    EXPECT_TRUE(manifest.ParseText(c.text.c_str())) << "the reader's result is unchanged";
    EXPECT_EQ(manifest.GetItemCount(), c.items);
    EXPECT_EQ(manifest.ParseDamage(), c.damage);
  }
  // A whole parse after a damaged one clears the damage.
  CUpdateInfo manifest;
  manifest.ParseText((head + item1).c_str());
  manifest.ParseText(whole.c_str());
  EXPECT_EQ(manifest.ParseDamage(), "");
}

TEST(UpdateInfo, FailedParseKeepsHeaderValuesReadBeforeTheFault) {
  CUpdateInfo manifest;
  manifest.SetText(u"before");
  // The version is stored as soon as its value closes. The text value never finds its closing
  // quote, so the parse fails and the earlier SetText value remains.
  EXPECT_FALSE(manifest.ParseText(u"<list version=\"2\" text=\"open>"));
  EXPECT_EQ(std::u16string(manifest.GetVersion()), u"2");
  EXPECT_EQ(std::u16string(manifest.GetText()), u"before");
}

TEST(UpdateInfo, LongValuesAreCutToTheirFields) {
  const std::u16string v200(200, u'v'), v128(128, u'w'), file(600, u'f'), url(900, u'u'),
      md5(40, u'm');
  CUpdateInfo manifest;
  // Overlong values do not fail the parse; each is cut to its own field.
  ASSERT_TRUE(manifest.ParseText((u"<list version=\"" + v200 + u"\"><item file=\"" + file +
                                  u"\" url=\"" + url + u"\" md5=\"" + md5 + u"\"/>")
                                     .c_str()));
  EXPECT_EQ(std::u16string(manifest.GetVersion()), v200.substr(0, 127));
  EXPECT_EQ(std::u16string(manifest.GetItem(0)->file), file.substr(0, 511));
  EXPECT_EQ(std::u16string(manifest.GetItem(0)->url), url.substr(0, 767));
  EXPECT_EQ(std::u16string(manifest.GetItem(0)->md5), md5.substr(0, 33));
  // A version of exactly 128 characters is kept whole, while the 200-character one above kept only
  // 127.
  ASSERT_TRUE(manifest.ParseText((u"<list version=\"" + v128 + u"\">").c_str()));
  EXPECT_EQ(std::u16string(manifest.GetVersion()), v128);
}

TEST(UpdateInfo, HoldsAtMostTenThousandItems) {
  CUpdateInfo manifest;
  // Exactly 10000 items parse. After that, both AddFileItem and AddItem return -1.
  ASSERT_TRUE(manifest.ParseText(ListOf(10000).c_str()));
  EXPECT_EQ(manifest.GetItemCount(), 10000u);
  EXPECT_EQ(manifest.AddFileItem(u"one more", 1, u"", u""), -1);
  auto* spare = new UpdateItem{};
  EXPECT_EQ(manifest.AddItem(spare), -1);  // not taken: still ours to free
  delete spare;
  EXPECT_EQ(manifest.GetItem(9999)->file, std::u16string(u"f9999"));

  // Past the limit the parse fails and the count stays at 10000.
  EXPECT_FALSE(manifest.ParseText(ListOf(10001).c_str()));
  EXPECT_EQ(manifest.GetItemCount(), 10000u);
}

TEST(UpdateInfo, ItemOperations) {
  CUpdateInfo manifest;
  // A null file, md5 or url, or a size of 0, makes AddFileItem return -1. Each accepted item
  // returns its index.
  EXPECT_EQ(manifest.AddItem(nullptr), -1);
  EXPECT_EQ(manifest.AddFileItem(nullptr, 1, u"", u""), -1);
  EXPECT_EQ(manifest.AddFileItem(u"a", 1, nullptr, u""), -1);
  EXPECT_EQ(manifest.AddFileItem(u"a", 1, u"", nullptr), -1);
  EXPECT_EQ(manifest.AddFileItem(u"a", 0, u"", u""), -1);
  EXPECT_EQ(manifest.AddFileItem(u"A.dll", 0x7FFFFFFF, u"d", u"u"), 0);
  EXPECT_EQ(manifest.AddFileItem(u"b.dll", 0x7FFFFFFF, u"d", u"u"), 1);
  EXPECT_EQ(manifest.AddFileItem(u"c.dll", 3, u"d", u"u"), 2);
  EXPECT_EQ(manifest.FindItem(u"a.dll"), -1);  // case-sensitive
  EXPECT_EQ(manifest.FindItem(u"A.dll"), 0);
  EXPECT_EQ(manifest.FindItem(u"c.dll"), 2);
  EXPECT_EQ(manifest.GetTotalSize(), 1u);  // 0x7FFFFFFF * 2 + 3 modulo 2^32
  EXPECT_EQ(manifest.ItemAt(2), manifest.GetItem(2));
  EXPECT_EQ(manifest.GetItem(3), nullptr);
  manifest.ClearItems();
  EXPECT_EQ(manifest.GetItemCount(), 0u);
  EXPECT_EQ(manifest.GetItem(0), nullptr);
  // SetMd5 returns the stored digest, cut to 32 characters.
  EXPECT_EQ(std::u16string(manifest.SetMd5(std::u16string(40, u'a').c_str())).size(), 32u);
}

TEST(UpdateInfo, WritesTheListLayout) {
  CUpdateInfo manifest;
  manifest.SetStyle(0x400);
  // The style is written in hex without a prefix, so 0x400 appears as "400". The text ends with CR
  // LF after </list> and the NUL that WriteText counts.
  EXPECT_EQ(Written(manifest),
            std::u16string(u"<list style=\"400\" version=\"0.0.0.0\" text=\"\">\r\n</list>\r\n") +
                u'\0');
  manifest.SetStyle(0);
  manifest.SetText(u"t");
  auto* item = new UpdateItem{};
  // The lowest int32 value checks that the writer prints the full sign and all digits. The empty
  // md5 and url are still written as empty attributes.
  item->action = -2147483647 - 1;
  item->size = -1;
  std::u16string(u"x/y").copy(item->file, 3);
  // AddItem takes ownership of the heap item, which is why it is never deleted here.
  ASSERT_EQ(manifest.AddItem(item), 0);
  manifest.AddFileItem(u"z", 5, u"ABC", u"http://h/z");
  EXPECT_EQ(Written(manifest),
            std::u16string(u"<list style=\"0\" version=\"0.0.0.0\" text=\"t\">\r\n"
                           u"<item action=\"-2147483648\" file=\"x/y\" size=\"-1\" md5=\"\" "
                           u"url=\"\"/>\r\n"
                           u"<item action=\"0\" file=\"z\" size=\"5\" md5=\"ABC\" "
                           u"url=\"http://h/z\"/>\r\n"
                           u"</list>\r\n") +
                u'\0');
}

TEST(UpdateInfo, WrittenTextParsesBackToTheSameManifest) {
  CUpdateInfo manifest;
  manifest.SetStyle(0xFFFFFFFF);
  manifest.SetVersion(u"3.1");
  manifest.SetText(u"新版本 ready");
  // A negative size, non-ASCII names and text, and a style with every bit set must all survive,
  // because the rewritten text must match character for character.
  manifest.AddFileItem(u"目录/文件.so", -5, u"0123456789abcdef0123456789ABCDEF", u"http://x/%E7");
  manifest.AddFileItem(u"b", 2147483647, u"", u"");
  CUpdateInfo back;
  const std::u16string text = Written(manifest);
  ASSERT_TRUE(back.ParseText(text.c_str()));
  EXPECT_EQ(back.GetStyle(), 0xFFFFFFFFu);
  EXPECT_EQ(Written(back), text);
}

// The room check covers every character, not 1380 per item: one item with
// every field full and both numbers at their longest needs 1382 for its
// line alone.
TEST(UpdateInfo, WriteNeverPassesTheRoom) {
  CUpdateInfo manifest;
  auto* item = new UpdateItem{};
  // Both numbers at the lowest int32 value print as 11 characters each, the longest an int32 can
  // take.
  item->action = item->size = -2147483647 - 1;
  std::fill(item->file, item->file + 511, u'f');
  std::fill(item->url, item->url + 767, u'u');
  std::fill(item->md5, item->md5 + 33, u'm');
  manifest.AddItem(item);
  const std::size_t needed = manifest.TextLength();
  ASSERT_GT(needed, 1382u);
  // Rooms of 1380 and 1382 are what a per-item estimate would allow, and needed - 1 is one
  // character short. Only the exact length succeeds, and each refusal writes nothing at all.
  for (std::size_t room : {std::size_t(1380), std::size_t(1382), needed - 1, needed}) {
    std::vector<char16_t> buffer(room + 8, u'#');
    const std::uint32_t n = manifest.WriteText(buffer.data(), std::uint32_t(room));
    EXPECT_EQ(n, room == needed ? needed : 0u) << room;
    if (n == 0) {
      EXPECT_EQ(buffer[0], u'#') << "nothing is written when it does not fit";
    }
    EXPECT_EQ(std::u16string(buffer.begin() + std::ptrdiff_t(room), buffer.end()), u"########")
        << room << ": nothing is written past the room given";
  }
  // A null buffer is refused even with ample room.
  EXPECT_EQ(manifest.WriteText(nullptr, 5000), 0u);
}

class UpdateInfoFiles : public ::testing::Test {
 protected:
  test::ScratchFolder dir_;
  std::u16string Path(const std::string& name) { return Utf8ToUtf16(dir_.File(name)); }
};

// 800 items with long names and URLs are larger than the records' 2 MiB
// save buffer; the manifest must still be saved whole, in both forms, to a
// file and as a resource.
TEST_F(UpdateInfoFiles, LargeManifestsSaveWhole) {
  CUpdateInfo manifest;
  const std::u16string url(767, u'u');
  const std::u16string longName(500, u'n');
  // Each item has a name of over 500 characters and a 767-character URL. Stored at two bytes a
  // character, 800 of them pass the 2 MiB save buffer.
  for (int i = 0; i < 800; ++i) {
    manifest.AddFileItem((longName + Utf8ToUtf16(std::to_string(i))).c_str(), i + 1,
                         u"00112233445566778899AABBCCDDEEFF", url.c_str());
  }
  ASSERT_GT(manifest.TextLength() * 2, kInfoSaveBufferSize);
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (bool scramble : {false, true}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    [&] {
      const std::u16string file = Path(scramble ? "s.xml" : "p.xml");
      const std::uint32_t n = manifest.SaveToFile(file.c_str(), scramble);
      // The saved size is the 2-byte mark or the 10-byte header, plus two bytes for each character
      // TextLength counts, NUL included.
      EXPECT_EQ(n, (scramble ? 10 : 2) + 2 * manifest.TextLength());
      CUpdateInfo back;
      ASSERT_TRUE(back.LoadFromFile(file.c_str()));
      EXPECT_EQ(back.GetItemCount(), 800u);
      // The sizes 1 to 800 sum to 800 × 801 / 2 = 320400.
      EXPECT_EQ(back.GetTotalSize(), 800u * 801u / 2u);
    }();
  }
  const std::u16string pack = Path("carrier.bin");
  WriteFile(dir_.File("carrier.bin"), "program bytes");
  // The carrier holds only program bytes and no resources, yet it must take more than 2 MiB.
  ASSERT_GT(manifest.SaveToResource(pack.c_str(), u"MANIFEST", 7, true), 2u * 1024 * 1024);
  CUpdateInfo back;
  ASSERT_TRUE(back.LoadFromLibrary(pack.c_str(), u"MANIFEST", 7));
  EXPECT_EQ(back.GetItemCount(), 800u);
}

TEST_F(UpdateInfoFiles, FailedSaveLeavesTheOldFile) {
  CUpdateInfo manifest;
  WriteFile(dir_.File("keep.xml"), "old");
  // Mode 0500 lets the owner read and enter the folder but not create or replace files in it.
  mkdir((dir_.File("ro")).c_str(), 0500);
  WriteFile(dir_.File("ro/keep.xml"), "old");
  EXPECT_EQ(manifest.SaveToFile(nullptr, false), 0u);
  // The save runs in a child that gives up root, since root would ignore the folder's mode. A
  // child that cannot drop privileges returns 0, so the refusal goes unobserved there.
  const int status = test::RunInChild([&] {
    if (!test::DropPrivileges()) return 0;  // cannot test the refusal as root
    return manifest.SaveToFile(Path("ro/keep.xml").c_str(), false) == 0 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  std::ifstream in(dir_.File("ro/keep.xml"));
  // The refused save must not truncate or replace the existing file.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(UpdateInfoFiles, VerifyFilesChecksNameSizeAndDigest) {
  mkdir((dir_.File("inst")).c_str(), 0700);
  mkdir((dir_.File("inst/sub")).c_str(), 0700);
  WriteFile(dir_.File("inst/sub/hello.txt"), "hello");
  // The same content outside inst, so an escaping name that reached it would match on size and
  // digest.
  WriteFile(dir_.File("secret"), "hello");
  // md5("hello"), as md5sum prints it.
  const char16_t* kHello = u"5d41402abc4b2a76b9719d911017c592";
  const std::u16string absolute = Path("secret");
  struct Case {
    const char16_t* file;
    std::int32_t size;
    const char16_t* md5;
    ItemCheck expected;
  };
  // A name that is a folder counts as missing. Empty names, names that climb out with "..", and
  // absolute names are reported as BadName.
  const Case cases[] = {
      {u"sub/hello.txt", 5, kHello, ItemCheck::Ok},  // case of the digest does not matter
      {u"sub/hello.txt", 5, u"5D41402ABC4B2A76B9719D911017C592", ItemCheck::Ok},
      {u"sub/hello.txt", 4, kHello, ItemCheck::Size},
      {u"sub/hello.txt", 5, u"5d41402abc4b2a76b9719d911017c593", ItemCheck::Digest},
      {u"sub/gone.txt", 5, kHello, ItemCheck::Missing},
      {u"sub", 5, kHello, ItemCheck::Missing},
      {u"", 5, kHello, ItemCheck::BadName},
      {u"../secret", 5, kHello, ItemCheck::BadName},
      {u"sub/../../secret", 5, kHello, ItemCheck::BadName},
      {absolute.c_str(), 5, kHello, ItemCheck::BadName},
  };
  const std::u16string inst = Path("inst");  // no final '/'
  for (const Case& c : cases) {
    UpdateItem item{};
    // The item is value-initialized, so every character after a copy stays zero and each field
    // stays NUL-terminated.
    std::u16string(c.file).copy(item.file, 511);
    item.size = c.size;
    std::u16string(c.md5).copy(item.md5, 33);
    EXPECT_EQ(CheckItemFile(inst.c_str(), item), c.expected) << Utf16ToUtf8(c.file);
  }

  CUpdateInfo manifest;
  manifest.AddFileItem(u"sub/hello.txt", 5, kHello, u"");
  EXPECT_TRUE(manifest.VerifyFiles(inst.c_str(), nullptr));
  // A trailing slash on the folder gives the same result.
  EXPECT_TRUE(manifest.VerifyFiles((inst + u"/").c_str(), nullptr));
  // The parse turns the backslashes into '/'. The second item therefore reads as ../secret and
  // fails as a bad name, while the first passes.
  manifest.ParseText(u"<list><item file=\"sub\\hello.txt\" size=\"5\" md5=\"5d41402abc4b2a76b9719d911017c592\"/>"
                     u"<item file=\"..\\secret\" size=\"5\" md5=\"5d41402abc4b2a76b9719d911017c592\"/>");
  std::uint32_t bad = 99;
  EXPECT_FALSE(manifest.VerifyFiles(inst.c_str(), &bad));
  // bad receives the number of failing items, here the single escaping one.
  EXPECT_EQ(bad, 1u);
  EXPECT_FALSE(manifest.VerifyFiles(nullptr, &bad));
}

TEST_F(UpdateInfoFiles, AddDirectoryListsTheTree) {
  const std::string top = dir_.File("tree");
  mkdir(top.c_str(), 0700);
  mkdir((top + "/子目录").c_str(), 0700);
  WriteFile(top + "/empty", "");
  WriteFile(top + "/five", "hello");
  WriteFile(top + "/子目录/中文 名.txt", "abc");
  WriteFile(top + "/bad\"quote", "x");
  WriteFile(top + "/back\\slash", "x");  // read back as back/slash: never found
  WriteFile(dir_.File("outside"), "outside");
  symlink("..", (top + "/loop").c_str());                      // a directory link: skipped
  symlink((dir_.File("outside")).c_str(), (top + "/alias").c_str());  // a file link: that file

  CUpdateInfo manifest;
  std::vector<std::u16string> refused;
  const std::u16string topW = Utf8ToUtf16(top);
  // The count of 4 covers the empty file, five, the Chinese-named file and the alias. The names
  // holding a quote or a backslash go to refused, and the link to ".." is skipped.
  EXPECT_EQ(manifest.AddDirectoryTree(u"http://h/base", topW.c_str(), u"pre", &refused), 4u);
  // Refused names come back as spelt on disk, in sorted order.
  ASSERT_EQ(refused, (std::vector<std::u16string>{u"back\\slash", u"bad\"quote"}));
  ASSERT_EQ(manifest.GetItemCount(), 3u);  // the empty file is counted, not listed

  const int five = manifest.FindItem(u"pre/five");
  ASSERT_GE(five, 0);
  EXPECT_EQ(manifest.GetItem(five)->size, 5);
  // Digests are written in upper-case hex. The prefix goes before the file name but not into the
  // URL.
  EXPECT_EQ(std::u16string(manifest.GetItem(five)->md5), u"5D41402ABC4B2A76B9719D911017C592");
  EXPECT_EQ(std::u16string(manifest.GetItem(five)->url), u"http://h/base/five");
  const int chinese = manifest.FindItem(u"pre/子目录/中文 名.txt");
  ASSERT_GE(chinese, 0);
  // Each path component is percent-encoded from its UTF-8 bytes, with space as %20, while the '/'
  // between components is kept.
  EXPECT_EQ(std::u16string(manifest.GetItem(chinese)->url),
            u"http://h/base/%E5%AD%90%E7%9B%AE%E5%BD%95/%E4%B8%AD%E6%96%87%20%E5%90%8D.txt");
  const int alias = manifest.FindItem(u"pre/alias");
  ASSERT_GE(alias, 0);
  // The file link is followed, so its size is that of the 7-byte target outside the tree.
  EXPECT_EQ(manifest.GetItem(alias)->size, 7);

  // The tree verifies against itself once the prefix is part of the folder.
  CUpdateInfo plain;
  // A base URL and a folder that both end in '/' still give the same 4 files.
  EXPECT_EQ(plain.AddDirectory(u"http://h/", (topW + u"/").c_str(), nullptr), 4u);
  EXPECT_TRUE(plain.VerifyFiles(topW.c_str(), nullptr));

  const struct {
    const char16_t* url;
    const char16_t* dir;
    const char16_t* prefix;
  } refusedCalls[] = {
      {nullptr, topW.c_str(), nullptr}, {u"", topW.c_str(), nullptr},
      {u"http://h", nullptr, nullptr},  {u"http://h", u"", nullptr},
      {u"http://h\"", topW.c_str(), nullptr}, {u"http://h", topW.c_str(), u"a>b"},
  };
  // A missing or empty URL or folder, a quote in the URL, or a '>' in the prefix makes
  // AddDirectory add nothing and return 0.
  for (const auto& c : refusedCalls) EXPECT_EQ(manifest.AddDirectory(c.url, c.dir, c.prefix), 0u);
}

// The same tree on two file systems: ext4 hands the names out in hash
// order, tmpfs newest first; the manifest (and so its digest) must not
// follow either.
TEST_F(UpdateInfoFiles, SameTreeGivesTheSameBytesOnAnyFileSystem) {
  const auto makeTree = [](const std::string& top) {
    mkdir(top.c_str(), 0700);
    mkdir((top + "/sub").c_str(), 0700);
    // Names are created out of order and include an upper-case B, so neither creation order nor
    // listing order matches the sorted one.
    for (const char* name : {"h", "c", "sub/z", "f", "a", "sub/y", "e", "b", "g", "d", "B"}) {
      WriteFile(top + "/" + name, name);
    }
  };
  const auto manifestOf = [](const std::string& top) {
    CUpdateInfo manifest;
    manifest.AddDirectory(u"http://h/app", Utf8ToUtf16(top).c_str(), u"p");
    return Written(manifest);
  };
  makeTree(dir_.File("tree"));
  const std::u16string here = manifestOf(dir_.File("tree"));
  std::u16string order;
  for (std::size_t at = here.find(u"file=\"p/"); at != std::u16string::npos;
       at = here.find(u"file=\"p/", at + 1)) {
    order += here.substr(at + 8, here.find(u'"', at + 8) - at - 8) + u" ";
  }
  // Upper-case B comes first by character code, and sub/y and sub/z follow h.
  EXPECT_EQ(Utf16ToUtf8(order), "B a b c d e f g h sub/y sub/z ");

  // st_dev shows whether /dev/shm is a separate file system from the scratch folder. On the same
  // device, the second half would compare a tree with itself.
  struct stat work, shm;
  if (stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode) ||
      stat(dir_.path().string().c_str(), &work) != 0 || work.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  std::string other = "/dev/shm/marrowby-order-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so the string then names the new folder.
  ASSERT_NE(mkdtemp(other.data()), nullptr);
  makeTree(other + "/tree");
  const std::u16string there = manifestOf(other + "/tree");
  std::filesystem::remove_all(other);
  EXPECT_EQ(there, here);
}

// A manifest written into the tree it lists: neither the output file nor
// the writer's temporary beside it is an item, however the path is spelt.
TEST_F(UpdateInfoFiles, AddDirectoryLeavesOutTheManifestItWrites) {
  const std::string top = dir_.File("site");
  mkdir(top.c_str(), 0700);
  mkdir((top + "/sub").c_str(), 0700);
  WriteFile(top + "/update.xml", "the last manifest");
  WriteFile(top + "/.update.xml.marrowby-tmp-12-0-abc", "a write in progress");
  WriteFile(top + "/sub/update.xml", "another folder's file of that name");
  WriteFile(top + "/app.bin", "program");
  // Three spellings of the same output path, plain, through sub/.. and through ./, must each be
  // recognised.
  for (const std::string& leaveOut :
       {top + "/update.xml", top + "/sub/../update.xml", top + "/./update.xml"}) {
    SCOPED_TRACE(leaveOut);
    CUpdateInfo manifest;
    // Only app.bin and sub/update.xml remain. The temporary beside update.xml is left out too,
    // while the same name under sub is kept.
    EXPECT_EQ(manifest.AddDirectoryTree(u"http://h", Utf8ToUtf16(top).c_str(), nullptr, nullptr,
                                        leaveOut),
              2u);
    EXPECT_GE(manifest.FindItem(u"app.bin"), 0);
    EXPECT_GE(manifest.FindItem(u"sub/update.xml"), 0);
    EXPECT_EQ(manifest.FindItem(u"update.xml"), -1);
    EXPECT_EQ(manifest.FindItem(u".update.xml.marrowby-tmp-12-0-abc"), -1);
  }
  CUpdateInfo all;
  // Without a file to leave out, all four files become items, the temporary included.
  EXPECT_EQ(all.AddDirectoryTree(u"http://h", Utf8ToUtf16(top).c_str(), nullptr, nullptr), 4u);
}

TEST(UpdateInfoFetch, FetchesEitherByteFormWithACacheBuster) {
  CUpdateInfo source;
  source.SetVersion(u"2.0");
  source.AddFileItem(u"a", 1, u"D", u"U");
  // Each response sends the whole body with a Content-Length header.
  auto serve = [](const std::vector<std::uint8_t>& body) {
    return test::ScriptedResponse{
        {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body.begin(), body.end())}};
  };
  // Room for the 2-byte mark plus two bytes per character of text.
  std::vector<std::uint8_t> plain(source.TextLength() * 2 + 2);
  plain.resize(source.SerializeBytes(plain.data(), std::uint32_t(plain.size()), false));
  const std::string page = "<!DOCTYPE html><html>moved elsewhere</html>\n";
  const std::vector<std::uint8_t> html(page.begin(), page.end());
  // The scrambled form needs 8 bytes more than the plain one, a 10-byte header against a 2-byte
  // mark.
  std::vector<std::uint8_t> scrambled(plain.size() + 8);
  scrambled.resize(source.SerializeBytes(scrambled.data(), std::uint32_t(scrambled.size()), true));
  // broken.xml serves an 8-byte body that begins like the scrambled header. page.html serves an
  // HTML page, so neither byte form fits it.
  test::LocalHttpServer server({{"/plain.xml", serve(plain)},
                                {"/scrambled.xml", serve(scrambled)},
                                {"/broken.xml", serve({0xFF, 0xFD, 0xFD, 0xFF, 9, 0, 0, 0})},
                                {"/page.html", serve(html)}});
  for (const char* path : {"/plain.xml", "/scrambled.xml"}) {
    SCOPED_TRACE(path);
    [&] {
      CUpdateInfo manifest;
      ASSERT_TRUE(manifest.FetchManifest(server.Url(path).c_str())) << path;
      EXPECT_EQ(std::u16string(manifest.GetVersion()), u"2.0");
      EXPECT_EQ(manifest.GetItemCount(), 1u);
      // A fetched manifest also gets its 32-character digest.
      EXPECT_EQ(Utf16ToUtf8(manifest.GetMd5()).size(), 32u);
    }();
  }
  CUpdateInfo manifest;
  EXPECT_FALSE(manifest.FetchManifest(server.Url("/broken.xml").c_str()));
  // The failure text gives the body's length and its first bytes, with non-printable bytes escaped
  // as \xNN. The 8-byte body is short enough to be shown whole.
  EXPECT_EQ(manifest.FetchFailure(),
            "not a manifest in either byte form: 8 bytes starting with "
            "\"\\xFF\\xFD\\xFD\\xFF\\x09\\x00\\x00\\x00\"");
  EXPECT_FALSE(manifest.FetchManifest(server.Url("/page.html").c_str()));
  // The 44-byte page is shown as its first 24 characters followed by "...".
  EXPECT_EQ(manifest.FetchFailure(),
            "not a manifest in either byte form: 44 bytes starting with "
            "\"<!DOCTYPE html><html>mov...\"");
  EXPECT_FALSE(manifest.FetchManifest(server.Url("/missing.xml").c_str()));
  EXPECT_NE(manifest.FetchFailure().find("connection failed"), std::string::npos)
      << manifest.FetchFailure();
  EXPECT_FALSE(manifest.FetchManifest(nullptr));
  EXPECT_EQ(manifest.FetchFailure(), "no URL");
  ASSERT_TRUE(manifest.FetchManifest(server.Url("/plain.xml").c_str()));
  // A successful fetch clears the earlier failure text.
  EXPECT_EQ(manifest.FetchFailure(), "");
  // A URL whose cache-buster would not fit the 1024-character buffer is
  // refused before anything is sent, never cut.
  const int before = server.Requests();
  const std::u16string longUrl = server.Url("/plain.xml") + u"?" + std::u16string(1000, u'a');
  EXPECT_FALSE(manifest.FetchManifest(longUrl.c_str()));
  EXPECT_EQ(server.Requests(), before);

  const auto targets = server.Targets();
  ASSERT_FALSE(targets.empty());
  // The first request, made in the /plain.xml loop, must carry the cache-buster query. The digits
  // after "ts=800", from offset 17, must form a number from 0 to 32767.
  EXPECT_EQ(targets[0].rfind("/plain.xml?ts=800", 0), 0u) << targets[0];
  const int number = std::stoi(targets[0].substr(17));
  EXPECT_TRUE(number >= 0 && number <= 32767) << targets[0];
}

}  // namespace
}  // namespace marrowby
