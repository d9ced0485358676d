#ifndef QUORBEL_TESTING_DESCRIPTOR_H_
#define QUORBEL_TESTING_DESCRIPTOR_H_

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace quorbel::test {

// An open POSIX file descriptor, closed when it goes, so that a test that
// fails half-way leaks none. Move-only; a negative number holds none.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~Descriptor() { Reset(); }

  // `path` opened with `flags`, closed on exec; none when it cannot be opened.
  static Descriptor Open(const char* path, int flags) {
    return Descriptor(::open(path, flags | O_CLOEXEC));
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Both ends of a pipe, closed on exec; neither is valid when no pipe could be
// made.
struct Pipe {
  static Pipe Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    return {Descriptor(fds[0]), Descriptor(fds[1])};
  }

  Descriptor read;
  Descriptor write;
};

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_DESCRIPTOR_H_
