// manifest build|verify|fetch, update check, install register|unregister,
// autorun on|off|status: the update road of a product, from a shell.
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program.h"
#include "info/client_info.h"
#include "info/install_record.h"
#include "programs/marrowby-client/command.h"
#include "programs/marrowby-client/record_files.h"
#include "info/update_info.h"
#include "platform/base/folder_listing.h"
#include "platform/base/utf.h"
#include "sysservices/product_registry.h"
#include "sysservices/registry.h"
#include "sysservices/registry_store.h"
#include "sysservices/shell_places.h"
#include "sysservices/special_folder.h"

namespace marrowby::client_tool {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// "--name VALUE" or "--name=VALUE" out of args; the rest go to rest.
// Returns a usage problem, or an empty text.
std::string TakeValue(CommandArgs args, std::string_view name, std::string& value, bool& given,
                      std::vector<std::string_view>& rest) {
  // given is reset first so the caller can tell an absent option apart; a second occurrence is a
  // usage problem rather than a silent override.
  given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Everything from "--" on, the marker included, goes to rest untouched, so the later operand
    // split still sees where options end.
    if (arg == "--") {
      rest.insert(rest.end(), args.begin() + std::ptrdiff_t(i), args.end());
      break;
    }
    const cli::OptionWord word = cli::SplitOption(arg);
    if (word.name == name) {
      if (given) return std::string(name) + " given twice";
      given = true;
      // i is passed so the value can come either from the "=VALUE" part of this word or from the
      // argument that follows it.
      const std::optional<std::string_view> found = cli::OptionValue(word, args, i);
      if (!found) return std::string(name) + " needs a value";
      value = *found;
      continue;
    }
    // Every argument that is not this option, other options included, keeps its order in rest.
    rest.push_back(arg);
  }
  return {};
}

// Operands and flags after the value options were taken out.
bool Split(ToolContext& context, CommandArgs args, std::initializer_list<Flag> flags,
           std::size_t minOperands, std::size_t maxOperands,
           std::vector<std::string_view>& operands, int& status) {
  // SplitArguments sets the listed boolean flags and returns a problem text when an argument
  // cannot be placed; context.Usage turns that text into the exit status.
  if (const auto problem = SplitArguments(args, flags, operands)) {
    status = context.Usage(*problem);
    return false;
  }
  // Counts are checked after flags are removed: manifest build allows 2 or 3 operands, so 1 gives
  // "missing operand" and 4 gives "extra operand".
  if (operands.size() < minOperands || operands.size() > maxOperands) {
    status = context.Usage(operands.size() < minOperands ? "missing operand" : "extra operand");
    return false;
  }
  return true;
}

// A manifest that the reader took only in part (cut, or altered on the
// way) must neither be verified, compared nor recorded.
bool RefuseDamaged(ToolContext& context, std::string_view what, const CUpdateInfo& manifest,
                   int& status) {
  // An empty ParseDamage means the manifest was read whole; true tells the caller to stop with
  // status already set to kDamagedManifest.
  if (manifest.ParseDamage().empty()) return false;
  context.Fail(what, "damaged manifest: " + manifest.ParseDamage());
  status = kDamagedManifest;
  return true;
}

// The registry store before a command's first step: a store that exists
// but cannot be used is said once, with SQLite's reason, and nothing is
// done. forWriting also finds a store that can be read but not written.
// Missing is no failure: nothing is registered yet.
bool StoreUsable(ToolContext& context, bool forWriting, int& status) {
  std::string why;
  // Only Failed stops the command; Usable and Missing both let it go on.
  if (CheckRegistryStore(forWriting, why) != StoreState::Failed) return true;
  context.Warn(why, forWriting ? "the registry store cannot be written"
                               : "the registry store cannot be read");
  status = kStoreFailed;
  return false;
}

// A store that exists is checked for writing, one that does not only as
// far as reading goes (nothing to delete or switch off there).
bool StoreUsableIfThere(ToolContext& context, int& status) {
  std::string why;
  // Read is checked first: Missing goes on with nothing else checked, Usable leads to a write
  // check, and a store that cannot be read is checked for reading again so its reason is printed.
  const StoreState read = CheckRegistryStore(false, why);
  if (read == StoreState::Missing) return true;
  return StoreUsable(context, read == StoreState::Usable, status);
}

bool LoadClient(ToolContext& context, std::string_view file, CClientInfo& client, int& status) {
  // The file name and the loader's reason go to context.Fail, whose return value becomes the exit
  // status.
  if (const platform::Result<> loaded = LoadRecordFile(file, client); !loaded) {
    status = context.Fail(file, loaded.reason());
    return false;
  }
  return true;
}

