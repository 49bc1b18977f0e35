// Speed of the rules: one move attempt, one level load, a long replay.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/null_host.h"
#include "engine/game.h"
#include "tools/replay_host.h"

namespace cratory {
namespace {

void BM_TryMove(benchmark::State& state) {
  NullHost host;
  Game game(host, host);
  game.LoadLevel(1);
  // Up and down between two floor squares: every attempt succeeds.
  bool up = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(game.TryMove(up ? kUp : kDown));
    up = !up;
  }
}
BENCHMARK(BM_TryMove);

void BM_TryMoveBlocked(benchmark::State& state) {
  NullHost host;
  Game game(host, host);
  game.LoadLevel(1);
  for (auto _ : state) benchmark::DoNotOptimize(game.TryMove(kRight));  // a wall
}
BENCHMARK(BM_TryMoveBlocked);

void BM_LoadLevel(benchmark::State& state) {
  NullHost host;
  Game game(host, host);
  for (auto _ : state) {
    game.LoadLevel(1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LoadLevel);

// 10,000 keys with undos on level 1, through the same path as the level tool.
void BM_Replay10000Keys(benchmark::State& state) {
  std::mt19937 rng(7);
  const char choices[] = "lurdlurdlurd-x";
  std::string keys;
  for (int i = 0; i < 10000; ++i) keys += choices[rng() % (sizeof choices - 1)];
  for (auto _ : state) {
    ReplayHost host;
    Game game(host, host);
    game.LoadLevel(1);
    ReplayKeys(game, host, keys);
    benchmark::DoNotOptimize(game.State().MoveCount);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Replay10000Keys);

}  // namespace
}  // namespace cratory
