/*
 * Declares the client record's interface and its one implementation. IClientInfo adds to the base
 * record the actions on the machine (update check, launching, registration and autorun) and
 * accessors for each text, flag word and number. CClientInfo keeps every value in fixed-size
 * member texts and three 32-bit numbers and generates most accessors with two macros. It parses
 * and writes text in client_info.cpp and performs the actions in client_install.cpp. GetMainPath
 * and RunMain depend on installDirectory and mainRelativePath, which the record text never sets,
 * so a caller must set them before launching.
 */
#pragma once
// The client record: one installed product's identity, file names, download
// and web addresses and three numbers, read from and written to attribute
// text. Keys, defaults and the text layout: docs/client-records.md.
#include <cstdint>

#include "info/fixed_text.h"
#include "info/info.h"
#include "info/update_info.h"

namespace marrowby {

// style bit: fetch the manifest from config2 when config fails.
inline constexpr std::uint32_t kClientStyleTryConfig2 = 0x400;

// Paths the install flow forms: 259 characters and the terminator.
inline constexpr int kClientPathCapacity = 260;

class IClientInfo : public IInfo {
 public:
  // The update check and the installation bookkeeping (client_install.cpp).
  // Records the installation: product values, uninstall entry, links.
  // True even when single steps fail, which then stay undone.
  virtual bool RegisterInstall(IUpdateInfo* manifest) = 0;
  // Deletes the product and uninstall keys named by company and app, and the desktop, start menu
  // and quick launch links and the programs folder named by name. It then turns autorun off and
  // returns true whatever each step did.
  virtual bool UnregisterInstall() = 0;
  // True only when both the Run value under name and the autostart entry under app exist.
  virtual bool IsAutorunEnabled() = 0;
  // Turning it off attempts both deletions and returns true only when both succeed. Turning it on
  // needs the stored product value main; it writes that path as the Run value and creates the
  // autostart entry.
  virtual bool SetAutorun(bool on) = 0;
  // Requests config with the ?ts= suffix. When that fails and the record has the
  // kClientStyleTryConfig2 style bit, it tries config2 the same way.
  virtual bool FetchUpdateInfo(IUpdateInfo* manifest) = 0;
  // Returns false when fetching fails or the manifest's md5 is not 32 characters long. Otherwise
  // it returns true when no md5 product value is stored, or when the first 32 characters of the
  // stored value differ from the manifest's.
  virtual bool HasUpdate() = 0;
  // Needs updaterFileName in the running module's directory and an app that is a single-level
  // name. It copies the updater into a private folder as _ plus app plus _update_.exe and starts
  // the copy with the argument silent.
  virtual bool RunUpdater() = 0;
  // Starts the file GetMainPath names, by its exact path; false when that path is too long or the
  // file is absent.
  virtual bool RunMain() = 0;

  virtual const char16_t* SetInstallDirectory(const char16_t* text) = 0;
  virtual const char16_t* GetInstallDirectory() const = 0;
  virtual const char16_t* SetMainRelativePath(const char16_t* text) = 0;
  virtual const char16_t* GetMainRelativePath() const = 0;
  // buffer: kClientPathCapacity characters. installDirectory followed by
  // mainRelativePath, or mainFileName when that is empty; false when the
  // path does not fit.
  virtual bool GetMainPath(char16_t* buffer) = 0;

  virtual std::uint32_t GetDetect() const = 0;
  virtual void SetDetect(std::uint32_t value) = 0;
  // True only when every given bit is set. With detect 0x3, HasDetect(0x1) and HasDetect(0x3) hold
  // and HasDetect(0x5) does not; HasDetect(0) holds for any value.
  virtual bool HasDetect(std::uint32_t bits) const = 0;
  virtual void AddDetect(std::uint32_t bits) = 0;
  virtual void RemoveDetect(std::uint32_t bits) = 0;

  virtual const char16_t* GetApp() const = 0;
  virtual const char16_t* SetApp(const char16_t* text) = 0;
  virtual const char16_t* GetName() const = 0;
  virtual const char16_t* SetName(const char16_t* text) = 0;
  virtual const char16_t* GetCompany() const = 0;
  virtual const char16_t* SetCompany(const char16_t* text) = 0;
  virtual const char16_t* GetPublisher() const = 0;
  virtual const char16_t* SetPublisher(const char16_t* text) = 0;
  virtual const char16_t* GetSignature() const = 0;
  virtual const char16_t* SetSignature(const char16_t* text) = 0;
  virtual const char16_t* GetHomepage() const = 0;
  virtual const char16_t* SetHomepage(const char16_t* text) = 0;
  virtual const char16_t* GetProtocol() const = 0;
  virtual const char16_t* SetProtocol(const char16_t* text) = 0;
  virtual const char16_t* GetMainFileName() const = 0;
  virtual const char16_t* SetMainFileName(const char16_t* text) = 0;
  virtual const char16_t* GetUninstallerFileName() const = 0;
  virtual const char16_t* SetUninstallerFileName(const char16_t* text) = 0;
  virtual const char16_t* GetUpdaterFileName() const = 0;
  virtual const char16_t* SetUpdaterFileName(const char16_t* text) = 0;
  virtual const char16_t* GetPreview() const = 0;
  virtual const char16_t* SetPreview(const char16_t* text) = 0;
  virtual const char16_t* GetGoodbye() const = 0;
  virtual const char16_t* SetGoodbye(const char16_t* text) = 0;
  virtual const char16_t* GetStorageName() const = 0;
  virtual const char16_t* SetStorageName(const char16_t* text) = 0;
  virtual const char16_t* GetPackageFileName() const = 0;
  virtual const char16_t* SetPackageFileName(const char16_t* text) = 0;
  virtual const char16_t* GetSource() const = 0;
  virtual const char16_t* SetSource(const char16_t* text) = 0;
  virtual const char16_t* GetConfig() const = 0;
  virtual const char16_t* SetConfig(const char16_t* text) = 0;
  virtual const char16_t* GetSource2() const = 0;
  virtual const char16_t* SetSource2(const char16_t* text) = 0;
  virtual const char16_t* GetConfig2() const = 0;
  virtual const char16_t* SetConfig2(const char16_t* text) = 0;
  virtual const char16_t* GetNotify() const = 0;
  virtual const char16_t* SetNotify(const char16_t* text) = 0;

