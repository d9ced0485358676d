// The program over system calls that fail at first: `flaky_quorbel EINTR|EAGAIN N`
// makes its first N reads and first N writes fail with that error, and every
// write take at most 7 bytes; `flaky_quorbel EMPTY N` makes its first N write
// calls take nothing.
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "console/channel.h"
#include "console/platform/posix_platform.h"
#include "quiz/run.h"
#include "testing/flaky_calls.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view error = argv[1];
  const int count = std::atoi(argv[2]);
  quorbel::test::FlakyCalls calls;
  if (error == "EMPTY") {
    calls.empty_writes = count;
  } else {
    calls.error = error == "EAGAIN" ? EAGAIN : EINTR;
    calls.failing_reads = calls.failing_writes = count;
    calls.max_write = 7;
  }
  quorbel::console::PosixPlatform platform;
  quorbel::console::Channel io(platform);
  static quorbel::quiz::RunState run;
  quorbel::quiz::Quiz(io, run);
}
