#ifndef QUORBEL_TESTING_LINE_IO_H_
#define QUORBEL_TESTING_LINE_IO_H_

// The channel as tests, fuzzers and benchmarks use it: a line read into a new
// string each time, and a ByteString that gtest prints as its bytes.
#include <ostream>

#include "console/byte_string.h"
#include "console/channel.h"

namespace quorbel::console {

// gtest's printer for a ByteString, found by argument-dependent lookup.
inline void PrintTo(const ByteString& bytes, std::ostream* out) { *out << bytes.view(); }

}  // namespace quorbel::console

namespace quorbel::test {

// The next input line in a ByteString of its own, read as Channel::ReadLine reads.
inline console::ByteString ReadLine(
    console::Channel& io, console::Channel::Where where = console::Channel::Where::Current()) {
  console::ByteString line;
  io.ReadLine(line, where);
  return line;
}

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_LINE_IO_H_
