// Whole-process start-up to first paint, the game against an empty Qt window.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// Path of the program each run starts; main sets it before any benchmark runs.
std::string g_program;

void RunOnce(benchmark::State& state, const char* mode) {
  // argv for the child: the path as its name, then the mode, null-terminated as posix_spawn
  // requires.
  char* args[] = {g_program.data(), const_cast<char*>(mode), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, g_program.c_str(), nullptr, nullptr, args, environ) != 0) {
    state.SkipWithError("cannot start first_paint");
    return;
  }
  int status = 0;
  // Each iteration times the whole child, from spawn to exit.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("first_paint failed");
}

void BM_StartupEmptyWindow(benchmark::State& state) {
  for (auto _ : state) RunOnce(state, "empty");
}
void BM_StartupGame(benchmark::State& state) {
  for (auto _ : state) RunOnce(state, "game");
}
BENCHMARK(BM_StartupEmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_StartupGame)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  g_program = FIRST_PAINT_PATH;
  // The last argument 0 keeps a platform already set; children inherit it through environ.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