// The commands that take one CLIENT_RECORD and nothing else.
bool ClientOperand(ToolContext& context, CommandArgs args, CClientInfo& client, std::string& file,
                   int& status) {
  std::vector<std::string_view> operands;
  if (!Split(context, args, {}, 1, 1, operands, status)) return false;
  // Exactly one operand is allowed, so operands[0] always exists here.
  file = operands[0];
  return LoadClient(context, file, client, status);
}

// The manifest the client's config (or config2) serves, fetched as the
// update check fetches it; a damaged one is refused (kDamagedManifest).
bool FetchClientManifest(ToolContext& context, CClientInfo& client, CUpdateInfo& manifest,
                         int& status) {
  // config is converted first because it names the store of any damage message below.
  const std::string config = Utf16ToUtf8(client.GetConfig());
  // True means fetched and whole; a fetched manifest can still be refused as damaged.
  if (client.FetchUpdateInfo(&manifest)) return !RefuseDamaged(context, config, manifest, status);
  // With config2 tried as well, the reason is that of config2's fetch.
  const std::string where = client.HasStyle(kClientStyleTryConfig2)
                                ? config + " or " + Utf16ToUtf8(client.GetConfig2())
                                : config;
  // The fetch failure ends the command with kNotFetched, the exit 3 that the help texts list.
  context.Warn(where, "the manifest cannot be fetched: " + manifest.FetchFailure());
  status = kNotFetched;
  return false;
}

// ---- manifest build ----------------------------------------------------

int RunManifestBuild(ToolContext& context, CommandArgs args) {
  std::string output, version, text;
  bool toFile = false, hasVersion = false, hasText = false;
  std::vector<std::string_view> afterOutput, afterVersion, rest;
  // The braced list is evaluated left to right, so each TakeValue works on what the previous one
  // left; the options may come in any order, and the first problem found ends the run as a usage
  // error.
  for (auto problem : {TakeValue(args, "--output", output, toFile, afterOutput),
                       TakeValue(afterOutput, "--manifest-version", version, hasVersion,
                                 afterVersion),
                       TakeValue(afterVersion, "--text", text, hasText, rest)}) {
    if (!problem.empty()) return context.Usage(problem);
  }
  // Joining the two values checks both at once; like names, a value holding '"' or '>' could not
  // be written into the manifest text and read back.
  if ((version + text).find_first_of("\">") != std::string::npos) {
    return context.Usage("--manifest-version and --text must hold neither '\"' nor '>'");
  }
  bool scramble = false;
  std::vector<std::string_view> operands;
  int status = kDone;
  // The operands are URL_BASE, DIR and an optional PREFIX; --scramble is the only flag left to
  // take.
  if (!Split(context, rest, {{"--scramble", &scramble}}, 2, 3, operands, status)) return status;
  // The scrambled form exists only as bytes written to a file, while printed output is always
  // text.
  if (scramble && !toFile) return context.Usage("--scramble needs --output FILE");
  const std::string_view dir = operands[1];
  platform::EntryKind kind = platform::EntryKind::Other;
  std::uint64_t size = 0;
  // A path that cannot be looked up and one that is no folder give the same message.
  if (!platform::StatusOfPath(dir, kind, size) || kind != platform::EntryKind::Folder) {
    return context.Fail(dir, "not a directory");
  }

  CUpdateInfo manifest;
  if (hasVersion) manifest.SetVersion(Utf8ToUtf16(version).c_str());
  if (hasText) manifest.SetText(Utf8ToUtf16(text).c_str());
  std::vector<std::u16string> refused;
  // Without a third operand the prefix is empty, so item paths start straight below DIR.
  const std::u16string prefix = operands.size() == 3 ? Utf8ToUtf16(operands[2]) : u"";
  const std::u16string urlBase = Utf8ToUtf16(operands[0]);
  if (urlBase.find_first_of(u"\">") != std::u16string::npos ||
      prefix.find_first_of(u"\">") != std::u16string::npos) {
    return context.Usage("URL_BASE and PREFIX must hold neither '\"' nor '>'");
  }
  // An output inside the tree is not one of its files: it would be listed
  // with its old content and fail every verification at once.
  manifest.AddDirectoryTree(urlBase.c_str(), Utf8ToUtf16(dir).c_str(), prefix.c_str(), &refused,
                            toFile ? output : std::string());
  // AddDirectoryTree puts every name it could not list into refused; then each is named and the
  // whole manifest is dropped, e.g. two bad names give "2 name(s) refused" and exit 1.
  if (!refused.empty()) {
    for (const std::u16string& name : refused) {
      context.Warn(std::string(dir) + "/" + Utf16ToUtf8(name),
                   "a name holding '\"', '>' or '\\', or not UTF-8, cannot be listed");
    }
    return context.Fail(dir, std::to_string(refused.size()) +
                                 " name(s) refused; rename them, no manifest written");
  }

  if (toFile) {
    // SaveToFile returning 0 is taken as failure; scramble picks which byte form it writes.
    if (manifest.SaveToFile(Utf8ToUtf16(output).c_str(), scramble) == 0) {
      return context.Fail(output, "cannot be written");
    }
    return kDone;
  }
  // The buffer is sized from TextLength in char16_t units and then cut to the count WriteText
  // reports, so unused space is never printed.
  std::u16string written(manifest.TextLength(), u'\0');
  written.resize(manifest.WriteText(written.data(), std::uint32_t(written.size())));
  if (!written.empty()) written.pop_back();  // the NUL
  context.out << Utf16ToUtf8(written);
  return kDone;
}

