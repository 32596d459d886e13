/*
 * Checks that constructing XLocale records the previous LC_ALL setting and switches to a locale
 * whose codeset is UTF-8, named zh_CN or starting with "C.", so mbstowcs converts Chinese text
 * into five wide characters. The switch outlasts the object, so the test restores the old locale
 * itself.
 */
#include "sysservices/process_locale.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <string>

namespace marrowby {
namespace {

TEST(XLocale, SwitchesToAUtf8Locale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  {
    XLocale locale;
    EXPECT_EQ(locale.previousLocale, before);
    EXPECT_TRUE(locale.currentLocale.rfind("zh_CN", 0) == 0 ||
                locale.currentLocale.rfind("C.", 0) == 0)
        << locale.currentLocale;
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    // Narrow text with any characters converts: the encoding is UTF-8.
    const char* narrow = "吃鸡/路径";
    std::array<wchar_t, 16> wide{};
    ASSERT_EQ(std::mbstowcs(wide.data(), narrow, wide.size()), 5u);
    EXPECT_EQ(wide[0], L'吃');
  }
  EXPECT_STRNE(std::setlocale(LC_ALL, nullptr), before.c_str()) << "not restored on purpose";
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace marrowby
