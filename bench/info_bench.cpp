// Client records, update manifests and MD5. The MD5 file figures are meant to be read against
// the md5sum peer measured in the same run (target: at least 0.8x its speed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "info/client_info.h"
#include "info/update_info.h"
#include "platform/base/utf.h"
#include "sysservices/md5.h"

namespace {

using namespace marrowby;
namespace fs = std::filesystem;

// 64u << 20 is 67,108,864 bytes, used both to size the file and to count bytes processed.
constexpr std::size_t kFileSize = 64u << 20;

// The four name-like fields get 127 CJK characters each. The ten URL fields get 511 characters: a
// 17-character prefix plus 494 letters.
CClientInfo FullClient() {
  CClientInfo info;
  info.SetStyle(0x400);
  info.SetAction(0xDEADBEEF);
  info.SetDetect(0x1234);
  info.SetInterval(60);
  const std::u16string medium(127, u'中');
  const std::u16string url = u"http://127.0.0.1/" + std::u16string(494, u'p');
  // Pointers to member functions let one loop apply the same string to each setter in the list.
  for (auto set : {&CClientInfo::SetApp, &CClientInfo::SetName, &CClientInfo::SetCompany,
                   &CClientInfo::SetPublisher}) {
    (info.*set)(medium.c_str());
  }
  for (auto set : {&CClientInfo::SetSignature, &CClientInfo::SetHomepage,
                   &CClientInfo::SetNotify, &CClientInfo::SetProtocol, &CClientInfo::SetPreview,
                   &CClientInfo::SetGoodbye, &CClientInfo::SetConfig, &CClientInfo::SetSource,
                   &CClientInfo::SetConfig2, &CClientInfo::SetSource2}) {
    (info.*set)(url.c_str());
  }
  return info;
}

void BM_ClientRecordRoundTrip(benchmark::State& state) {
  const CClientInfo full = FullClient();
  std::vector<std::uint8_t> buffer(kInfoSaveBufferSize);
  std::uint32_t bytes = 0;
  for (auto _ : state) {
    // SerializeBytes returns the length it wrote, and that length bounds what ParseBytes reads
    // back.
    bytes = full.SerializeBytes(buffer.data(), kInfoSaveBufferSize, true);
    CClientInfo back;
    if (!back.ParseBytes(buffer.data(), bytes)) state.SkipWithError("round trip failed");
    benchmark::DoNotOptimize(back);
  }
  // bytes comes from the last iteration; every iteration serializes the same record, so it stands
  // for all of them.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
  state.counters["record_bytes"] = bytes;
}
BENCHMARK(BM_ClientRecordRoundTrip);

// One 64 MiB file of varied bytes, shared by the MD5 benchmarks and removed
// at exit.
const fs::path& TestFile() {
  // The lambda runs once, on the first call, so the file is written before the first MD5 benchmark
  // and shared by the later ones. The pid in the name keeps concurrent runs apart.
  static const fs::path path = [] {
    const fs::path p = fs::temp_directory_path() / ("info_bench_" + std::to_string(getpid()));
    std::vector<char> data(kFileSize);
    // Xorshift with shifts 13, 17 and 5 keeps a nonzero seed nonzero, so the bytes never settle
    // into a constant run; each byte is the low 8 bits of the state.
    std::uint32_t x = 2463534242u;
    for (auto& c : data) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = char(x);
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything hashes it.
    std::ofstream(p, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    // The error_code overload of remove reports failure in ec instead of throwing at exit.
    std::atexit([] { std::error_code ec; fs::remove(TestFile(), ec); });
    return p;
  }();
  return path;
}

void BM_Md5OfFile(benchmark::State& state) {
  // Md5OfFile takes a UTF-16 path, so the conversion is done once, outside the timed loop.
  const std::u16string path = platform::Utf8ToUtf16(TestFile().string());
  std::uint8_t digest[16];
  for (auto _ : state) {
    if (!Md5OfFile(digest, path.c_str())) state.SkipWithError("Md5OfFile failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}
BENCHMARK(BM_Md5OfFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: coreutils md5sum on the same (page-cached) file, process start
// included, as a user would run it.
void BM_Md5sumPeer(benchmark::State& state) {
  const std::string command = "md5sum '" + TestFile().string() + "' >/dev/null";
  for (auto _ : state) {
    // std::system returns nonzero when the shell or md5sum fails.
    if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}
// The work runs in child processes, so only real time captures it; process CPU time would not.
BENCHMARK(BM_Md5sumPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5InMemory(benchmark::State& state) {
  // A fresh XMD5 each iteration puts setup and Final in the timing, which weigh most at 64 bytes.
  std::vector<std::uint8_t> data(std::size_t(state.range(0)), 0x5A);
  for (auto _ : state) {
    XMD5 md5;
    md5.Update(data.data(), data.size());
    md5.Final();
    benchmark::DoNotOptimize(md5.Digest());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5InMemory)->Arg(64)->Arg(1 << 20);

}  // namespace

// A manifest's parse should grow with its length: a value read by measuring
// the rest of the text made the 10000-item list take seconds.
void BM_ManifestParse(benchmark::State& state) {
  std::u16string text = u"<list style=\"400\" version=\"1.2.3.4\" text=\"\">\r\n";
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    text += u"<item action=\"1\" file=\"bin/part" + platform::Utf8ToUtf16(std::to_string(i)) +
            u".so\" size=\"123456\" md5=\"0123456789abcdef0123456789abcdef\" "
            u"url=\"http://127.0.0.1/parts/part.so\"/>\r\n";
  }
  text += u"</list>\r\n";
  for (auto _ : state) {
    CUpdateInfo manifest;
    if (!manifest.ParseText(text.c_str())) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(manifest);
  }
  // With Complexity(oN) the library fits the times against N, so parsing that grows faster than
  // linear shows in the fit.
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ManifestParse)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