// ---- manifest verify ---------------------------------------------------

int RunManifestVerify(ToolContext& context, CommandArgs args) {
  std::vector<std::string_view> operands;
  int status = kDone;
  // Two operands: MANIFEST_FILE, then DIR.
  if (!Split(context, args, {}, 2, 2, operands, status)) return status;
  CUpdateInfo manifest;
  // LoadRecordFile takes either byte form or UTF-8 text, so what manifest build prints can be
  // verified as well.
  if (const platform::Result<> loaded = LoadRecordFile(operands[0], manifest); !loaded) {
    return context.Fail(operands[0], loaded.reason());
  }
  // Damage is refused before any file in DIR is looked at.
  if (RefuseDamaged(context, operands[0], manifest, status)) return status;
  const std::u16string dir = Utf8ToUtf16(operands[1]);
  std::uint32_t bad = 0;
  // On failure bad holds the index of the item that did not match; CheckItemFile is then run on
  // that one item only, to get its reason text.
  if (manifest.VerifyFiles(dir.c_str(), &bad)) {
    context.out << "OK " << std::int64_t(manifest.GetItemCount()) << " files\n";
    return kDone;
  }
  const UpdateItem* item = manifest.GetItem(bad);
  const ItemCheck why = CheckItemFile(dir.c_str(), *item);
  return context.Fail(std::string(operands[1]) + "/" + Utf16ToUtf8(item->file),
                      ItemCheckText(why));
}

// ---- manifest fetch ----------------------------------------------------

void PrintManifest(ToolContext& context, const CUpdateInfo& manifest) {
  // md5 is the manifest's own digest, the value the update check compares with the one registered
  // at installation.
  context.out << "version: " << Utf16ToUtf8(manifest.GetVersion()) << "\n"
              << "text: " << Utf16ToUtf8(manifest.GetText()) << "\n"
              << "items: " << std::int64_t(manifest.GetItemCount()) << "\n"
              << "size: " << std::int64_t(manifest.GetTotalSize()) << "\n"
              << "md5: " << Utf16ToUtf8(manifest.GetMd5()) << "\n";
}

int RunManifestFetch(ToolContext& context, CommandArgs args) {
  std::vector<std::string_view> operands;
  int status = kDone;
  if (!Split(context, args, {}, 1, 1, operands, status)) return status;
  CUpdateInfo manifest;
  // The URL is passed as UTF-16; on failure FetchFailure gives the reason, and context.Fail gives
  // the exit status.
  if (!manifest.FetchManifest(Utf8ToUtf16(operands[0]).c_str())) {
    return context.Fail(operands[0], manifest.FetchFailure());
  }
  if (RefuseDamaged(context, operands[0], manifest, status)) return status;
  PrintManifest(context, manifest);
  return kDone;
}

// ---- update check ------------------------------------------------------

int RunUpdateCheck(ToolContext& context, CommandArgs args) {
  CClientInfo client;
  std::string record;
  int status = kDone;
  if (!ClientOperand(context, args, client, record, status)) return status;
  // Otherwise an unreadable store reads as "nothing installed": update due.
  if (!StoreUsable(context, false, status)) return status;
  CUpdateInfo manifest;
  if (!FetchClientManifest(context, client, manifest, status)) return status;
  // HasUpdate is asked of the client alone; the manifest fetched above supplies only the md5 and
  // version printed.
  if (client.HasUpdate()) {
    context.out << "update due: manifest " << Utf16ToUtf8(manifest.GetMd5()) << " (version "
                << Utf16ToUtf8(manifest.GetVersion()) << ") is not the one installed\n";
    return kDone;
  }
  context.out << "up to date: manifest " << Utf16ToUtf8(manifest.GetMd5()) << " is installed\n";
  // Up to date returns kFailed, listed as exit 1 in the help text, so exit 0 means an update is
  // due.
  return kFailed;
}

// ---- install register / unregister -------------------------------------

