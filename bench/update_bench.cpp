// The update manifest: parse and write of a full manifest (10000 items;
// target at most 50 ms each), and AddDirectory over 1000 files, which is
// MD5 of their bytes above all: read it against the md5sum peer measured on
// the same files in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "info/update_info.h"
#include "platform/base/utf.h"

namespace {

using namespace marrowby;
namespace fs = std::filesystem;

constexpr int kItems = 10000;
constexpr int kFiles = 1000;
constexpr std::size_t kFileBytes = 48 * 1024;  // 1000 files: about 47 MiB

// Items shaped like a real product's: a path two levels deep, its URL, an
// upper-case digest and a size.
void FillManifest(CUpdateInfo& manifest) {
  manifest.SetVersion(u"2.14.7.1093");
  manifest.SetText(u"修复了若干问题，提升了稳定性");
  for (int i = 0; i < kItems; ++i) {
    const std::u16string file = u"bin/plugins/module_" + platform::Utf8ToUtf16(std::to_string(i)) +
                                u".so";
    const std::u16string url = u"http://download.example.com/product/app/" + file;
    manifest.AddFileItem(file.c_str(), 100000 + i, u"9E107D9D372BB6826BD81D3542A419D6",
                         url.c_str());
  }
}

std::u16string ManifestText() {
  CUpdateInfo manifest;
  FillManifest(manifest);
  std::u16string text(manifest.TextLength(), u'\0');
  manifest.WriteText(text.data(), std::uint32_t(text.size()));
  return text;
}

void BM_ParseManifest10000(benchmark::State& state) {
  const std::u16string text = ManifestText();
  CUpdateInfo manifest;
  for (auto _ : state) {
    if (!manifest.ParseText(text.c_str()) || manifest.GetItemCount() != kItems) {
      state.SkipWithError("parse failed");
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size() * 2));
}
BENCHMARK(BM_ParseManifest10000)->Unit(benchmark::kMillisecond);

void BM_WriteManifest10000(benchmark::State& state) {
  CUpdateInfo manifest;
  FillManifest(manifest);
  std::vector<char16_t> buffer(manifest.TextLength());
  for (auto _ : state) {
    if (manifest.WriteText(buffer.data(), std::uint32_t(buffer.size())) != buffer.size()) {
      state.SkipWithError("write failed");
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buffer.size() * 2));
}
BENCHMARK(BM_WriteManifest10000)->Unit(benchmark::kMillisecond);

// 1000 files of varied bytes in one folder, removed at exit.
const fs::path& TreeOfFiles() {
  static const fs::path path = [] {
    const fs::path top = fs::temp_directory_path() / ("update_bench_" + std::to_string(getpid()));
    fs::create_directories(top);
    std::vector<char> data(kFileBytes);
    std::uint32_t x = 2463534242u;
    for (int f = 0; f < kFiles; ++f) {
      for (auto& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
      }
      std::ofstream(top / ("file" + std::to_string(f) + ".bin"), std::ios::binary)
          .write(data.data(), std::streamsize(data.size()));
    }
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(TreeOfFiles(), ec);
    });
    return top;
  }();
  return path;
}

void BM_AddDirectory1000Files(benchmark::State& state) {
  const std::u16string dir = platform::Utf8ToUtf16(TreeOfFiles().string());
  for (auto _ : state) {
    CUpdateInfo manifest;
    if (manifest.AddDirectory(u"http://h/app", dir.c_str(), nullptr) != kFiles) {
      state.SkipWithError("AddDirectory missed files");
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kFiles * std::int64_t(kFileBytes));
}
BENCHMARK(BM_AddDirectory1000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: coreutils md5sum over the same (page-cached) files, one process,
// as a user would run it.
void BM_Md5sumPeer1000Files(benchmark::State& state) {
  const std::string command = "md5sum '" + TreeOfFiles().string() + "'/*.bin >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kFiles * std::int64_t(kFileBytes));
}
BENCHMARK(BM_Md5sumPeer1000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
