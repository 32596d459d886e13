// One card from request to JPEG bytes, in process, the way the front ends
// make it (CardEngine: in the coded domain, the template's untouched
// segments copied), per mode, with ASCII names and with CJK names (which
// fall back to a system face): with a fresh engine per card, as a one-shot
// marrowby-card pays, and with one warm engine, as a service or a batch
// pays. The pixel path (decode, paint, encode the
// whole picture) runs beside it on the squad card, whole and in its parts,
// so a change shows where it lands. bench/peers compares whole processes
// against other tools.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "card/card_composer.h"
#include "card/card_file.h"
#include "card/card_engine.h"
#include "card/card_request.h"

namespace marrowby {
namespace {

// --time 0 picks template 148 for squad; the other modes take what it gives.
constexpr std::int64_t kNow = 0;

CardRequest Request(CardMode mode, bool cjk) {
  CardRequest request;
  request.mode = mode;
  if (cjk) {
    request.playerNames = {u"星河守望者", u"雪落无声", u"孤狼", u"夜行"};
  } else {
    request.playerNames = {u"Alpha", u"Bravo", u"Charlie", u"Delta"};
  }
  request.killText = u"12";
  return request;
}

void BM_Card(benchmark::State& state) {
  const CardRequest request = Request(static_cast<CardMode>(state.range(0)), state.range(1) != 0);
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  const bool warm = state.range(2) != 0;
  CardEngine warmEngine(module);
  CardJpeg jpeg;
  std::int64_t now = kNow;
  for (auto _ : state) {
    // A warm engine gets a new second each card, as a service does; the
    // template still comes from the card's own rule.
    const CardPlan plan = PlanCard(request, warm ? now++ : kNow);
    std::optional<CardEngine> fresh;
    CardEngine& engine = warm ? warmEngine : fresh.emplace(module);
    if (!engine.MakeCard(plan, 100, jpeg)) {
      state.SkipWithError("the card was not made");
      return;
    }
    benchmark::DoNotOptimize(jpeg.pieces().data());
  }
  state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_Card)
    ->ArgNames({"mode", "cjk", "warm"})
    ->ArgsProduct({{static_cast<int>(CardMode::Solo), static_cast<int>(CardMode::Duo),
                    static_cast<int>(CardMode::Squad)},
                   {0, 1},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_CardFromPixelsSquad(benchmark::State& state) {
  const CardPlan plan = PlanCard(Request(CardMode::Squad, false), kNow);
  const platform::HMODULE module = platform::GetModuleHandleW(nullptr);
  CardJpeg jpeg;
  for (auto _ : state) {
    const std::unique_ptr<IImage> canvas = ComposeCard(plan, module);
    if (!canvas || !EncodeCardJpeg(*canvas, 100, jpeg)) {
      state.SkipWithError("the card was not made");
      return;
    }
    benchmark::DoNotOptimize(jpeg.pieces().data());
  }
  state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_CardFromPixelsSquad)->Unit(benchmark::kMillisecond);

void BM_ComposeSquad(benchmark::State& state) {
  const CardPlan plan = PlanCard(Request(CardMode::Squad, false), kNow);
  for (auto _ : state) {
    const std::unique_ptr<IImage> canvas = ComposeCard(plan);
    if (!canvas) {
      state.SkipWithError("the card was not made");
      return;
    }
    benchmark::DoNotOptimize(canvas->GetBits());
  }
}
BENCHMARK(BM_ComposeSquad)->Unit(benchmark::kMillisecond);

void BM_EncodeSquad(benchmark::State& state) {
  const std::unique_ptr<IImage> canvas = ComposeCard(PlanCard(Request(CardMode::Squad, false), kNow));
  if (!canvas) {
    state.SkipWithError("the card was not made");
    return;
  }
  CardJpeg jpeg;
  for (auto _ : state) {
    if (!EncodeCardJpeg(*canvas, 100, jpeg)) {
      state.SkipWithError("the card was not encoded");
      return;
    }
    benchmark::DoNotOptimize(jpeg.pieces().data());
  }
}
BENCHMARK(BM_EncodeSquad)->Unit(benchmark::kMillisecond);

// The dialog's preview from a warm engine: the decoded template kept, the
// card painted into the kept canvas and averaged down to 480 x 270.
void BM_PreviewSquad(benchmark::State& state) {
  CardEngine engine;
  const CardPlan plan = PlanCard(Request(CardMode::Squad, state.range(0) != 0), kNow);
  for (auto _ : state) {
    const std::unique_ptr<IImage> preview = engine.MakePreview(plan, 480, 270);
    if (!preview) {
      state.SkipWithError("the preview was not made");
      return;
    }
    benchmark::DoNotOptimize(preview->GetBits());
  }
}
BENCHMARK(BM_PreviewSquad)->ArgNames({"cjk"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marrowby
