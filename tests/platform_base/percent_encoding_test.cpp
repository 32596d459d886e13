/*
 * Checks that only letters, digits and - . _ ~ pass through unencoded, that other bytes become %XX
 * in uppercase, and that decoding takes either case but refuses a % without two hex digits.
 */
#include "platform/base/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowby::platform {
namespace {

TEST(PercentEncoding, EncodesAllButUnreserved) {
  EXPECT_EQ(PercentEncode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(PercentEncode("a/b c%?#&=+"), "a%2Fb%20c%25%3F%23%26%3D%2B");
  EXPECT_EQ(PercentEncode("小"), "%E5%B0%8F");
  std::string decoded;
  ASSERT_TRUE(PercentDecode("%e5%B0%8f", decoded));
  EXPECT_EQ(decoded, "小");
  EXPECT_FALSE(PercentDecode("%", decoded));
  EXPECT_FALSE(PercentDecode("%4", decoded));
  EXPECT_FALSE(PercentDecode("%4g", decoded));
}

}  // namespace
}  // namespace marrowby::platform