  virtual std::uint32_t GetAction() const = 0;
  virtual void SetAction(std::uint32_t value) = 0;
  virtual bool HasAction(std::uint32_t bits) const = 0;
  virtual void AddAction(std::uint32_t bits) = 0;
  virtual void RemoveAction(std::uint32_t bits) = 0;

  virtual std::uint32_t GetInterval() const = 0;
  virtual void SetInterval(std::uint32_t value) = 0;
};

class CClientInfo : public IClientInfo {
 public:
  // A record holding the defaults.
  CClientInfo();
  CClientInfo(const CClientInfo&) = default;
  CClientInfo& operator=(const CClientInfo&) = default;

  bool ParseText(const char16_t* text) override;
  // Returns the total number of characters written, the base record's lines included; 0 for a null
  // buffer or zero room.
  std::uint32_t WriteText(char16_t* buffer, std::uint32_t room) const override;

  bool RegisterInstall(IUpdateInfo* manifest) override;
  bool UnregisterInstall() override;
  bool IsAutorunEnabled() override;
  bool SetAutorun(bool on) override;
  bool FetchUpdateInfo(IUpdateInfo* manifest) override;
  bool HasUpdate() override;
  bool RunUpdater() override;
  bool RunMain() override;
  // buffer must hold kClientPathCapacity characters. It is zero-filled first and holds an empty
  // string when the joined path does not fit.
  bool GetMainPath(char16_t* buffer) override;

#define MARROWBY_CLIENT_TEXT(Name, field)                                               \
  const char16_t* Get##Name() const override { return field.Get(); }                 \
  const char16_t* Set##Name(const char16_t* text) override { return field.Assign(text).Get(); }
  // These two fields have accessors but no keys in the text, so only their setters and copying
  // fill them.
  MARROWBY_CLIENT_TEXT(InstallDirectory, installDirectory)
  MARROWBY_CLIENT_TEXT(MainRelativePath, mainRelativePath)
  MARROWBY_CLIENT_TEXT(App, app)
  MARROWBY_CLIENT_TEXT(Name, name)
  MARROWBY_CLIENT_TEXT(Company, company)
  MARROWBY_CLIENT_TEXT(Publisher, publisher)
  MARROWBY_CLIENT_TEXT(Signature, signature)
  MARROWBY_CLIENT_TEXT(Homepage, homepage)
  MARROWBY_CLIENT_TEXT(Protocol, protocol)
  MARROWBY_CLIENT_TEXT(MainFileName, mainFileName)
  MARROWBY_CLIENT_TEXT(UninstallerFileName, uninstallerFileName)
  MARROWBY_CLIENT_TEXT(UpdaterFileName, updaterFileName)
  MARROWBY_CLIENT_TEXT(Preview, preview)
  MARROWBY_CLIENT_TEXT(Goodbye, goodbye)
  MARROWBY_CLIENT_TEXT(StorageName, storageName)
  MARROWBY_CLIENT_TEXT(PackageFileName, packageFileName)
  MARROWBY_CLIENT_TEXT(Source, source)
  MARROWBY_CLIENT_TEXT(Config, config)
  MARROWBY_CLIENT_TEXT(Source2, source2)
  MARROWBY_CLIENT_TEXT(Config2, config2)
  MARROWBY_CLIENT_TEXT(Notify, notify)
#undef MARROWBY_CLIENT_TEXT

#define MARROWBY_CLIENT_FLAGS(Name, field)                                   \
  std::uint32_t Get##Name() const override { return field; }               \
  void Set##Name(std::uint32_t value) override { field = value; }           \
  bool Has##Name(std::uint32_t bits) const override { return (field & bits) == bits; } \
  void Add##Name(std::uint32_t bits) override { field |= bits; }            \
  void Remove##Name(std::uint32_t bits) override { field &= ~bits; }
  MARROWBY_CLIENT_FLAGS(Detect, detect)
  MARROWBY_CLIENT_FLAGS(Action, action)
#undef MARROWBY_CLIENT_FLAGS

  std::uint32_t GetInterval() const override { return interval; }
  void SetInterval(std::uint32_t value) override { interval = value; }

 protected:
  XFixedText<128> app;
  XFixedText<128> name;
  XFixedText<128> company;
  XFixedText<128> publisher;
  XFixedText<128> mainFileName;
  XFixedText<128> uninstallerFileName;
  XFixedText<128> updaterFileName;
  XFixedText<128> storageName;
  XFixedText<128> packageFileName;
  XFixedText<512> config;
  XFixedText<512> source;
  XFixedText<512> config2;
  XFixedText<512> source2;
  XFixedText<512> homepage;
  XFixedText<512> protocol;
  XFixedText<512> preview;
  XFixedText<512> goodbye;
  XFixedText<512> notify;
  XFixedText<512> signature;
  // Not part of the record text; GetMainPath reads these two fields.
  XFixedText<512> installDirectory;
  XFixedText<512> mainRelativePath;
  // detect and action start with no bits set. interval starts at 3, and ParseText keeps that value
  // when the text has no interval key.
  std::uint32_t detect = 0;
  std::uint32_t action = 0;
  std::uint32_t interval = 3;
};

}  // namespace marrowby
