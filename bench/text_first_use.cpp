// What a name costs the first time a process draws it, stage by stage: the
// one-time set-up a whole-process card pays and an in-process benchmark
// hides. Each run is a fresh process (this program started again with
// --once); the table gives the median CPU time and page faults per stage.
//
//   text_first_use [RUNS] [--name TEXT]   (default 15 runs, a Chinese name)
//
// Stages: the card face realised at cell 80; loading fontconfig and its
// set-up (FcInit); the fallback lookup (sort, charset scan, opening the
// face); the fallback realised at the row's size; loading HarfBuzz; shaping
// the name; rendering its glyphs; then
// the same name again at cell 15 (a second size of the faces now open).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_realization.h"
#include "platform/gdi/font_registry.h"
#include "platform/gdi/fontconfig_library.h"
#include "platform/gdi/harfbuzz_library.h"
#include "platform/gdi/text_shaping.h"

extern char** environ;

namespace {

using namespace marrowby::platform;

const char* const kStages[] = {"card face",     "fontconfig", "fallback lookup",
                               "fallback size", "harfbuzz",   "shape",
                               "render",        "second size"};
constexpr int kStageCount = int(std::size(kStages));

struct Sample {
  double cpuMs = 0;
  long faults = 0;
};

struct Clock {
  Sample Now() const {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {t.tv_sec * 1e3 + t.tv_nsec / 1e6, usage.ru_minflt + usage.ru_majflt};
  }
};

void DrawName(gdi::RealizedFont& font, std::u16string_view name) {
  const gdi::ShapedLine line = gdi::ShapeLine(font, name);
  for (const gdi::PlacedGlyph& g : line.glyphs) g.font->Glyph(g.glyph);
}

// One run: prints the CPU ms and faults of each stage on one line.
int Once(const std::u16string& name) {
  std::ifstream in(MARROWBY_SOURCE_DIR "/resources/fonts/Ruda-Bold.ttf", std::ios::binary);
  const std::vector<char> ruda{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!AddFontMemResourceEx(ruda.data(), DWORD(ruda.size()), nullptr, nullptr)) return 1;

  Clock clock;
  std::vector<Sample> marks{clock.Now()};
  auto font = gdi::RealizeFont({80, 0, 400, false, u"Ruda"});
  if (!font) return 1;
  // The first character the face lacks, as the shaper would ask for it.
  char32_t missing = 0;
  for (char16_t c : name)
    if (font->GlyphFor(c) == 0) {
      missing = c;
      break;
    }
  marks.push_back(clock.Now());
  if (missing != 0) gdi::Fontconfig();  // what the fallback lookup starts with
  marks.push_back(clock.Now());
  const gdi::FallbackStyle style{std::max(700, font->source().weightClass), false};
  if (missing != 0) gdi::FindFallbackFace(missing, style);
  marks.push_back(clock.Now());
  if (missing != 0) font->FallbackFor(missing);
  marks.push_back(clock.Now());
  gdi::HarfBuzz();  // loading the shaper, which a card does for a name that needs shaping
  marks.push_back(clock.Now());
  const gdi::ShapedLine line = gdi::ShapeLine(*font, name);
  marks.push_back(clock.Now());
  for (const gdi::PlacedGlyph& g : line.glyphs) g.font->Glyph(g.glyph);
  marks.push_back(clock.Now());
  auto small = gdi::RealizeFont({15, 0, 400, false, u"Ruda"});
  if (small) DrawName(*small, name);
  marks.push_back(clock.Now());
  for (int i = 1; i <= kStageCount; ++i)
    std::printf("%.3f %ld ", marks[i].cpuMs - marks[i - 1].cpuMs, marks[i].faults - marks[i - 1].faults);
  std::printf("\n");
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::string name = "星河守望者";
  bool once = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--once") == 0)
      once = true;
    else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc)
      name = argv[++i];
    else
      runs = std::max(1, std::atoi(argv[i]));
  }
  if (once) return Once(Utf8ToUtf16(name));

  std::vector<std::vector<double>> cpu(kStageCount), faults(kStageCount);
  for (int r = 0; r < runs; ++r) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string self = "/proc/self/exe";
    char* child[] = {self.data(), const_cast<char*>("--once"), const_cast<char*>("--name"),
                     name.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, child, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || status != 0) {
      std::fprintf(stderr, "text_first_use: run %d failed\n", r + 1);
      return 1;
    }
    const char* p = out.c_str();
    for (int s = 0; s < kStageCount; ++s) {
      char* end = nullptr;
      cpu[s].push_back(std::strtod(p, &end));
      faults[s].push_back(std::strtod(end, &end));
      p = end;
    }
  }
  std::printf("first use of \"%s\" in Ruda, %d fresh processes, medians\n", name.c_str(), runs);
  std::printf("%-16s %8s %8s\n", "stage", "cpu ms", "faults");
  double totalCpu = 0, totalFaults = 0;
  for (int s = 0; s < kStageCount; ++s) {
    const double c = Median(cpu[s]), f = Median(faults[s]);
    totalCpu += c;
    totalFaults += f;
    std::printf("%-16s %8.2f %8.0f\n", kStages[s], c, f);
  }
  std::printf("%-16s %8.2f %8.0f\n", "sum", totalCpu, totalFaults);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