// What an installation leaves, to be read back.
struct InstallTrace {
  // Each pair is a value name and the text it should hold, both UTF-8, compared byte for byte with
  // what is read back.
  std::vector<std::pair<std::string, std::string>> productValues;    // name, expected
  std::vector<std::pair<std::string, std::string>> uninstallValues;  // name, expected
  // Four paths, in the order ExpectedInstall builds them, each ending in the platform's launcher
  // suffix.
  std::vector<std::string> links;                                     // launchers
  std::string quickLaunch;  // the quick-launch link, without its suffix
  // The product's folder in the common programs menu; two launchers go inside it, and unregister
  // checks that it is gone.
  std::string programsFolder;
};

// A folder that cannot be looked up reads as "?", which keeps the paths built from it printable in
// messages.
std::string FolderOf(int id) {
  char16_t folder[kShellPathCapacity] = {};
  return GetSpecialFolder(folder, id) ? Utf16ToUtf8(folder) : std::string("?");
}

// The key name is the company followed directly by the app, under the Uninstall key.
std::u16string UninstallKey(const CClientInfo& client) {
  return u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
         std::u16string(client.GetCompany()) + client.GetApp();
}

// Turns what DescribeInstall says an installation writes into UTF-8 names and paths, so register
// and unregister can read each item back afterwards.
InstallTrace ExpectedInstall(CClientInfo& client, CUpdateInfo& manifest) {
  const InstallRecord record = DescribeInstall(client, manifest);
  InstallTrace t;
  for (const auto& [name, text] : record.productValues) {
    t.productValues.emplace_back(Utf16ToUtf8(name), Utf16ToUtf8(text));
  }
  // A main path that does not fit is not written: said so as a value never found.
  if (!record.hasMain) t.productValues.emplace_back("main", "(a path that fits)");
  for (const auto& [name, text] : record.uninstallValues) {
    t.uninstallValues.emplace_back(Utf16ToUtf8(name), Utf16ToUtf8(text));
  }
  const std::string name = Utf16ToUtf8(record.linkName);
  t.programsFolder = FolderOf(CSIDL_COMMON_PROGRAMS) + "/" + name;
  const std::string suffix = LauncherSuffix();
  // Desktop, start menu, then in the product's programs folder one launcher for the app and one
  // for the uninstaller.
  t.links = {FolderOf(CSIDL_COMMON_DESKTOPDIRECTORY) + "/" + name + suffix,
             FolderOf(CSIDL_COMMON_STARTMENU) + "/" + name + suffix,
             t.programsFolder + "/" + name + suffix,
             t.programsFolder + "/" + Utf16ToUtf8(record.uninstallLinkName) + suffix};
  // Kept without a suffix: register appends LauncherSuffix, unregister checks the .lnk name.
  t.quickLaunch = FolderOf(CSIDL_APPDATA) + "/Microsoft/Internet Explorer/Quick Launch/" + name;
  return t;
}

// The buffer keeps zeroed units past the length RegReadText is given; a failed read returns
// "\x01", which unregister takes as absence and which fails register's comparisons.
std::string ReadValue(const std::u16string& key, const std::string& name) {
  char16_t value[kClientPathCapacity * 4 + 2] = {};
  if (!RegReadText(key.c_str(), Utf8ToUtf16(name).c_str(), value, kClientPathCapacity * 4)) {
    return "\x01";  // absent
  }
  return Utf16ToUtf8(value);
}

// A UTF-8 path as std::filesystem takes it: from a plain std::string the
// Windows library would read the ANSI code page and lose Chinese names.
std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The reverse of FsPath: the bytes of u8string are copied back into a std::string.
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // symlink_status makes a dangling link count as present, and the error_code form makes a path
  // that cannot be checked read as absent instead of throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(FsPath(path), ec));
}

// Why a launcher is not there, as far as can be told afterwards.
std::string LinkProblem(const std::string& link) {
  // The folder is everything before the last '/'; a missing folder is the one reason that can be
  // named afterwards.
  const std::string folder = link.substr(0, link.rfind('/'));
  if (!Exists(folder)) return "not made: folder " + folder + " does not exist";
  return "not made";
}

// The path GetAutostartEntryPath gives for the app, or "?" when it gives none; used in messages
// and in existence checks.
std::string AutostartEntry(const CClientInfo& client) {
  char16_t path[kShellPathCapacity] = {};
  return GetAutostartEntryPath(client.GetApp(), path) ? Utf16ToUtf8(path) : std::string("?");
}

