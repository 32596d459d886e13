#pragma once
// fontconfig's fallback answers kept on disk, so that a process drawing a
// name in a script asked about before pays neither fontconfig's set-up nor
// its sort (POSIX only: on Windows the Fonts folder is asked directly).
//
// The file is ${XDG_CACHE_HOME:-$HOME/.cache}/marrowby/fallback-fonts, in a
// folder made 0700 and used only while it is the user's own and no one
// else can write in it. It is never trusted blindly: its bytes are checked
// whole (fallback_answers.h), and its answers count only while every path
// they were stamped with (fontconfig's configuration files, font folders and
// cache folders) and the environment that points fontconfig at them are as
// they were. A damaged or void file is ignored and rewritten by the next
// answer; it is written by the one safe writer without waiting for the disk.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/fallback_answers.h"

namespace marrowby::platform::gdi {

class FallbackCache {
 public:
  // Answers kept in `folder` (made when missing); an empty folder keeps
  // them in this process only. `environment` as FallbackAnswers has it.
  FallbackCache(std::string folder, std::vector<std::string> environment);

  // The user's cache folder and the environment fontconfig reads.
  static FallbackCache ForThisUser();

  // A kept answer (the file is read by the first call); none when the block
  // of c was not asked at this weight and slant, or the file is void.
  std::optional<const FallbackFaceFile*> Find(char32_t c, int weight, bool italic);

  // Keeps the answers fontconfig gave for a block and rewrites the file.
  // `watched` names what the answers depend on; it is called when the kept
  // answers were void (or none), before they are stamped anew.
  void Remember(CodePointBlock block, int weight, bool italic,
                const std::vector<std::optional<FallbackFaceFile>>& faces,
                const std::function<std::vector<std::string>()>& watched);

  const std::string& file() const { return file_; }

 private:
  void Load();

  std::string folder_;
  std::string file_;
  std::vector<std::string> environment_;
  bool loaded_ = false;
  bool stamped_ = false;  // answers_ hold valid stamps
  FallbackAnswers answers_;
};

// How the path stands now (links followed).
PathStamp StampOfPath(const std::string& path);

}  // namespace marrowby::platform::gdi
