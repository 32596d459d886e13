// What a scaled copy of a card (the engine's, marrowby-serve's ?width=N)
// costs, each way it can be made, beside the full card: by blocks (the
// template's copy kept at the factor, only the texts' rectangles repainted),
// by decoding (the card made whole, decoded smaller in the DCT, averaged
// down), and the engine's preview (painted whole, averaged down) for
// comparison.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "card/card_engine.h"
#include "card/card_request.h"

namespace marrowby {
namespace {

// Each run takes the next second, so the templates alternate as on a service.
CardPlan SquadPlan(std::int64_t second) {
  CardRequest request;
  request.mode = CardMode::Squad;
  request.playerNames = {u"Tavi_小明", u"Rook", u"夜行者", u"Mika"};
  request.killText = u"12";
  return PlanCard(request, second);
}

void BM_FullCard(benchmark::State& state) {
  CardEngine engine;
  CardJpeg jpeg;
  std::int64_t second = 0;
  for (auto _ : state) {
    if (!engine.MakeCard(SquadPlan(second++), 100, jpeg)) state.SkipWithError("no card");
  }
  state.counters["bytes"] = double(jpeg.size());
}
BENCHMARK(BM_FullCard)->Unit(benchmark::kMillisecond);

void BM_ScaledByBlocks(benchmark::State& state) {
  CardEngine engine;
  const int width = int(state.range(0));
  CardJpeg jpeg;
  std::int64_t second = 0;
  engine.MakeScaledCard(SquadPlan(1), width, jpeg);  // both squad templates kept at the factor
  engine.MakeScaledCard(SquadPlan(0), width, jpeg);
  for (auto _ : state) {
    if (!engine.MakeScaledCard(SquadPlan(second++), width, jpeg)) state.SkipWithError("none");
  }
  state.counters["bytes"] = double(jpeg.size());
}
BENCHMARK(BM_ScaledByBlocks)->Arg(480)->Arg(240)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ScaledByDecoding(benchmark::State& state) {
  CardEngine engine;
  CardJpeg jpeg;
  std::int64_t second = 0;
  for (auto _ : state) {
    if (!engine.MakeScaledCardByDecoding(SquadPlan(second++), int(state.range(0)), jpeg)) {
      state.SkipWithError("none");
    }
  }
  state.counters["bytes"] = double(jpeg.size());
}
BENCHMARK(BM_ScaledByDecoding)->Arg(480)->Arg(1280)->Unit(benchmark::kMillisecond);

void BM_EnginePreview480(benchmark::State& state) {
  CardEngine engine;
  std::int64_t second = 0;
  for (auto _ : state) {
    if (!engine.MakePreview(SquadPlan(second++), 480, 270)) state.SkipWithError("none");
  }
}
BENCHMARK(BM_EnginePreview480)->Unit(benchmark::kMillisecond);

// Between whole factors: the area average over the whole card.
void BM_EnginePreview500(benchmark::State& state) {
  CardEngine engine;
  std::int64_t second = 0;
  for (auto _ : state) {
    if (!engine.MakePreview(SquadPlan(second++), 500, 300)) state.SkipWithError("none");
  }
}
BENCHMARK(BM_EnginePreview500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marrowby
