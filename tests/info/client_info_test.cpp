/*
 * Tests CClientInfo, a record of keyed texts and four numbers (style, action, detect, interval)
 * built from "key=value;" text or bytes and written back as CR LF separated lines. TextOf renders
 * a record's text form and Serialize its byte form, plain or scrambled, which ParseBytes must read
 * back. The tests pin the default template, how parsing empties keyed texts while keeping unkeyed
 * fields, the number rules of each key, the length limits and the independence of the accessors.
 */
#include "info/client_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "record_test_util.h"

namespace marrowby {
namespace {

using test::Serialize;
using test::TextOf;

// Turns a UTF-16 field into UTF-8 for comparisons and messages.
std::string U8(const char16_t* s) { return platform::Utf16ToUtf8(s); }

TEST(ClientInfo, DefaultRecordWritesItsTemplate) {
  const CClientInfo info;
  // Only interval and the non-empty keyed texts are written; style, detect and action start at 0
  // and are left out.
  EXPECT_EQ(TextOf(info),
            u"interval=3;\r\n"
            u"app=test;\r\n"
            u"name=测试;\r\n"
            u"company=Kelvane;\r\n"
            u"publisher=Kelvane网络;\r\n"
            u"homepage=http://www.[公司].com;\r\n"
            u"protocol=http://www.[公司].com/[产品]/protocol.html;\r\n"
            u"source=http://download.[公司].com/[产品]/app;\r\n"
            u"config=http://download.[公司].com/[产品]/update.xml;\r\n"
            u"source2=http://download.[公司].com/[产品]/app;\r\n"
            u"config2=http://download.[公司].com/[产品]/update2.xml;\r\n");
  EXPECT_EQ(U8(info.GetMainFileName()), "client.exe");
  EXPECT_EQ(U8(info.GetUninstallerFileName()), "unins000.exe");
  EXPECT_EQ(U8(info.GetUpdaterFileName()), "update.exe");
  EXPECT_EQ(U8(info.GetStorageName()), "storages");
  EXPECT_EQ(U8(info.GetPackageFileName()), "app.zip");
  // The install directory starts empty.
  EXPECT_EQ(U8(info.GetInstallDirectory()), "");
  EXPECT_EQ(info.GetStyle(), 0u);
  EXPECT_EQ(info.GetDetect(), 0u);
  EXPECT_EQ(info.GetAction(), 0u);
}

TEST(ClientInfo, ParsingReplacesEveryKeyedText) {
  CClientInfo info;
  // Style is set before parsing to show that ParseText keeps numbers whose key is absent, as
  // interval keeps 3 below.
  info.SetStyle(0x400);
  ASSERT_TRUE(info.ParseText(u"app=x;"));
  EXPECT_EQ(U8(info.GetApp()), "x");
  EXPECT_EQ(info.GetInterval(), 3u);
  EXPECT_EQ(info.GetStyle(), 0x400u);
  // Every keyed text missing from the parsed string is emptied rather than left at its template
  // value.
  for (const char16_t* emptied :
       {info.GetName(), info.GetCompany(), info.GetPublisher(), info.GetConfig(),
        info.GetSource(), info.GetConfig2(), info.GetSource2(), info.GetHomepage(),
        info.GetProtocol()}) {
    EXPECT_EQ(emptied[0], 0);
  }
  // Fields without a key are left alone.
  EXPECT_EQ(U8(info.GetMainFileName()), "client.exe");
  EXPECT_EQ(U8(info.GetPackageFileName()), "app.zip");

  // Keys match whole, so "config2" fills only Config2, and this second parse empties Config again.
  ASSERT_TRUE(info.ParseText(u"config2=b;"));
  EXPECT_EQ(U8(info.GetConfig()), "");
  EXPECT_EQ(U8(info.GetConfig2()), "b");
  EXPECT_FALSE(info.ParseText(nullptr));
}

TEST(ClientInfo, ReadsNumbersByTheirKeysRules) {
  struct Case {
    std::u16string text;
    std::uint32_t detect, action, interval;
  };
  // Detect and action are read as hex, case-insensitive, interval as signed decimal stored
  // unsigned, so -2147483648 becomes 0x80000000; nine hex digits do not fit 32 bits and action
  // saturates to 0xFFFFFFFF.
  const Case cases[] = {
      {u"detect=0000000A;", 10, 0, 3},
      {u"detect=#0A;", 0, 0, 3},          // only "style" takes a '#'
      {u"action=ff;interval=60;", 0, 0xFF, 60},
      {u"interval=0;", 0, 0, 0},
      {u"interval=;detect=;", 0, 0, 3},   // empty values change nothing
      {u"interval=-2147483648;", 0, 0, 0x80000000u},
      {u"action=123456789;", 0, 0xFFFFFFFFu, 3},
  };
  // A failed ASSERT ends only this case: each runs in a lambda of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
    [&] {
      CClientInfo info;
      ASSERT_TRUE(info.ParseText(c.text.c_str()));
      EXPECT_EQ(info.GetDetect(), c.detect) << platform::Utf16ToUtf8(c.text);
      EXPECT_EQ(info.GetAction(), c.action) << platform::Utf16ToUtf8(c.text);
      EXPECT_EQ(info.GetInterval(), c.interval) << platform::Utf16ToUtf8(c.text);
    }();
  }
}

TEST(ClientInfo, WritesNumbersAndOnlyNonEmptyTexts) {
  CClientInfo info;
  ASSERT_TRUE(info.ParseText(u"app=a;"));
  info.SetStyle(0x400);
  info.SetAction(0xFFFFFFFF);
  info.SetDetect(0x2A);
  info.SetInterval(0x80000000u);
  // Non-zero numbers come first: style with '#', action and detect as eight hex digits, interval
  // as signed decimal; empty texts are skipped.
  EXPECT_EQ(TextOf(info),
            u"style=#00000400;\r\n"
            u"action=FFFFFFFF;\r\n"
            u"detect=0000002A;\r\n"
            u"interval=-2147483648;\r\n"
            u"app=a;\r\n");
  info.SetInterval(0);
  info.SetAction(0);
  info.SetDetect(0);
  info.SetStyle(0);
  // Numbers at 0 are omitted like empty texts.
  EXPECT_EQ(TextOf(info), u"app=a;\r\n");
}

TEST(ClientInfo, CutsTooLongValues) {
  CClientInfo info;
  const std::u16string url(600, u'u');
  // A setter keeps at most the field's limit, 511 units here, and returns the stored value.
  EXPECT_EQ(std::u16string(info.SetConfig(url.c_str())), std::u16string(511, u'u'));
  const std::u16string text = u"app=" + std::u16string(200, u'a') + u";config=" + url +
                              u";interval=" + std::u16string(70, u'0') + u"1;";
  // Parsing cuts the same way: 200 'a' become 127, and the 70 zeros before the interval's final 1
  // push it out of the digits read, leaving 0.
  ASSERT_TRUE(info.ParseText(text.c_str()));
  EXPECT_EQ(std::u16string(info.GetApp()), std::u16string(127, u'a'));
  EXPECT_EQ(std::u16string(info.GetConfig()), std::u16string(511, u'u'));
  // A number is read from its first 63 characters.
  EXPECT_EQ(info.GetInterval(), 0u);
}

TEST(ClientInfo, EachAccessorReachesItsOwnField) {
  using Set = const char16_t* (CClientInfo::*)(const char16_t*);
  using Get = const char16_t* (CClientInfo::*)() const;
  struct Accessor {
    Set set;
    Get get;
    // Number of units the field keeps: 127 for the short names, 511 for the longer texts.
    std::size_t limit;
  };
  const Accessor accessors[] = {
      {&CClientInfo::SetInstallDirectory, &CClientInfo::GetInstallDirectory, 511},
      {&CClientInfo::SetMainRelativePath, &CClientInfo::GetMainRelativePath, 511},
      {&CClientInfo::SetApp, &CClientInfo::GetApp, 127},
      {&CClientInfo::SetName, &CClientInfo::GetName, 127},
      {&CClientInfo::SetCompany, &CClientInfo::GetCompany, 127},
      {&CClientInfo::SetPublisher, &CClientInfo::GetPublisher, 127},
      {&CClientInfo::SetSignature, &CClientInfo::GetSignature, 511},
      {&CClientInfo::SetHomepage, &CClientInfo::GetHomepage, 511},
      {&CClientInfo::SetProtocol, &CClientInfo::GetProtocol, 511},
      {&CClientInfo::SetMainFileName, &CClientInfo::GetMainFileName, 127},
      {&CClientInfo::SetUninstallerFileName, &CClientInfo::GetUninstallerFileName, 127},
      {&CClientInfo::SetUpdaterFileName, &CClientInfo::GetUpdaterFileName, 127},
      {&CClientInfo::SetPreview, &CClientInfo::GetPreview, 511},
      {&CClientInfo::SetGoodbye, &CClientInfo::GetGoodbye, 511},
      {&CClientInfo::SetStorageName, &CClientInfo::GetStorageName, 127},
      {&CClientInfo::SetPackageFileName, &CClientInfo::GetPackageFileName, 127},
      {&CClientInfo::SetSource, &CClientInfo::GetSource, 511},
      {&CClientInfo::SetConfig, &CClientInfo::GetConfig, 511},
      {&CClientInfo::SetSource2, &CClientInfo::GetSource2, 511},
      {&CClientInfo::SetConfig2, &CClientInfo::GetConfig2, 511},
      {&CClientInfo::SetNotify, &CClientInfo::GetNotify, 511},
  };
  // A distinct long value per field; reading back all of them shows that no
  // setter writes another's field and each keeps its own limit.
  CClientInfo info;
  // Field i gets 600 copies of 'A'+i, so every value differs from the others and exceeds every
  // limit.
  auto valueOf = [](std::size_t i) { return std::u16string(600, char16_t(u'A' + i)); };
  std::size_t i = 0;
  for (const Accessor& a : accessors) {
    const std::u16string value = valueOf(i++);
    EXPECT_EQ(std::u16string((info.*a.set)(value.c_str())), value.substr(0, a.limit));
  }
  i = 0;
  for (const Accessor& a : accessors) {
    const std::u16string expected = valueOf(i++).substr(0, a.limit);
    // Read only after all setters ran, so a setter writing into another field would show here.
    EXPECT_EQ(std::u16string((info.*a.get)()), expected) << i;
  }

  info.SetDetect(0x5);
  // 5 | 8 is 0xD; removing bit 1 leaves 0xC.
  info.AddDetect(0x8);
  info.RemoveDetect(0x1);
  EXPECT_EQ(info.GetDetect(), 0xCu);
  EXPECT_TRUE(info.HasDetect(0xC));
  EXPECT_FALSE(info.HasDetect(0x1));
  info.SetAction(0x10);
  info.AddAction(0x1);
  info.RemoveAction(0x10);
  EXPECT_EQ(info.GetAction(), 0x1u);
  // A zero mask counts as held.
  EXPECT_TRUE(info.HasAction(0));
  EXPECT_FALSE(info.HasAction(0x2));
  // The action changes left detect alone.
  EXPECT_EQ(info.GetDetect(), 0xCu);
}

TEST(ClientInfo, FullRecordRoundTripsThroughBothForms) {
  CClientInfo full;
  full.SetStyle(0x400);
  full.SetAction(0xDEADBEEF);
  full.SetDetect(1);
  full.SetInterval(0xFFFFFFFF);
  const std::u16string line = u"第一行\r\n第二行 = x";  // values may hold '=', spaces, line breaks
  using Set = const char16_t* (CClientInfo::*)(const char16_t*);
  for (Set set : {&CClientInfo::SetApp, &CClientInfo::SetName, &CClientInfo::SetCompany,
                  &CClientInfo::SetPublisher, &CClientInfo::SetSignature,
                  &CClientInfo::SetHomepage, &CClientInfo::SetNotify,
                  &CClientInfo::SetProtocol, &CClientInfo::SetPreview,
                  &CClientInfo::SetGoodbye, &CClientInfo::SetConfig, &CClientInfo::SetSource,
                  &CClientInfo::SetConfig2, &CClientInfo::SetSource2}) {
    (full.*set)((line + std::u16string(600, u'v')).c_str());
  }
  // Both byte forms must parse back to the same text, and the interval 0xFFFFFFFF must survive its
  // signed decimal form, -1.
  for (bool scramble : {false, true}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    [&] {
      const std::vector<std::uint8_t> bytes = Serialize(full, scramble);
      CClientInfo back;
      ASSERT_TRUE(back.ParseBytes(bytes.data(), bytes.size())) << scramble;
      EXPECT_EQ(TextOf(back), TextOf(full)) << scramble;
      EXPECT_EQ(back.GetInterval(), 0xFFFFFFFFu);
    }();
  }
}

}  // namespace
}  // namespace marrowby
