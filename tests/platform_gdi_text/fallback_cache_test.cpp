/*
 * Tests the fallback answers and the per-user cache that keeps them for later processes.
 * FallbackAnswers turns a byte form, sealed by a trailing hash, into lookups keyed by character,
 * weight and slant. FallbackCache::Remember stores a block's answers in a folder, stamped with the
 * environment and with the files a callback lists. A later FallbackCache over the same folder
 * answers from that store only while the stamps still match and the folder is private. The last
 * test checks InstalledFallbackFont, and the stored answers, against fontconfig asked one
 * character at a time.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/fallback_answers.h"
#include "platform/gdi/fallback_cache.h"
#include "platform/gdi/system_fonts.h"
#include "tests/support/scratch_folder.h"

namespace marrowby::platform::gdi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// FNV-1a over the body, appended little-endian: the seal the reader checks.
Bytes Sealed(Bytes body) {
  // The seed and multiplier are the 64-bit FNV-1a offset basis and prime; the multiplication wraps
  // modulo 2^64 because the type is unsigned.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::uint8_t byte : body) hash = (hash ^ byte) * 0x100000001b3ull;
  // With i = 0 the shift is zero, so the lowest byte goes first. The sealed form is always exactly
  // 8 bytes longer than the body.
  for (int i = 0; i < 8; ++i) body.push_back(std::uint8_t(hash >> (8 * i)));
  return body;
}

// One face, /f.ttf index 2, answering U+0041; U+0042 has none; weight 700.
Bytes TinyBody() {
  // Kept unsealed so the tests can change a byte and then reseal. A parser that refuses such bytes
  // must be checking the structure, not the hash.
  return {'M', 'R', 'B', 'Y', 'F', 'A', 'L', 'L', 'B', 'A', 'C', 'K',  // magic
          1, 0, 0, 0,                                                  // version
          0, 0, 0, 0,                                                  // stamps
          0, 0, 0, 0,                                                  // environment
          1, 0, 0, 0, 6, 0, 0, 0, '/', 'f', '.', 't', 't', 'f', 2, 0, 0, 0,  // faces
          1, 0, 0, 0,                                                  // blocks
          0x41, 0, 0, 0, 0x42, 0, 0, 0, 0xBC, 2, 0, 0, 0,              // range, weight, roman
          2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF};      // two runs
}

TEST(FallbackAnswers, ReadTheirByteFormAndAnswerPerCharacter) {
  const auto answers = FallbackAnswers::FromBytes(Sealed(TinyBody()));
  ASSERT_TRUE(answers);
  // Find returns an optional pointer. An engaged non-null value names a face, engaged null means
  // the character was asked and no face has it, and empty means nothing is known.
  const auto a = answers->Find(U'A', 700, false);
  ASSERT_TRUE(a && *a);
  EXPECT_EQ(**a, (FallbackFaceFile{"/f.ttf", 2}));
  const auto b = answers->Find(U'B', 700, false);
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, nullptr) << "asked, and no face has it";
  // Each of these misses differs from the stored key in one part only (block, weight or slant),
  // and each gives an empty optional, not a null answer.
  EXPECT_FALSE(answers->Find(U'C', 700, false)) << "outside the block";
  EXPECT_FALSE(answers->Find(U'A', 400, false)) << "another weight";
  EXPECT_FALSE(answers->Find(U'A', 700, true)) << "another slant";
  // Bytes() must reproduce the input exactly, so writing out what was read changes nothing.
  EXPECT_EQ(answers->Bytes(), Sealed(TinyBody())) << "written back as read";
}

TEST(FallbackAnswers, RefuseDamagedOrMalformedBytes) {
  const Bytes good = Sealed(TinyBody());
  // Every strict prefix is refused, from the empty buffer up to one byte short of the seal.
  for (std::size_t size = 0; size < good.size(); ++size) {
    EXPECT_FALSE(FallbackAnswers::FromBytes(Bytes(good.begin(), good.begin() + long(size))))
        << "cut to " << size;
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    Bytes flipped = good;
    // XOR with 0x10 changes one bit. Whether it lands in the body or in the seal, the recomputed
    // hash no longer matches.
    flipped[at] ^= 0x10;
    EXPECT_FALSE(FallbackAnswers::FromBytes(flipped)) << "byte " << at << " changed";
  }
  // Sealed again after the change: the structure itself is checked.
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"version 2", 12, 2},
      {"a relative face path", 32, 'f'},
      {"a path with a NUL", 34, 0},
      {"a face count the bytes cannot hold", 24, 0xFF},
      {"last before first", 50, 0x40},
      {"a block past U+10FFFF", 52, 0x11},
      {"weight above 1000", 55, 0x10},
      {"slant neither 0 nor 1", 58, 2},
      {"runs covering too much", 63, 2},
      {"a run of no characters", 63, 0},
      {"a face index beyond the faces", 67, 1},
  };
  for (const Case& c : cases) {
    Bytes body = TinyBody();
    // Guards the write below: an offset past the end of the body would index out of range.
    ASSERT_LT(c.at, body.size()) << c.what;
    body[c.at] = c.value;
    EXPECT_FALSE(FallbackAnswers::FromBytes(Sealed(body))) << c.what;
  }
  // A single extra byte, properly sealed, is still refused, so the reader must consume the body
  // exactly.
  Bytes longer = TinyBody();
  longer.push_back(0);
  EXPECT_FALSE(FallbackAnswers::FromBytes(Sealed(longer))) << "trailing bytes";
}

TEST(FallbackAnswers, BlocksAreTheLargeCjkBlocksWholeElseAPage) {
  struct Case {
    char32_t c;
    CodePointBlock block;
  };
  const Case cases[] = {
      {U'\u5C0F', {0x4E00, 0x9FFF}}, {U'\u4E00', {0x4E00, 0x9FFF}}, {U'\u9FFF', {0x4E00, 0x9FFF}},
      {U'\uD55C', {0xAC00, 0xD7AF}}, {U'\u3042', {0x3000, 0x30FF}}, {U'\u00E9', {0x0000, 0x00FF}},
      {U'\u0416', {0x0400, 0x04FF}}, {U'\U0010FFFD', {0x10FF00, 0x10FFFF}},
  };
  // Outside the three ranges kept whole, the expected block is the 256-code-point page: U+0416
  // gives 0x0400 to 0x04FF, and U+10FFFD gives 0x10FF00 to 0x10FFFF.
  for (const Case& c : cases) EXPECT_EQ(FallbackBlockOf(c.c), c.block) << std::hex << unsigned(c.c);
}

class FallbackCacheFolder : public ::testing::Test {
 public:
  FallbackCacheFolder() {
    // The temporary stream writes its text and closes at the end of the statement, so the watched
    // file exists with known content before any cache is made.
    std::ofstream(watched_) << "<fontconfig/>";
  }
  FallbackCache Cache(std::vector<std::string> environment = {"HOME=/home/x"}) const {
    return FallbackCache(folder_, std::move(environment));
  }
  void RememberA(FallbackCache& cache) const {
    // Stores the block U+0041 to U+0042 at weight 700, roman: A is /f.ttf index 0, and B is
    // nullopt (no face). The callback lists a file that exists and a path that does not, so the
    // later appearance of that path also counts as a change.
    cache.Remember({0x41, 0x42}, 700, false, {FallbackFaceFile{"/f.ttf", 0}, std::nullopt},
                   [this] { return std::vector<std::string>{watched_, absent_}; });
  }
  // has_value() alone is tested, so a stored "no face" answer would also count as known.
  static bool Knows(FallbackCache& cache) { return cache.Find(U'A', 700, false).has_value(); }

  test::ScratchFolder scratch_;
  // These paths call scratch_.File, which works only because scratch_ is declared, and so
  // initialised, before them.
  std::string folder_ = scratch_.File("cache/marrowby");
  std::string watched_ = scratch_.File("fonts.conf");
  std::string absent_ = scratch_.File("conf.d");
};

TEST_F(FallbackCacheFolder, KeepsAnswersForTheNextProcessInAPrivateFolder) {
  FallbackCache first = Cache();
  EXPECT_FALSE(Knows(first)) << "nothing kept yet";
  RememberA(first);
  struct stat st {};
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  // Only the permission bits are compared: the folder must be rwx for the owner and closed to
  // everyone else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A fresh object over the same folder, so the answer can only come from what the first one
  // wrote.
  FallbackCache next = Cache();
  const auto a = next.Find(U'A', 700, false);
  ASSERT_TRUE(a && *a);
  EXPECT_EQ((*a)->path, "/f.ttf");
}

TEST_F(FallbackCacheFolder, AnswersAreVoidOnceWhatTheyDependOnChanged) {
  using std::filesystem::last_write_time;
  struct Case {
    const char* what;
    std::function<void(const FallbackCacheFolder&)> change;
    std::vector<std::string> environment = {"HOME=/home/x"};
  };
  const Case cases[] = {
      {"configuration file newer",
       [](const FallbackCacheFolder& f) {
         last_write_time(f.watched_, last_write_time(f.watched_) + std::chrono::seconds(5));
       }},
      {"configuration file older (restored from a package)",
       [](const FallbackCacheFolder& f) {
         // Moving the time back by 30 days must also void the answers, so any change of time
         // counts, not only a newer one.
         last_write_time(f.watched_, last_write_time(f.watched_) - std::chrono::hours(24 * 30));
       }},
      {"configuration file rewritten",
       [](const FallbackCacheFolder& f) { std::ofstream(f.watched_) << "<fontconfig><dir/>"; }},
      {"a folder that was absent appears",
       [](const FallbackCacheFolder& f) { std::filesystem::create_directory(f.absent_); }},
      {"a file removed", [](const FallbackCacheFolder& f) { std::filesystem::remove(f.watched_); }},
      {"another environment", [](const FallbackCacheFolder&) {}, {"HOME=/home/y"}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same state: no cache folder, no absent path, and the watched file
    // freshly written.
    std::filesystem::remove_all(folder_);
    std::filesystem::remove_all(absent_);
    std::ofstream(watched_) << "<fontconfig/>";
    FallbackCache first = Cache();
    RememberA(first);
    {
      FallbackCache same = Cache();
      // Known before the change, so the miss checked below can only come from the change.
      ASSERT_TRUE(Knows(same)) << c.what << ": kept before the change";
    }
    c.change(*this);
    FallbackCache after = Cache(c.environment);
    EXPECT_FALSE(Knows(after)) << c.what;
    // Asked again, the answers are stamped anew and kept.
    RememberA(after);
    FallbackCache again = Cache(c.environment);
    EXPECT_TRUE(Knows(again)) << c.what << ": kept again";
  }
}

TEST_F(FallbackCacheFolder, DamagedFileIsIgnoredAndRewritten) {
  FallbackCache first = Cache();
  RememberA(first);
  const std::string file = first.file();
  const auto size = std::filesystem::file_size(file);
  // Two kinds of damage: text that starts with the magic but is not a valid form, and an empty
  // file.
  for (const std::string& damage : {std::string("MRBYFALLBACK garbage"), std::string()}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
    FallbackCache damaged = Cache();
    EXPECT_FALSE(Knows(damaged));
    RememberA(damaged);
    // The file ends at the same size as the first write, so the damaged content was replaced, not
    // kept or appended to.
    EXPECT_EQ(std::filesystem::file_size(file), size) << "rewritten whole";
    FallbackCache next = Cache();
    EXPECT_TRUE(Knows(next));
  }
}

TEST_F(FallbackCacheFolder, FolderOthersCanWriteInIsNeitherReadNorWritten) {
  FallbackCache first = Cache();
  RememberA(first);
  // Once group and others can write in the folder, the cache must neither trust what it reads nor
  // write there.
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  FallbackCache shared = Cache();
  EXPECT_FALSE(Knows(shared));
  const auto before = std::filesystem::last_write_time(first.file());
  RememberA(shared);
  // An unchanged modification time shows that Remember left the file alone.
  EXPECT_EQ(std::filesystem::last_write_time(first.file()), before);
}

// The cached answer for a block must be what fontconfig answers character
// by character: its sort for sans-serif in Simplified Chinese, then the
// first face whose character set has the character.
std::optional<InstalledFont> AskedOneByOne(char32_t c, int weight) {
  // Builds the same request the cache must agree with: sans-serif in Simplified Chinese at the
  // given OpenType weight, roman, with config and default substitutions applied.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // With trim off, FcFontSort returns every font in preference order, so the first one whose
  // charset has c is fontconfig's answer.
  FcFontSet* order = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  std::optional<InstalledFont> found;
  for (int i = 0; order && i < order->nfont && !found; ++i) {
    FcCharSet* charset = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(order->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
        FcCharSetHasChar(charset, c) &&
        FcPatternGetString(order->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
      // The result is not checked, so a face with no FC_INDEX keeps index 0.
      FcPatternGetInteger(order->fonts[i], FC_INDEX, 0, &index);
      found = InstalledFont{reinterpret_cast<const char*>(file), index};
    }
  }
  // charset and file point into fonts inside order, so the set is destroyed only after the loop is
  // done with them.
  if (order) FcFontSetDestroy(order);
  FcPatternDestroy(pattern);
  return found;
}

TEST(InstalledFallbackFont, AnswersAsFontconfigDoesCharacterByCharacterThenFromTheCache) {
  // The process keeps its answers where the user's cache is (as every
  // program here does); when there is none, only the answers are checked.
  const bool kept = std::filesystem::exists(FallbackCache::ForThisUser().file()) ||
                    (InstalledFallbackFont(U'\u5C0F', 700, false),
                     std::filesystem::exists(FallbackCache::ForThisUser().file()));
  // Han at both ends of its block, kana, Hangul, Latin, Cyrillic, Greek,
  // Arabic, an emoji, an unassigned code point and one in a private area.
  const char32_t characters[] = {U'\u4E00', U'\u5C0F', U'\u9FA5', U'\u3042', U'\uD55C', U'A',
                                 U'\u00E9', U'\u0416', U'\u03A9', U'\u0628', U'\U0001F525',
                                 U'\u0378', U'\uE000'};
  for (const int weight : {400, 700}) {
    for (const char32_t c : characters) {
      const auto expected = AskedOneByOne(c, weight);
      const auto answered = InstalledFallbackFont(c, weight, false);
      ASSERT_EQ(answered.has_value(), expected.has_value()) << std::hex << unsigned(c);
      if (expected) {
        EXPECT_EQ(answered->path, expected->path) << std::hex << unsigned(c) << " " << weight;
        EXPECT_EQ(answered->index, expected->index) << std::hex << unsigned(c);
      }
      // Without a cache file, only the answers themselves are compared.
      if (!kept) continue;
      // What the next process reads.
      FallbackCache next = FallbackCache::ForThisUser();
      const auto known = next.Find(c, weight, false);
      // Every character asked above must now be stored, including those fontconfig has no face
      // for.
      ASSERT_TRUE(known) << std::hex << unsigned(c);
      EXPECT_EQ(*known != nullptr, expected.has_value()) << std::hex << unsigned(c);
      if (expected && *known) {
        EXPECT_EQ((*known)->path, expected->path) << std::hex << unsigned(c);
      }
    }
  }
}

}  // namespace
}  // namespace marrowby::platform::gdi
