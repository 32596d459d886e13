// marrowby-client: digests and client records for people who maintain
// products on the client framework.
//
//   marrowby-client md5 FILE...
//   marrowby-client record show [--user] FILE [TYPE ID]
//   marrowby-client record pack [--scramble] TEXT_FILE OUT_FILE
//   marrowby-client record embed [--scramble] TEXT_FILE FILE TYPE ID
//
// Exit status: 0 done, 1 a file could not be read, parsed or written, 2 bad
// usage. Outputs are written whole or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "info/client_info.h"
#include "info/user_info.h"
#include "platform/base/utf.h"
#include "sysservices/md5.h"

namespace {

using namespace marrowby;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// Exit statuses other than 0. Usage and Fail print their message and return one of these, so a
// command can end with return Fail(...).
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: marrowby-client md5 FILE...\n"
    "       marrowby-client record show [--user] FILE [TYPE ID]\n"
    "       marrowby-client record pack [--scramble] TEXT_FILE OUT_FILE\n"
    "       marrowby-client record embed [--scramble] TEXT_FILE FILE TYPE ID\n"
    "TYPE is a resource type name, or a number for an integer type; ID is 1 to 65535.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "marrowby-client: %s\n%s", problem, kUsageText);
  return kUsage;
}

int Fail(const std::string& file, const std::string& cause) {
  std::fprintf(stderr, "marrowby-client: %s: %s\n", file.c_str(), cause.c_str());
  return kFailed;
}

// Callers clear errno before calls that may fail without setting it, so 0 selects the fallback
// instead of the text for success.
std::string ErrnoText(int error, const char* fallback) {
  return error != 0 ? std::strerror(error) : fallback;
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// Appends pieces until read returns 0, so bytes ends up holding the whole file. An interrupted
// read is retried; any other error stops the loop and puts the system's reason in cause.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& cause) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    cause = ErrnoText(errno, "cannot be opened");
    return false;
  }
  FdCloser closer{fd};
  bytes.clear();
  std::uint8_t piece[65536];
  for (;;) {
    const ssize_t got = read(fd, piece, sizeof piece);
    if (got < 0) {
      if (errno == EINTR) continue;
      cause = ErrnoText(errno, "cannot be read");
      return false;
    }
    if (got == 0) return true;
    bytes.insert(bytes.end(), piece, piece + got);
  }
}

// Writes beside the target and renames over it, so the target is either the
// old file or the whole new one.
bool WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t count,
                         std::string& cause) {
  // The scratch file sits in the target's directory, so the rename stays on one file system and
  // replaces the target in a single step.
  std::string scratch = path + ".XXXXXX";
  const int fd = mkstemp(scratch.data());
  if (fd < 0) {
    cause = ErrnoText(errno, "cannot be created");
    return false;
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < count;) {
    const ssize_t put = write(fd, data + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      cause = ErrnoText(errno, "cannot be written");
      ok = false;
    } else {
      done += std::size_t(put);
    }
  }
  // Created files get the usual permissions rather than mkstemp's 0600.
  const mode_t mask = umask(0);
  umask(mask);
  if (ok && fchmod(fd, 0666 & ~mask) != 0) {
    cause = ErrnoText(errno, "cannot set permissions");
    ok = false;
  }
  // The data reaches the disk before the rename, so the target name never points at contents still
  // being written.
  if (ok && fsync(fd) != 0) {
    cause = ErrnoText(errno, "cannot be written");
    ok = false;
  }
  // The descriptor is closed on every path. A close error is reported only when nothing failed
  // before it, so the first cause is kept.
  if (close(fd) != 0 && ok) {
    cause = ErrnoText(errno, "cannot be written");
    ok = false;
  }
  if (ok && std::rename(scratch.c_str(), path.c_str()) != 0) {
    cause = ErrnoText(errno, "cannot be replaced");
    ok = false;
  }
  // On any failure the scratch file is removed and the target stays as it was.
  if (!ok) unlink(scratch.c_str());
  return ok;
}