int RunInstallRegister(ToolContext& context, CommandArgs args) {
  std::string dir;
  bool given = false;
  std::vector<std::string_view> rest;
  // --dir is taken out before the operand split, so what remains must be exactly the
  // CLIENT_RECORD.
  if (auto problem = TakeValue(args, "--dir", dir, given, rest); !problem.empty()) {
    return context.Usage(problem);
  }
  std::vector<std::string_view> operands;
  int status = kDone;
  if (!Split(context, rest, {}, 1, 1, operands, status)) return status;
  // An empty --dir= value counts as not given.
  if (!given || dir.empty()) return context.Usage("--dir INSTALL_DIR is required");
  // The record names the installation for every later run, from any folder.
  std::error_code ec;
  // For example, --dir ./app run in /home/u becomes /home/u/app, and the next lines make it
  // /home/u/app/.
  dir = Utf8Of(std::filesystem::absolute(FsPath(dir), ec).lexically_normal());
  if (ec) return context.Fail(dir, ec.message());
  const char separator = char(std::filesystem::path::preferred_separator);
  // Nothing is added when the path already ends in '/' or the platform separator, so / stays /.
  if (dir.back() != '/' && dir.back() != separator) dir += separator;
  CClientInfo client;
  if (!LoadClient(context, operands[0], client, status)) return status;
  client.SetInstallDirectory(Utf8ToUtf16(dir).c_str());
  // The stored directory is read back and compared, so any change made in storing it, such as
  // cutting an overlong path, stops the command before anything is recorded.
  if (Utf16ToUtf8(client.GetInstallDirectory()) != dir) {
    return context.Fail(dir, "longer than an installation directory can be (511 characters)");
  }
  // Read check first, write check after the fetch: a manifest that cannot be fetched (3) or is
  // damaged (5) ends the command with nothing written.
  if (!StoreUsable(context, false, status)) return status;
  CUpdateInfo manifest;
  if (!FetchClientManifest(context, client, manifest, status)) return status;
  // Before the first step: a store that cannot take the values would leave
  // links to an installation nobody recorded.
  if (!StoreUsable(context, true, status)) return status;
  // With --root given, the desktop and programs folders are made first; a failure has already been
  // warned about.
  if (!MakeRootFolders(context)) return kFailed;
  // Clearing before and reading after RegisterInstall means only an error from this install
  // reaches the not-written messages.
  ClearRegistryStoreError();
  client.RegisterInstall(&manifest);
  const std::string storeError = RegistryStoreError();

  // RegisterInstall reports success whatever happened: look at what it left.
  const InstallTrace t = ExpectedInstall(client, manifest);
  const std::u16string productKey = u"Software\\" + std::u16string(client.GetCompany()) + u"\\" +
                                    client.GetApp();
  const std::string notWritten =
      storeError.empty() ? "not written" : "not written: " + storeError;
  int missing = 0;
  // check prints "done:" for an item found, otherwise warns with its reason and counts it; the
  // count decides the exit status.
  auto check = [&](const std::string& what, bool done, const std::string& why) {
    if (done) {
      context.out << "done: " << what << "\n";
    } else {
      context.Warn(what, why);
      ++missing;
    }
  };
  // A missing value returns the absent marker and so fails the comparison just as a different text
  // does.
  for (const auto& [name, expected] : t.productValues) {
    check("product value " + name + " = " + expected,
          ReadValue(productKey, name) == expected, notWritten);
  }
  const std::u16string uninstallKey = UninstallKey(client);
  for (const auto& [name, expected] : t.uninstallValues) {
    check("uninstall value " + name + " = " + expected,
          ReadValue(uninstallKey, name) == expected, notWritten);
  }
  for (const std::string& link : t.links) {
    check("launcher " + link, Exists(link), LinkProblem(link));
  }
  // The quick-launch link is checked only where the platform makes such links and the bar's folder
  // exists; both skips are printed but not counted.
  const std::string quickLaunchFolder = t.quickLaunch.substr(0, t.quickLaunch.rfind('/'));
  if (!MakesQuickLaunchLinks()) {
    context.out << "skipped: quick-launch link (no Linux desktop has a quick-launch bar)\n";
  } else if (!Exists(quickLaunchFolder)) {
    // The bar's folder is the shell's to make; without it there is no bar.
    context.out << "skipped: quick-launch link (no folder " << quickLaunchFolder << ")\n";
  } else {
    const std::string quickLaunch = t.quickLaunch + LauncherSuffix();
    check("quick-launch link " + quickLaunch, Exists(quickLaunch), LinkProblem(quickLaunch));
  }
  // Any item not done gives kFailed, e.g. 2 missing gives "2 step(s) did not happen", even though
  // RegisterInstall ran.
  if (missing > 0) {
    return context.Fail(operands[0], std::to_string(missing) + " step(s) did not happen");
  }
  return kDone;
}

