// The line channel over the fake platform: how fast it takes lines in.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "console/channel.h"
#include "testing/fake_platform.h"
#include "testing/line_io.h"

namespace quorbel::console {
namespace {

using test::FakePlatform;

// One line of state.range(0) bytes.
void LongLine(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string input = std::string(length, 'x') + "\n";
  for (auto _ : state) {
    state.PauseTiming();
    FakePlatform fake({input});
    Channel io(fake);
    state.ResumeTiming();
    benchmark::DoNotOptimize(test::ReadLine(io));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(LongLine)->RangeMultiplier(16)->Range(1 << 10, 64 << 20)->Unit(benchmark::kMillisecond);

// state.range(0) answers of one letter each, as a flood of wrong answers is,
// each read into the slot of the one before.
void ShortLines(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string input;
  for (std::size_t i = 0; i < count; ++i) input += "B\n";
  for (auto _ : state) {
    state.PauseTiming();
    FakePlatform fake({input});
    Channel io(fake);
    ByteString answer;
    state.ResumeTiming();
    for (std::size_t i = 0; i < count; ++i) {
      io.ReadLine(answer);
      benchmark::DoNotOptimize(answer.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(ShortLines)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorbel::console

BENCHMARK_MAIN();