// Reads a UTF-8 attribute text (an optional byte-order mark is skipped).
bool ReadAttributeTextFile(const std::string& path, std::u16string& text, std::string& cause) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, cause)) return false;
  std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  // ParseText takes a NUL-terminated pointer, so an embedded NUL would silently end the text
  // there; such files are refused instead.
  if (utf8.find('\0') != std::string_view::npos) {
    cause = "holds a NUL character; an attribute text is UTF-8 without NULs";
    return false;
  }
  text = Utf8ToUtf16(utf8);
  // Malformed sequences become U+FFFD; a text that does not survive the
  // round trip was not UTF-8.
  if (Utf16ToUtf8(text) != utf8) {
    cause = "is not valid UTF-8";
    return false;
  }
  return true;
}

// type either points into typeName, when TYPE is a name, or holds an integer resource made by
// MAKEINTRESOURCEW. In the first case it is valid only while this object and its typeName stay
// unchanged.
struct ResourceName {
  std::u16string typeName;
  platform::LPCWSTR type = nullptr;
  platform::WORD id = 0;
};

// Accepts only 1 to 5 decimal digits, so the value stays below 100000 and cannot overflow before
// the range check. "00042" gives 42, while "0", "+1" and "123456" fail.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  if (text.empty() || text.size() > 5) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + unsigned(c - '0');
  }
  return value >= 1 && value <= max;
}

// ID must be a number from 1 to 65535. TYPE becomes an integer type when it passes the same test
// and is used as a name otherwise: "10" is integer type 10, but "0" and "70000" are taken as
// names.
bool ParseResourceName(const std::string& type, const std::string& id, ResourceName& out) {
  unsigned long number = 0;
  if (!ParseNumber(id, 65535, number)) return false;
  out.id = platform::WORD(number);
  if (type.empty()) return false;
  if (ParseNumber(type, 65535, number)) {
    out.type = platform::MAKEINTRESOURCEW(int(number));
  } else {
    out.typeName = Utf8ToUtf16(type);
    out.type = out.typeName.c_str();
  }
  return true;
}

// Every FILE is tried even after a failure, and the status is 1 when any of them failed. Each
// output line is the hex digest, two spaces and the name as given.
int CommandMd5(int argc, char** argv) {
  if (argc < 1) return Usage("md5 needs at least one FILE");
  int status = 0;
  for (int i = 0; i < argc; ++i) {
    const std::u16string path = Utf8ToUtf16(argv[i]);
    char16_t hex[33] = {};
    errno = 0;
    if (!Md5HexOfFile(hex, path.c_str(), true)) {
      status = Fail(argv[i], ErrnoText(errno, "cannot be read"));
      continue;
    }
    std::printf("%s  %s\n", Utf16ToUtf8(hex).c_str(), argv[i]);
  }
  return status;
}

int CommandShow(int argc, char** argv) {
  // --user may appear anywhere among the arguments; what remains must be FILE or FILE TYPE ID.
  bool user = false;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--user") == 0) {
      user = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (args.size() != 1 && args.size() != 3) return Usage("record show takes FILE [TYPE ID]");
  const std::string& file = args[0];

  CClientInfo client;
  CUserInfo userInfo;
  // Both records are built and record refers to the chosen one; every later step works through
  // IInfo.
  IInfo& record = user ? static_cast<IInfo&>(userInfo) : static_cast<IInfo&>(client);

  if (args.size() == 3) {
    ResourceName name;
    if (!ParseResourceName(args[1], args[2], name)) return Usage("bad TYPE or ID");
    // LoadFromLibrary reports only success or failure, so readability is checked first to give the
    // system's reason when the file cannot be read.
    if (access(file.c_str(), R_OK) != 0) return Fail(file, ErrnoText(errno, "cannot be read"));
    const std::u16string path = Utf8ToUtf16(file);
    if (!record.LoadFromLibrary(path.c_str(), name.type, name.id)) {
      return Fail(file, "no readable record in resource " + args[1] + " " + args[2] +
                            " (missing, or its length or checksum does not match)");
    }
  } else {
    std::vector<std::uint8_t> bytes;
    std::string cause;
    if (!ReadWholeFile(file, bytes, cause)) return Fail(file, cause);
    // Only the leading bytes are checked here: FF FD FD FF marks a scrambled record and FF FE a
    // plain one. ParseBytes then checks the length and checksum.
    const bool scrambled = bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFD &&
                           bytes[2] == 0xFD && bytes[3] == 0xFF;
    const bool plain = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (!scrambled && !plain) {
      return Fail(file, "not a record: it starts with neither FF FE nor FF FD FD FF");
    }
    if (!record.ParseBytes(bytes.data(), bytes.size())) {
      return Fail(file, "damaged record: its length or checksum does not match");
    }
  }

  // Half the save buffer's byte size gives the room in UTF-16 units; the text is then cut to the
  // count WriteText returns.
  std::u16string text(kInfoSaveBufferSize / 2, u'\0');
  text.resize(record.WriteText(text.data(), std::uint32_t(text.size())));
  const std::string utf8 = Utf16ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  // An error while flushing standard output gives status 1.
  return std::fflush(stdout) == 0 ? 0 : kFailed;
}