int RunInstallUnregister(ToolContext& context, CommandArgs args) {
  CClientInfo client;
  std::string record;
  int status = kDone;
  if (!ClientOperand(context, args, client, record, status)) return status;
  // A store that cannot be changed would keep the record of an
  // installation whose launchers are gone.
  if (!StoreUsableIfThere(context, status)) return status;
  // With no store file there is nothing registered, and the checks below then find nothing left.
  client.UnregisterInstall();

  // An empty manifest is enough: only the names of values and launchers are needed, not what they
  // held.
  CUpdateInfo none;
  const InstallTrace t = ExpectedInstall(client, none);
  const std::string suffix = LauncherSuffix();
  const std::u16string productKey = u"Software\\" + std::u16string(client.GetCompany()) + u"\\" +
                                    client.GetApp();
  int left = 0;
  // Only items still found are warned about and counted; items that are gone print nothing.
  auto check = [&](const std::string& what, bool gone) {
    if (!gone) {
      context.Warn(what, "still there");
      ++left;
    }
  };
  for (const auto& value : t.productValues) {
    // Gone means ReadValue returned its absent marker.
    check("product value " + value.first, ReadValue(productKey, value.first) == "\x01");
  }
  for (const auto& value : t.uninstallValues) {
    check("uninstall value " + value.first, ReadValue(UninstallKey(client), value.first) == "\x01");
  }
  for (const std::string& link : t.links) {
    check("launcher " + link, !Exists(link));
    // An earlier version's shell link of the same name goes too.
    const std::string oldLink = link.substr(0, link.size() - suffix.size()) + ".lnk";
    if (oldLink != link) check("link " + oldLink, !Exists(oldLink));
  }
  // Only the .lnk form of the quick-launch link is checked.
  check("link " + t.quickLaunch + ".lnk", !Exists(t.quickLaunch + ".lnk"));
  check("folder " + t.programsFolder, !Exists(t.programsFolder));
  // Autorun counts as left while IsAutorunEnabled is true; the autostart entry is checked apart,
  // by its path.
  check("autorun value " + Utf16ToUtf8(client.GetName()), !client.IsAutorunEnabled());
  check("autostart entry " + AutostartEntry(client), !Exists(AutostartEntry(client)));
  // Each remaining item was warned about above; the total goes into the failure message.
  if (left > 0) return context.Fail(record, std::to_string(left) + " item(s) remain");
  context.out << "unregistered " << Utf16ToUtf8(client.GetName()) << "\n";
  return kDone;
}

// ---- autorun -------------------------------------------------------------

int RunAutorun(ToolContext& context, CommandArgs args, int mode) {
  CClientInfo client;
  std::string record;
  int status = kDone;
  if (!ClientOperand(context, args, client, record, status)) return status;
  // Mode 1 is on, 0 off, 2 status; on and off change the store and take the write-if-present
  // check, while status needs only a readable store.
  const bool changes = mode != 2;
  if (changes ? !StoreUsableIfThere(context, status) : !StoreUsable(context, false, status)) {
    return status;
  }
  const std::string name = Utf16ToUtf8(client.GetName());
  const std::string entry = AutostartEntry(client);
  // When switching on fails, the product value main is read to tell an unregistered product apart
  // from an entry that could not be written.
  if (mode == 1 && !client.SetAutorun(true)) {
    char16_t main[kClientPathCapacity + 1] = {};
    if (!ReadProductValue(client.GetCompany(), client.GetApp(), u"main", main,
                          kClientPathCapacity)) {
      return context.Fail(name, "cannot switch autorun on: the product is not registered "
                                "(no product value main)");
    }
    return context.Fail(name, "cannot switch autorun on: " + entry + " cannot be written");
  }
  // A failed switch-off is an error only if autorun still reads as enabled afterwards.
  if (mode == 0 && !client.SetAutorun(false) && client.IsAutorunEnabled()) {
    return context.Fail(name, "cannot switch autorun off");
  }
  // On means both: the Run value records it, the autostart entry does it.
  const bool on = client.IsAutorunEnabled();
  context.out << "autorun " << (on ? "on" : "off") << ": " << name << "\n";
  if (on) context.out << "autostart entry: " << entry << "\n";
  char16_t value[kClientPathCapacity + 1] = {};
  // The Run value is read on its own so a half state is named: a Run value without the entry, or
  // an entry without the Run value.
  const bool recorded = ReadAutorunValue(client.GetName(), value, kClientPathCapacity);
  if (!on && recorded) context.Warn(entry, "missing, though the Run value is there");
  if (!on && !recorded && Exists(entry)) context.Warn(entry, "there without its Run value");
  // Status exits 0 for on and 1 for off; on and off exit 0 only when the final state is the one
  // asked for.
  if (mode == 2) return on ? kDone : kFailed;
  return on == (mode == 1) ? kDone : kFailed;
}

