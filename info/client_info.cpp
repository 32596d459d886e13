/*
 * Turns a client record into attribute text and back, and gives a new record its starting values.
 * ParseText first lets the base record read the text, then reads three numbers (action and detect
 * in hex, interval in decimal) and fourteen keyed texts. WriteText puts the base record's lines
 * first, then the same keys, one CR LF line each, and leaves out zero numbers and empty texts. The
 * install directory, the main relative path, the file names, storageName and packageFileName are
 * neither read nor written here, so they keep whatever the record already held.
 */
#include "info/client_info.h"

#include "info/attribute_text.h"
#include "info/wide_text.h"

namespace marrowby {
namespace {

// Placeholders the product's own client text replaces: a download host and a
// web host, both named after the company.
constexpr char16_t kDefaultConfig[] = u"http://download.[公司].com/[产品]/update.xml";
constexpr char16_t kDefaultSource[] = u"http://download.[公司].com/[产品]/app";
constexpr char16_t kDefaultConfig2[] = u"http://download.[公司].com/[产品]/update2.xml";
constexpr char16_t kDefaultHomepage[] = u"http://www.[公司].com";
constexpr char16_t kDefaultProtocol[] = u"http://www.[公司].com/[产品]/protocol.html";

// A number whose key is missing or whose value is empty keeps its current value, unlike the texts.
// The 64-unit scratch cuts a value to 63 characters before conversion.
void ReadNumber(const char16_t* text, const char16_t* key, int base, std::uint32_t& field) {
  char16_t scratch[64];
  std::int32_t length = 0;
  ReadAttribute(scratch, 64, &length, text, key, u'=', u';');
  if (length > 0) field = Wcstoul16(scratch, base);
}

}  // namespace

// source2 starts equal to source, and the addresses start as the placeholder constants above; the
// three numbers take their in-class values, so interval starts at 3.
CClientInfo::CClientInfo()
    : app(u"test"),
      name(u"测试"),
      company(u"Kelvane"),
      publisher(u"Kelvane网络"),
      mainFileName(u"client.exe"),
      uninstallerFileName(u"unins000.exe"),
      updaterFileName(u"update.exe"),
      storageName(u"storages"),
      packageFileName(u"app.zip"),
      config(kDefaultConfig),
      source(kDefaultSource),
      config2(kDefaultConfig2),
      source2(kDefaultSource),
      homepage(kDefaultHomepage),
      protocol(kDefaultProtocol) {}

// Returns false only for a null text. An empty or unrelated text still succeeds: the numbers stay
// as they were and every keyed text is emptied.
bool CClientInfo::ParseText(const char16_t* text) {
  if (text == nullptr) return false;
  IInfo::ParseText(text);
  ReadNumber(text, u"action", 16, action);
  ReadNumber(text, u"detect", 16, detect);
  ReadNumber(text, u"interval", 10, interval);
  // Every keyed text is replaced, so a key the text lacks empties its field.
  app.ReadAttributeValue(text, u"app");
  name.ReadAttributeValue(text, u"name");
  company.ReadAttributeValue(text, u"company");
  publisher.ReadAttributeValue(text, u"publisher");
  signature.ReadAttributeValue(text, u"signature");
  homepage.ReadAttributeValue(text, u"homepage");
  notify.ReadAttributeValue(text, u"notify");
  protocol.ReadAttributeValue(text, u"protocol");
  preview.ReadAttributeValue(text, u"preview");
  goodbye.ReadAttributeValue(text, u"goodbye");
  config.ReadAttributeValue(text, u"config");
  source.ReadAttributeValue(text, u"source");
  config2.ReadAttributeValue(text, u"config2");
  source2.ReadAttributeValue(text, u"source2");
  return true;
}

std::uint32_t CClientInfo::WriteText(char16_t* buffer, std::uint32_t room) const {
  if (buffer == nullptr || room == 0) return 0;
  std::uint32_t at = IInfo::WriteText(buffer, room);
  auto line = [&](const char16_t* key, const char16_t* value, std::ptrdiff_t length) {
    at += std::uint32_t(WriteAttributeLine(buffer + at, room - at, key, value, length));
  };
  char16_t number[12];
  // number is reused: each call formats into it just before its line is written. For example,
  // action 0x10 goes out as action=00000010; followed by CR LF.
  if (action != 0) line(u"action", number, std::ptrdiff_t(FormatHex8(number, action)));
  if (detect != 0) line(u"detect", number, std::ptrdiff_t(FormatHex8(number, detect)));
  // A zero number is not written. So a record whose interval is 0 reads back from its own text
  // into a fresh record as the default 3.
  if (interval != 0) {
    line(u"interval", number, std::ptrdiff_t(FormatDecimal(number, std::int32_t(interval))));
  }
  auto text = [&](const char16_t* key, const auto& field) {
    if (!field.IsEmpty()) line(key, field.Get(), field.Length());
  };
  text(u"app", app);
  text(u"name", name);
  text(u"company", company);
  text(u"publisher", publisher);
  text(u"signature", signature);
  text(u"homepage", homepage);
  text(u"notify", notify);
  text(u"protocol", protocol);
  text(u"preview", preview);
  text(u"goodbye", goodbye);
  text(u"source", source);
  text(u"config", config);
  text(u"source2", source2);
  text(u"config2", config2);
  return at;
}

}  // namespace marrowby
