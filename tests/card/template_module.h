#pragma once
// A resource module of our own for the card tests: a scratch pack whose
// template resource holds the bytes a test gives (a damaged or odd-sized
// template), with any other resources it needs (fonts, a segment layout),
// loaded for the object's lifetime and removed with it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "tests/support/scratch_folder.h"

namespace marrowby::test {

struct ModuleResource {
  std::u16string type;
  int id;
  std::vector<std::uint8_t> bytes;
};

class TemplateModule {
 public:
  TemplateModule(int templateId, const std::vector<std::uint8_t>& bytes)
      : TemplateModule({{u"PNG", templateId, bytes}}) {}

  explicit TemplateModule(const std::vector<ModuleResource>& resources) {
    path_ = folder_.path() / "pack";
    std::ofstream(path_, std::ios::binary).close();
    const std::u16string wide(path_.u16string());
    platform::HANDLE update = platform::BeginUpdateResourceW(wide.c_str(), 1);
    if (update == nullptr) return;
    bool ok = true;
    for (const ModuleResource& r : resources) {
      ok = ok && platform::UpdateResourceW(update, r.type.c_str(), platform::MAKEINTRESOURCEW(r.id),
                                           0, r.bytes.data(),
                                           static_cast<platform::DWORD>(r.bytes.size()));
    }
    if (!platform::EndUpdateResourceW(update, ok ? 0 : 1) || !ok) return;
    module_ = platform::LoadLibraryW(wide.c_str());
  }
  ~TemplateModule() {
    // Before the folder goes with the pack in it.
    if (module_ != nullptr) platform::FreeLibrary(module_);
  }
  TemplateModule(const TemplateModule&) = delete;
  TemplateModule& operator=(const TemplateModule&) = delete;

  // Null when the pack could not be made or loaded.
  platform::HMODULE get() const { return module_; }

 private:
  ScratchFolder folder_{"template"};
  std::filesystem::path path_;
  platform::HMODULE module_ = nullptr;
};

}  // namespace marrowby::test