// The three entry points differ only in the mode they pass.
int RunAutorunOn(ToolContext& c, CommandArgs a) { return RunAutorun(c, a, 1); }
int RunAutorunOff(ToolContext& c, CommandArgs a) { return RunAutorun(c, a, 0); }
int RunAutorunStatus(ToolContext& c, CommandArgs a) { return RunAutorun(c, a, 2); }

}  // namespace

// Help paragraph appended to every command that takes a CLIENT_RECORD; it is undefined after the
// last table entry.
#define MARROWBY_RECORD_NOTE                                                         \
  "  CLIENT_RECORD is a client record in either byte form, or its attribute text\n" \
  "  in UTF-8 (what record show prints). The registry store and the folders are\n"  \
  "  those of the global options --store and --root.\n"

// Each Command holds the words typed, the synopsis, a one-line summary, the full help and the
// function that runs it.
const Command kManifestBuildCommand = {
    "manifest build",
    "[--manifest-version V] [--text T] [--output FILE [--scramble]] URL_BASE DIR [PREFIX]",
    "print the update manifest of a directory tree",
    "  Lists every non-empty file under DIR as a manifest item: its path below DIR\n"
    "  (after PREFIX/ when given), its size, its MD5 and the URL URL_BASE/path,\n"
    "  each name percent-encoded, in the byte order of the names, so the same tree\n"
    "  gives the same manifest on any file system. Symbolic links to directories\n"
    "  are not followed; the --output file (and its temporary file while it is\n"
    "  written) is not listed. The manifest is printed as UTF-8 text. A name\n"
    "  holding '\"', '>' or '\\' (or not UTF-8) cannot be written into a manifest\n"
    "  and read back: each is named on standard error and nothing is written\n"
    "  (exit 1). The update check reads a manifest in a byte form only: serve the\n"
    "  file that --output writes.\n"
    "\n"
    "  --manifest-version V  the manifest's version (default 0.0.0.0)\n"
    "  --text T              the manifest's free text\n"
    "  --output FILE         write the plain byte form (FF FE, UTF-16LE) to FILE\n"
    "  --scramble            with --output, write the scrambled byte form\n",
    RunManifestBuild,
};

const Command kManifestVerifyCommand = {
    "manifest verify",
    "MANIFEST_FILE DIR",
    "check a directory's files against a manifest",
    "  Checks each item of MANIFEST_FILE (either byte form, or the UTF-8 text that\n"
    "  manifest build prints) against DIR: the file must exist with the item's size\n"
    "  and MD5. Exit 0 when all match; 1 naming the first file that does not, and\n"
    "  why (missing, size differs, digest differs, or a name that would leave DIR).\n"
    "  A manifest that is not whole (cut short, no </list>, an item or the list\n"
    "  lacking an attribute, a size or action that is not a number, an md5 that is\n"
    "  not 32 hex digits) is refused before any file is looked at: exit 5,\n"
    "  \"damaged manifest: ...\".\n",
    RunManifestVerify,
};

const Command kManifestFetchCommand = {
    "manifest fetch",
    "URL",
    "download a manifest and describe it",
    "  Fetches URL (with a cache-buster appended) as the update check does, in\n"
    "  either byte form, and prints its version, text, item count, total size and\n"
    "  the MD5 of its text. Exit 1 when it cannot be fetched, naming why (the\n"
    "  connection, a status other than 200, no Content-Length, a length above\n"
    "  32 MiB, no data for 7 s, a rate under --min-rate, --deadline passed, a\n"
    "  reply that is no manifest); 5 when it is a damaged manifest.\n",
    RunManifestFetch,
};

// The exit codes listed match RunUpdateCheck: kDone when due, kFailed when up to date, plus the
// statuses of the store check, fetch and damage refusal.
const Command kUpdateCheckCommand = {
    "update check",
    "CLIENT_RECORD",
    "tell whether an update is due",
    "  Fetches the manifest from the record's config URL (config2 as well when the\n"
    "  style has bit 0x400) and compares its MD5 with the one registered at\n"
    "  installation.\n"
    "\n"
    "  Exit status: 0 an update is due, 1 up to date, 3 the manifest cannot be\n"
    "  fetched, 4 the registry store cannot be read, 5 a damaged manifest, 2 usage\n"
    "  error.\n"
    "\n" MARROWBY_RECORD_NOTE,
    RunUpdateCheck,
};

