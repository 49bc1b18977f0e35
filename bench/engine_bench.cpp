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
  Game game(host);
  game.State().LevelNo = 1;
  game.LoadLevel();
  // Up and down between two floor squares: every attempt succeeds.
  int dRow = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(game.TryMove(dRow, 0));
    dRow = -dRow;
  }
}
BENCHMARK(BM_TryMove);

void BM_TryMoveBlocked(benchmark::State& state) {
  NullHost host;
  Game game(host);
  game.State().LevelNo = 1;
  game.LoadLevel();
  for (auto _ : state) benchmark::DoNotOptimize(game.TryMove(0, 1));  // a wall
}
BENCHMARK(BM_TryMoveBlocked);

void BM_LoadLevel(benchmark::State& state) {
  NullHost host;
  Game game(host);
  for (auto _ : state) {
    game.State().LevelNo = 1;
    game.LoadLevel();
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
    Game game(host);
    game.State().LevelNo = 1;
    game.LoadLevel();
    ReplayKeys(game, host, keys);
    benchmark::DoNotOptimize(game.State().MoveCount);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Replay10000Keys);

}  // namespace
}  // namespace cratory
