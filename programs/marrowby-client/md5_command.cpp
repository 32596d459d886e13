// md5 FILE...: digests in the layout md5sum reads back with -c.

#include <cerrno>
#include <cstring>
#include <string>

#include "programs/marrowby-client/command.h"
#include "platform/base/standard_input.h"
#include "platform/base/utf.h"
#include "sysservices/md5.h"

namespace marrowby::client_tool {
namespace {

// As md5sum: a name holding a backslash, newline or carriage return is
// written escaped, and the line then starts with a backslash.
std::string DigestLine(std::string_view hex, std::string_view name) {
  std::string escaped;
  bool escapedAny = false;
  for (const char c : name) {
    switch (c) {
      case '\\': escaped += "\\\\"; escapedAny = true; break;
      case '\n': escaped += "\\n"; escapedAny = true; break;
      case '\r': escaped += "\\r"; escapedAny = true; break;
      default: escaped += c;
    }
  }
  return (escapedAny ? "\\" : "") + std::string(hex) + "  " + escaped + "\n";
}

// Standard input, for "-", as md5sum reads it. False with errno set when
// a read fails.
bool Md5HexOfStandardInput(char16_t* hex) {
  XMD5 md5;
  char piece[65536];
  for (;;) {
    const long got = platform::ReadStandardInputPiece(piece, sizeof piece);
    if (got < 0) return false;
    if (got == 0) break;
    md5.Update(piece, std::size_t(got));
  }
  md5.Final();
  HexEncode(hex, 32, md5.Digest(), 16, true);
  return true;
}

int RunMd5(ToolContext& context, CommandArgs args) {
  std::vector<std::string_view> files;
  if (auto problem = SplitArguments(args, {}, files)) return context.Usage(*problem);
  if (files.empty()) return context.Usage("needs at least one FILE");
  int status = kDone;
  for (const std::string_view file : files) {
    const std::u16string path = platform::Utf8ToUtf16(file);
    char16_t hex[33] = {};
    errno = 0;
    if (!(file == "-" ? Md5HexOfStandardInput(hex) : Md5HexOfFile(hex, path.c_str(), true))) {
      status = context.Fail(file, errno != 0 ? std::strerror(errno) : "cannot be read");
      continue;
    }
    context.out << DigestLine(platform::Utf16ToUtf8(hex), file);
  }
  return status;
}

}  // namespace

const Command kMd5Command = {
    "md5",
    "FILE...",
    "print the MD5 digest of each file",
    "  Prints one line per FILE: the digest as 32 upper-case hex digits, two\n"
    "  spaces and the name, as md5sum does, so that 'md5sum -c' checks the list.\n"
    "  A name holding a backslash, newline or carriage return is written with\n"
    "  \\\\, \\n or \\r and its line starts with a backslash. A FILE of - is standard\n"
    "  input (./- names a file called -). A file that cannot be read is reported\n"
    "  and the others are still digested (exit status 1).\n",
    RunMd5,
};

}  // namespace marrowby::client_tool
