// The access log's line: one per answer, fields split by single spaces, the
// target as sent but every byte that could break the line encoded.
#include "serve/access_log.h"

#include <gtest/gtest.h>

namespace marrowby::serve {
namespace {

// All three cases share one record except for method and target, so any difference in the expected
// lines comes from how those two fields are written. The duration of 12005 microseconds prints as
// 12.005ms. An empty method and target each print as "-", so the line keeps the same number of
// fields.
TEST(AccessLog, OneLinePerAnswerWithNothingThatBreaksIt) {
  // 2026-12-17 15:30:00.042 UTC
  const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797521400042));
  struct Case {
    const char* what;
    std::string_view method;
    std::string target;
    std::string expected;
  };
  // Escapes already in the first target stay exactly as sent and are not encoded again. In the
  // second case the raw bytes, the space and 0x7F become %XX, while the double quote passes
  // through.
  const Case cases[] = {
      {"a card", "GET", "/card/solo/%E5%B0%8F/5.jpg?time=1",
       "2026-12-17T15:30:00.042Z 127.0.0.1 GET /card/solo/%E5%B0%8F/5.jpg?time=1 200 1530114 12.005ms\n"},
      {"raw bytes, a space, a quote", "GET", "/card/solo/\xE5\xB0\x8F a\"\x7F/5.jpg",
       "2026-12-17T15:30:00.042Z 127.0.0.1 GET /card/solo/%E5%B0%8F%20a\"%7F/5.jpg 200 1530114 12.005ms\n"},
      {"a head that could not be read", "", "",
       "2026-12-17T15:30:00.042Z 127.0.0.1 - - 200 1530114 12.005ms\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AccessRecord record;
    record.time = time;
    record.client = "127.0.0.1";
    record.method = c.method;
    record.target = c.target;
    record.status = 200;
    record.bytes = 1530114;
    record.duration = std::chrono::microseconds(12005);
    EXPECT_EQ(FormatAccessLine(record), c.expected);
  }
}

// Encoded in full, a slash plus 8000 bytes of 0xFF would be 24001 characters. The formatter cuts
// the target, marks the cut with "..." and keeps every field after it.
TEST(AccessLog, ALongTargetIsCutSoTheLineStaysOneWrite) {
  AccessRecord record;
  const std::string target = "/" + std::string(8000, '\xFF');
  record.target = target;
  const std::string line = FormatAccessLine(record);
  EXPECT_LT(line.size(), 4096u);
  // The fields left at their defaults print as status 0, bytes 0 and 0.000ms. This shows that the
  // cut happens inside the target only and the line's tail stays intact.
  EXPECT_NE(line.find("%FF... 0 0 0.000ms\n"), std::string::npos) << line.substr(line.size() - 40);
}

}  // namespace
}  // namespace marrowby::serve
