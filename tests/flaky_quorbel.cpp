// The program over system calls that fail at first: `flaky_quorbel EINTR|EAGAIN N`
// makes its first N reads and first N writes fail with that error, and every
// write take at most 7 bytes.
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "console/channel.h"
#include "console/platform/posix_platform.h"
#include "quiz/run.h"
#include "testing/flaky_calls.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  quorbel::test::FlakyCalls calls;
  calls.error = std::string_view(argv[1]) == "EAGAIN" ? EAGAIN : EINTR;
  calls.failing_reads = calls.failing_writes = std::atoi(argv[2]);
  calls.max_write = 7;
  quorbel::console::PosixPlatform platform(calls);
  quorbel::console::Channel io(platform);
  static quorbel::quiz::RunState run;
  quorbel::quiz::Quiz(io, run);
}
