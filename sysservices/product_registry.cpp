/*
 * Builds the key paths for the product key, its uninstall entry and the autorun key, then calls
 * one registry primitive. Product and uninstall paths are composed into a zero-filled buffer of
 * kMaxKeyPathLength + 1 units, and a path that does not fit fails before the store is touched.
 * Autorun calls use a fixed key path.
 */
#include "sysservices/product_registry.h"

#include <array>
#include <string_view>

#include "sysservices/registry.h"

namespace marrowby {
namespace {

using KeyPathBuffer = std::array<char16_t, kMaxKeyPathLength + 1>;

// The trailing backslash lets the company name be appended directly.
constexpr std::u16string_view kSoftware = u"Software\\";
constexpr std::u16string_view kUninstall =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char16_t* kAutorunKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Concatenates the parts into a zero-filled buffer; false when they do not fit.
bool Compose(KeyPathBuffer& out, std::initializer_list<std::u16string_view> parts) {
  // At most 259 of the 260 units are filled, so the path always stays NUL-terminated.
  out.fill(0);
  std::size_t used = 0;
  for (std::u16string_view part : parts) {
    // used never exceeds the maximum, so the subtraction cannot wrap. Example: with used = 250, a
    // part of 10 characters fails because 10 > 9.
    if (part.size() > kMaxKeyPathLength - used) return false;
    part.copy(out.data() + used, part.size());
    used += part.size();
  }
  return true;
}

// "Software\<company>\<app>"
bool ProductKey(KeyPathBuffer& out, const char16_t* company, const char16_t* app) {
  // Example: company X and app Y give Software\X\Y.
  return Compose(out, {kSoftware, company, u"\\", app});
}

// The uninstall entry joins company and app with no separator.
bool UninstallKey(KeyPathBuffer& out, const char16_t* company, const char16_t* app) {
  // Example: company X and app Y give the key ending Uninstall\XY.
  return Compose(out, {kUninstall, company, app});
}

}  // namespace

bool ReadProductValue(const char16_t* company, const char16_t* app, const char16_t* valueName,
                      char16_t* buffer, std::uint32_t capacity) {
  // company and app become string views, so they must be NUL-terminated.
  if (!company || !app || !valueName || !buffer) return false;
  KeyPathBuffer key;
  // When the path is too long, RegReadText is never called and buffer stays untouched.
  return ProductKey(key, company, app) && RegReadText(key.data(), valueName, buffer, capacity);
}

bool WriteProductValue(const char16_t* company, const char16_t* app, const char16_t* valueName,
                       const char16_t* text, int length) {
  if (!company || !app || !valueName || !text) return false;
  KeyPathBuffer key;
  // A length of -1 writes the text up to its NUL.
  return ProductKey(key, company, app) && RegWriteText(key.data(), valueName, text, length);
}

bool DeleteProductKey(const char16_t* company, const char16_t* app) {
  if (!company || !app) return false;
  KeyPathBuffer key;
  // RegRemoveKey refuses a key that has subkeys, so this fails for a product key that has any.
  return ProductKey(key, company, app) && RegRemoveKey(key.data());
}

bool WriteUninstallValue(const char16_t* company, const char16_t* app,
                         const char16_t* valueName, const char16_t* text, int length) {
  if (!company || !app || !valueName || !text) return false;
  KeyPathBuffer key;
  return UninstallKey(key, company, app) && RegWriteText(key.data(), valueName, text, length);
}

bool DeleteUninstallKey(const char16_t* company, const char16_t* app) {
  if (!company || !app) return false;
  KeyPathBuffer key;
  return UninstallKey(key, company, app) && RegRemoveKey(key.data());
}

bool ReadAutorunValue(const char16_t* valueName, char16_t* buffer, std::uint32_t capacity) {
  if (!valueName || !buffer) return false;
  return RegReadText(kAutorunKey, valueName, buffer, capacity);
}

bool WriteAutorunValue(const char16_t* valueName, const char16_t* text, int length) {
  if (!valueName || !text) return false;
  return RegWriteText(kAutorunKey, valueName, text, length);
}

bool DeleteAutorunValue(const char16_t* valueName) {
  if (!valueName) return false;
  // Succeeds as well when the autorun key does not exist.
  return RegRemoveValue(kAutorunKey, valueName);
}

}  // namespace marrowby