// Splits "[--scramble] rest..." and checks the count of the rest.
bool TakeScramble(int argc, char** argv, std::size_t expected, bool& scramble,
                  std::vector<std::string>& args) {
  // Appends to args without clearing it, so callers pass an empty vector. --scramble may appear
  // anywhere and more than once.
  scramble = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scramble") == 0) {
      scramble = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  return args.size() == expected;
}

// A cause is set only when the file cannot be read or is not UTF-8. ParseText fails only for a
// null pointer, which c_str never returns.
bool ClientFromText(const std::string& textFile, CClientInfo& client, std::string& cause) {
  std::u16string text;
  if (!ReadAttributeTextFile(textFile, text, cause)) return false;
  return client.ParseText(text.c_str());
}

int CommandPack(int argc, char** argv) {
  bool scramble = false;
  std::vector<std::string> args;
  if (!TakeScramble(argc, argv, 2, scramble, args)) {
    return Usage("record pack takes [--scramble] TEXT_FILE OUT_FILE");
  }
  CClientInfo client;
  std::string cause;
  if (!ClientFromText(args[0], client, cause)) return Fail(args[0], cause);

  std::vector<std::uint8_t> bytes(kInfoSaveBufferSize);
  bytes.resize(client.SerializeBytes(bytes.data(), kInfoSaveBufferSize, scramble));
  if (!WriteFileAtomically(args[1], bytes.data(), bytes.size(), cause)) {
    return Fail(args[1], cause);
  }
  return 0;
}

int CommandEmbed(int argc, char** argv) {
  bool scramble = false;
  std::vector<std::string> args;
  if (!TakeScramble(argc, argv, 4, scramble, args)) {
    return Usage("record embed takes [--scramble] TEXT_FILE FILE TYPE ID");
  }
  ResourceName name;
  // TYPE and ID are checked before the text file is read, so a usage error is reported first.
  if (!ParseResourceName(args[2], args[3], name)) return Usage("bad TYPE or ID");
  CClientInfo client;
  std::string cause;
  if (!ClientFromText(args[0], client, cause)) return Fail(args[0], cause);

  const std::u16string path = Utf8ToUtf16(args[1]);
  errno = 0;
  // SaveToResource returns 0 on failure. errno was cleared beforehand, so the fallback text shows
  // when the call set no error.
  if (client.SaveToResource(path.c_str(), name.type, name.id, scramble) == 0) {
    return Fail(args[1], "cannot store resource " + args[2] + " " + args[3] + ": " +
                             ErrnoText(errno, "not a readable resource file"));
  }
  return 0;
}

}  // namespace

// argv[1] picks the command, and each command receives only the arguments after its name. "record"
// alone or with an unknown subcommand ends in the usage error, and --help and -h are recognized
// only as the first argument.
int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command");
  const std::string_view command = argv[1];
  if (command == "md5") return CommandMd5(argc - 2, argv + 2);
  if (command == "record" && argc >= 3) {
    const std::string_view sub = argv[2];
    if (sub == "show") return CommandShow(argc - 3, argv + 3);
    if (sub == "pack") return CommandPack(argc - 3, argv + 3);
    if (sub == "embed") return CommandEmbed(argc - 3, argv + 3);
  }
  if (command == "--help" || command == "-h") {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  return Usage("unknown command");
}
