#ifndef QUORBEL_TESTING_LAUNCHER_H_
#define QUORBEL_TESTING_LAUNCHER_H_

// Starts a program as a child process with its standard streams set up as a
// test asks, feeds its input and collects what it writes. POSIX only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/command.h"
#include "testing/descriptor.h"
#include "testing/outcome.h"

namespace quorbel::test {

constexpr int kPipe = -1;    // The test feeds or reads the stream through a pipe.
constexpr int kClosed = -2;  // The program starts with the stream closed.
constexpr auto kDeadline = std::chrono::seconds(30);
constexpr std::size_t kNever = static_cast<std::size_t>(-1);

// How to start a program: its command line, its standard streams, its limits and
// how the test feeds its input.
struct Launch {
  const char* program = nullptr;  // The program to run: required.
  std::vector<std::string> args = {};
  std::string input = {};  // Fed through a pipe when `in` is kPipe, then closed.
  int in = kPipe;
  int out = kPipe;
  int err = kPipe;
  rlim_t address_space = RLIM_INFINITY;
  // The file-size limit, RLIMIT_FSIZE, in bytes.
  rlim_t file_size = RLIM_INFINITY;
  bool endless_line = false;       // Feed 'x' without end instead of `input`.
  bool nonblocking_input = false;  // The input pipe is set O_NONBLOCK.
  int input_delay_ms = 0;          // The input comes this late.
  // The output pipe is set O_NONBLOCK and holds one page; the test reads it this late.
  bool nonblocking_output = false;
  int output_delay_ms = 0;
  // Once this many bytes of output have come, the test closes its end of the
  // output pipe, and only then feeds the input.
  std::size_t close_out_after = kNever;
  // What the test keeps of each output stream: a program that writes more fails
  // the test and is killed, so that a runaway one cannot grow the test without end.
  std::size_t output_cap = std::size_t{64} << 20;
};

// How long a run took.
struct Times {
  double seconds = 0;      // On the clock on the wall.
  double cpu_seconds = 0;  // On a processor, in the program and in the system.
};

// Puts `fd` on `target` in the child, or closes `target` for kClosed.
inline void Place(int fd, int target) {
  if (fd == kClosed) {
    ::close(target);
  } else if (::dup2(fd, target) < 0) {
    ::_exit(126);
  }
}

// A copy of `fd` clear of 0, 1 and 2, which the child is about to fill; none,
// or kClosed, for those.
inline Descriptor Lift(int fd) {
  return Descriptor(fd < 0 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 10));
}

// A pipe for a stream that is kPipe, else none.
inline Pipe PipeFor(int stream) {
  if (stream != kPipe) return {};
  Pipe pipe = Pipe::Open();
  if (!pipe.read.valid()) ADD_FAILURE() << "pipe: " << std::strerror(errno);
  return pipe;
}

// Writes the input to `fd`, then closes it.
inline void Feed(Descriptor fd, const Launch& launch,
                 const std::shared_future<void>& output_closed) {
  if (launch.close_out_after != kNever) output_closed.wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(launch.input_delay_ms));
  if (launch.endless_line) {
    const std::string block(1 << 16, 'x');
    for (std::uint64_t total = 0; total < (std::uint64_t{8} << 30); total += block.size()) {
      if (::write(fd.get(), block.data(), block.size()) < 0) break;
    }
  } else {
    std::string_view rest = launch.input;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
      if (n < 0 && errno == EAGAIN) {
        pollfd writable{fd.get(), POLLOUT, 0};
        ::poll(&writable, 1, -1);
        continue;
      }
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
}

inline double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + (static_cast<double>(time.tv_usec) / 1e6);
}

// Runs the program, feeding and collecting its streams, for at most kDeadline.
// The status is Outcome::kNoExit when the program did not exit.
inline Outcome RunLaunched(const Launch& launch, Times* times = nullptr) {
  ::signal(SIGPIPE, SIG_IGN);
  Pipe in = PipeFor(launch.in);
  Pipe out = PipeFor(launch.out);
  Pipe err = PipeFor(launch.err);
  if (launch.nonblocking_input) ::fcntl(in.read.get(), F_SETFL, O_NONBLOCK);
  if (launch.nonblocking_output) {
    ::fcntl(out.write.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(out.write.get(), F_SETPIPE_SZ, 4096);
  }
  Descriptor child_in = Lift(launch.in == kPipe ? in.read.get() : launch.in);
  Descriptor child_out = Lift(launch.out == kPipe ? out.write.get() : launch.out);
  Descriptor child_err = Lift(launch.err == kPipe ? err.write.get() : launch.err);

  const test::Command command(launch.program, launch.args);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    Place(child_in.get(), 0);
    Place(child_out.get(), 1);
    Place(child_err.get(), 2);
    const rlimit limit{launch.address_space, launch.address_space};
    if (launch.address_space != RLIM_INFINITY) ::setrlimit(RLIMIT_AS, &limit);
    const rlimit file_size{launch.file_size, launch.file_size};
    if (launch.file_size != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &file_size);
    command.Exec();
    ::_exit(127);
  }
  for (Descriptor* copy : {&child_in, &child_out, &child_err, &in.read, &out.write, &err.write}) {
    copy->Reset();
  }
  std::promise<void> output_closed;
  std::thread feeder;
  if (launch.in == kPipe) {
    feeder = std::thread(Feed, std::move(in.write), std::cref(launch),
                         output_closed.get_future().share());
  }

  std::this_thread::sleep_for(std::chrono::milliseconds(launch.output_delay_ms));
  Outcome outcome;
  pollfd streams[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
  Descriptor* sources[2] = {&out.read, &err.read};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  const auto stop = [&](int i) {
    sources[i]->Reset();
    streams[i].fd = -1;
  };
  bool capped = false;
  while (!capped && (streams[0].fd >= 0 || streams[1].fd >= 0) &&
         std::chrono::steady_clock::now() - start < kDeadline) {
    if (::poll(streams, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const std::size_t room = i == 0 && launch.close_out_after != kNever
                                   ? launch.close_out_after - outcome.out.size()
                                   : sizeof buffer;
      const ssize_t n = ::read(streams[i].fd, buffer, std::min(room, sizeof buffer));
      if (n <= 0) {
        stop(i);
        continue;
      }
      if (sinks[i]->size() + static_cast<std::size_t>(n) > launch.output_cap) {
        ADD_FAILURE() << "the program wrote more than " << launch.output_cap << " bytes to "
                      << (i == 0 ? "standard output" : "standard error") << ": killed";
        capped = true;
        break;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
      if (i == 0 && outcome.out.size() == launch.close_out_after) {
        stop(i);
        output_closed.set_value();
      }
    }
  }
  if (streams[0].fd >= 0 || streams[1].fd >= 0) ::kill(pid, SIGKILL);
  int wait_status = 0;
  rusage usage{};
  ::wait4(pid, &wait_status, 0, &usage);
  if (times != nullptr) {
    times->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times->cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  }
  if (launch.close_out_after != kNever && outcome.out.size() < launch.close_out_after) {
    output_closed.set_value();
  }
  if (feeder.joinable()) feeder.join();
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  return outcome;
}

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_LAUNCHER_H_