// Exit 4 comes from the write check made after the fetch, so a store that can be read but not
// written also stops before any step.
const Command kInstallRegisterCommand = {
    "install register",
    "CLIENT_RECORD --dir INSTALL_DIR",
    "record an installation: registry values and links",
    "  Fetches the record's manifest and records an installation in INSTALL_DIR\n"
    "  (made absolute, a final '/' added): the product values path, md5, version\n"
    "  and main, the uninstall entry, and launchers: XDG desktop entries\n"
    "  (NAME.desktop) on the desktop, in the menu, and in a menu folder named after\n"
    "  the product with one for the uninstaller. A quick-launch link means nothing\n"
    "  on a Linux desktop and is skipped. Then reads all of it back and names each\n"
    "  step that did not happen, and why. Nothing is copied into INSTALL_DIR.\n"
    "\n"
    "  --dir INSTALL_DIR     the installation's folder (required)\n"
    "\n"
    "  Exit status: 0 every step done, 1 a step did not happen, 3 the manifest\n"
    "  cannot be fetched, 4 the registry store cannot be written, 5 a damaged\n"
    "  manifest (in these three nothing is recorded), 2 usage error.\n" "\n" MARROWBY_RECORD_NOTE,
    RunInstallRegister,
};

const Command kInstallUnregisterCommand = {
    "install unregister",
    "CLIENT_RECORD",
    "remove an installation's registry values, links and autorun",
    "  Deletes the product key, the uninstall entry, the launchers (and .lnk links\n"
    "  an earlier version made), the menu folder, the autorun value and the\n"
    "  autostart entry, then checks that none is left (exit 1 naming each that\n"
    "  is). Installed files are not touched; nothing registered is no error. Exit\n"
    "  4, with nothing deleted, when the registry store cannot be written.\n"
    "\n" MARROWBY_RECORD_NOTE,
    RunInstallUnregister,
};

const Command kAutorunOnCommand = {
    "autorun on",
    "CLIENT_RECORD",
    "start the product's main program with the session",
    "  Copies the registered main path into the Run value and writes the autostart\n"
    "  entry $XDG_CONFIG_HOME/autostart/APP.desktop that starts it at log-in.\n"
    "  Exit 1 when the product is not registered, 4 when the registry store\n"
    "  cannot be written.\n" "\n" MARROWBY_RECORD_NOTE,
    RunAutorunOn,
};

const Command kAutorunOffCommand = {
    "autorun off",
    "CLIENT_RECORD",
    "stop starting the product with the session",
    "  Deletes the Run value and the autostart entry. Exit 0 when autorun is off\n"
    "  afterwards, 4 when the registry store cannot be written.\n" "\n" MARROWBY_RECORD_NOTE,
    RunAutorunOff,
};

const Command kAutorunStatusCommand = {
    "autorun status",
    "CLIENT_RECORD",
    "tell whether the product starts with the session",
    "  Prints \"autorun on\" (with the autostart entry's path) or \"autorun off\".\n"
    "  On means both the Run value and the autostart entry are there; one without\n"
    "  the other is named. Exit status: 0 on, 1 off, 4 the registry store cannot\n"
    "  be read.\n" "\n" MARROWBY_RECORD_NOTE,
    RunAutorunStatus,
};

#undef MARROWBY_RECORD_NOTE

// Applies --store and --root before any command touches the store or the folders; an option the
// platform cannot honour gives a warning and false, with nothing changed.
bool ApplyPlaceOptions(const ToolContext& context) {
  // On Windows the records go to the system's registry and the launchers to
  // the shell's own folders: there is no store file and no trial root.
  if (context.globals.store && !RegistryStoreIsFile()) {
    context.Warn("--store", "not available on Windows: the registry under " +
                                RegistryStorePath() + " is used");
    return false;
  }
  if (context.globals.root && !SpecialFoldersCanMove()) {
    context.Warn("--root", "not available on Windows: the shell's own folders are used");
    return false;
  }
  if (context.globals.store) SetRegistryStorePath(*context.globals.store);
  if (!context.globals.root) return true;
  std::error_code ec;
  // The root is made absolute so later folder lookups do not depend on the working directory.
  const std::filesystem::path root = std::filesystem::absolute(FsPath(*context.globals.root), ec);
  SetSpecialFolderRoot(Utf8Of(root));
  return true;
}

// Called by install register just before registering; without --root nothing is made, since the
// shell's own folders are used.
bool MakeRootFolders(const ToolContext& context) {
  if (!context.globals.root) return true;
  std::error_code ec;
  // A trial root gets the folders the launchers go to, as a desktop has them.
  for (const int id : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS}) {
    const std::string folder = FolderOf(id);
    // create_directories makes missing parents and succeeds when the folder is already there; the
    // first failure stops with a warning.
    std::filesystem::create_directories(FsPath(folder), ec);
    if (ec) {
      context.Warn(folder, ec.message());
      return false;
    }
  }
  return true;
}

}  // namespace marrowby::client_tool
