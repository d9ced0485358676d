/*
 * Checks a Channel against a fake platform that feeds it scripted chunks of input, takes what it
 * writes and makes chosen calls fail. A test fills in the fake's input, code pages and faults
 * before it runs the channel, then compares the lines read, the size and number of reads, and the
 * writes as they went out. Faults are keyed by the index of the platform call, with reads and
 * writes in one count from 0. Where an operation is expected to stop the program, it runs inside
 * OutcomeOf, which yields the exit status, and the report is then looked for in the fake's
 * standard error.
 */
#include "console/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "testing/fake_platform.h"
#include "testing/line_io.h"
#include "testing/outcome.h"
#include "testing/report_matcher.h"

namespace quorbel::console {
namespace {

using test::FakePlatform;
using test::IsReport;
using Fault = FakePlatform::Fault;
using test::OutcomeOf;

using Chunks = std::deque<std::string>;

// Reads `count` lines, noting after each whether it ended at end of input.
std::vector<std::string> ReadLines(Channel& io, int count, std::vector<bool>* ended = nullptr) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    lines.emplace_back(test::ReadLine(io));
    // InputEnded speaks of the latest read only, so it has to be asked before the next one.
    if (ended != nullptr) ended->push_back(io.InputEnded());
  }
  return lines;
}

// Holds every kind of line end, an empty line, and a last line with no line end. Six lines come
// out of it; a seventh read finds nothing and gives "". The sixth already counts as ended, because
// "last" is cut off by the end of input and not by a line end.
const std::string kMixed = "one\r\ntwo\nthree\rfour\r\n\nlast";
const std::vector<std::string> kMixedLines = {"one", "two", "three", "four", "", "last", ""};
const std::vector<bool> kMixedEnded = {false, false, false, false, false, true, true};

TEST(ChannelRead, LineEndsHoldAtEverySplitBetweenReads) {
  // A split at 4 leaves "one\r" in the first chunk and "\n" in the second, and the two must still
  // make one line end, with no empty line between "one" and "two". At the last split the second
  // chunk is empty, which ends the input just where it ends anyway.
  for (std::size_t split = 0; split <= kMixed.size(); ++split) {
    FakePlatform fake({kMixed.substr(0, split), kMixed.substr(split)});
    if (split == 0) fake.input.pop_front();  // An empty chunk would end input.
    Channel io(fake);
    std::vector<bool> ended;
    EXPECT_EQ(ReadLines(io, 7, &ended), kMixedLines) << "split at " << split;
    EXPECT_EQ(ended, kMixedEnded) << "split at " << split;
  }
}

TEST(ChannelRead, LineEndsHoldWithOneByteAReadAndEveryReadAsksForAFullBuffer) {
  Chunks bytes;
  for (const char c : kMixed) bytes.emplace_back(1, c);
  FakePlatform fake(bytes);
  Channel io(fake);
  EXPECT_EQ(ReadLines(io, 7), kMixedLines);
  // Even when a read brings a single byte, the next one asks for the whole 256-byte buffer. The
  // expected vector takes its length from the actual one, so the number of reads is not checked
  // here.
  const std::vector<std::uint32_t> sizes = fake.ReadSizes();
  EXPECT_EQ(sizes, std::vector<std::uint32_t>(sizes.size(), 256));
}

TEST(ChannelRead, CrAtTheEndOfARefillLooksAheadOnce) {
  struct Case {
    Chunks input;
    std::vector<std::string> lines;
    std::size_t reads_for_first_line;
  };
  // A CR as the last byte of a chunk ends the line, but only a further read tells whether an LF
  // belongs to it. In turn: the LF is dropped, a "B" is kept for the next line, the input ends,
  // and a second CR LF counts as an empty line of its own.
  const Case cases[] = {
      {{"A\r", "\nB\n"}, {"A", "B"}, 2},
      {{"A\r", "B\n"}, {"A", "B"}, 2},
      {{"A\r"}, {"A", ""}, 2},
      {{"A\r", "\r\n"}, {"A", ""}, 2},
  };
  for (const Case& c : cases) {
    FakePlatform fake(c.input);
    Channel io(fake);
    EXPECT_EQ(test::ReadLine(io), c.lines[0]);
    // The CR ended this line, so an end of input met only while looking ahead is not reported
    // until the next read.
    EXPECT_FALSE(io.InputEnded());
    EXPECT_EQ(fake.ReadSizes().size(), c.reads_for_first_line);
    EXPECT_EQ(test::ReadLine(io), c.lines[1]);
  }
}

TEST(ChannelRead, TakesTypedAheadLinesFromTheBufferWithoutReadingAgain) {
  FakePlatform fake({"A\nB\r\nC\n", "D\n"});
  Channel io(fake);
  EXPECT_EQ(ReadLines(io, 3), (std::vector<std::string>{"A", "B", "C"}));
  // One read brought all three lines; only the fourth needs another.
  EXPECT_EQ(fake.ReadSizes().size(), 1u);
  EXPECT_EQ(test::ReadLine(io), "D");
  EXPECT_EQ(fake.ReadSizes().size(), 2u);
}

TEST(ChannelRead, ReturnsLinesOfAnyLengthWhole) {
  for (const std::size_t length : {255u, 256u, 257u, 511u, 512u, 5000u, 70000u}) {
    const std::string line(length, 'x');
    FakePlatform fake({line + "\r\nnext\n"});
    Channel io(fake);
    EXPECT_EQ(test::ReadLine(io), line) << length;
    EXPECT_EQ(test::ReadLine(io), "next") << length;
    // The bytes are the line, 2 for CR LF and 5 for "next\n", taken 256 at a time and rounded up.
    // For length 255 that is 262 bytes, (262 + 255) / 256 = 2 reads.
    EXPECT_EQ(fake.ReadSizes().size(), (length + 2 + 5 + 255) / 256) << length;
  }
}

TEST(ChannelRead, FindsTheLineEndAtEveryOffsetPastControlBytes) {
  for (std::size_t length = 0; length < 300; ++length) {
    std::string line(length, 'x');
    // The values run from 1 to 9, below LF at 10, so none of them can end the line: i = 3 gives 4,
    // i = 40 gives 5.
    for (std::size_t i = 3; i < length; i += 37) line[i] = static_cast<char>(1 + (i % 9));
    // Plenty after the line end, so that it falls inside a full buffer.
    const std::string next(300, 'n');
    for (const char* end : {"\n", "\r", "\r\n", "\x1a"}) {
      FakePlatform fake({line + end + next + "\n"});
      Channel io(fake);
      EXPECT_EQ(test::ReadLine(io), line) << length;
      // A byte 26 ends the input for good, so what follows it is never returned; after the other
      // ends the next line must be whole.
      EXPECT_EQ(test::ReadLine(io), std::string_view(end) == "\x1a" ? "" : next) << length;
    }
  }
}

TEST(ChannelRead, KeepsBlanksTabsAndControlBytes) {
  FakePlatform fake({" A \n\tB\x01\x7f\x1b[\n\x80\xff\n"});
  Channel io(fake);
  EXPECT_EQ(ReadLines(io, 3), (std::vector<std::string>{" A ", "\tB\x01\x7f\x1b[", "\x80\xff"}));
}

TEST(ChannelRead, EndOfInputIsAskedForAgainOnEveryRead) {
  // Each empty chunk is one read that returns nothing. Such an end is not remembered: the fourth
  // read asks again, gets "B", and InputEnded goes back to false.
  FakePlatform fake({"A\n", "", "", "B\n"});
  Channel io(fake);
  std::vector<bool> ended;
  EXPECT_EQ(ReadLines(io, 4, &ended), (std::vector<std::string>{"A", "", "", "B"}));
  EXPECT_EQ(ended, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(fake.ReadSizes().size(), 4u);
}

TEST(ChannelRead, EndThatIsNotFinalOnlyEndsTheLineButAByte26IsFinal) {
  FakePlatform fake({"A", "", "", "B\n", "\x1a"});
  fake.input_end_final = false;  // A terminal, where Ctrl+D was typed.
  Channel io(fake);
  std::vector<bool> ended;
  // The first empty chunk only closes "A" and the second gives an empty line, neither counting as
  // ended. From the byte 26 on, reads count as ended although the platform still calls its ends
  // not final.
  EXPECT_EQ(ReadLines(io, 5, &ended), (std::vector<std::string>{"A", "", "B", "", ""}));
  EXPECT_EQ(ended, (std::vector<bool>{false, false, false, true, true}));
}

TEST(ChannelRead, BrokenPipeIsEndOfInput) {
  FakePlatform fake({"A"});
  // Call 0 delivers "A"; call 1, made because no line end has come yet, fails. A broken pipe must
  // close the line as an end of input would, with no error report.
  fake.faults[1] = Fault::Error(kErrorBrokenPipe);
  Channel io(fake);
  EXPECT_EQ(test::ReadLine(io), "A");
  EXPECT_TRUE(io.InputEnded());
  EXPECT_EQ(test::ReadLine(io), "");
  EXPECT_TRUE(io.InputEnded());
}

TEST(ChannelRead, Byte26EndsEveryLaterReadAndSkipWithoutReadingOn) {
  struct Case {
    std::string input;
    std::string first;
  };
  // The literals are broken after \x1a because a hex escape takes in every hex digit that follows:
  // "\x1aA" would be read as one escape.
  for (const Case& c : {Case{"\x1a"
                             "A\n",
                             ""},
                        Case{"AB\x1a"
                             "C\nD\n",
                             "AB"}}) {
    FakePlatform fake({c.input, "more\n"});
    Channel io(fake);
    EXPECT_EQ(test::ReadLine(io), c.first);
    EXPECT_TRUE(io.InputEnded());
    io.SkipLine();
    EXPECT_TRUE(io.InputEnded());
    EXPECT_EQ(ReadLines(io, 2), (std::vector<std::string>{"", ""}));
    // A single read serves all of these calls, so the second chunk is never asked for.
    EXPECT_EQ(fake.ReadSizes().size(), 1u);
  }
}

TEST(ChannelRead, ReadingIntoALineReplacesItInItsOwnStorage) {
  const std::string longest(300, 'x');
  FakePlatform fake({"old\n" + longest + "\nshort\n\nlast"});
  Channel io(fake);
  ByteString line;
  io.ReadLine(line);
  EXPECT_EQ(line, "old");
  io.ReadLine(line);
  EXPECT_EQ(line, longest);
  // 300 bytes do not fit in the 16 that a ByteString holds inside itself, so the line now lives on
  // the heap. Later, shorter lines must reuse that block, since clearing a ByteString keeps its
  // storage.
  const char* const storage = line.data();
  const std::vector<std::string> rest = {"short", "", "last"};
  for (const std::string& expected : rest) {
    io.ReadLine(line);
    EXPECT_EQ(line, expected);
    EXPECT_EQ(line.data(), storage);
  }
  EXPECT_TRUE(io.InputEnded());
}

TEST(ChannelRead, SkipDropsOneLineWithItsLineEnd) {
  // The line is longer than two buffers, and its CR LF is split between chunks. Skipping must look
  // ahead for the LF as reading does, or the next read would return an empty line instead of "A".
  FakePlatform fake({std::string(600, 'j') + "\r", "\nA\n"});
  Channel io(fake);
  io.SkipLine();
  EXPECT_FALSE(io.InputEnded());
  EXPECT_EQ(test::ReadLine(io), "A");
}

TEST(ChannelRead, ReencodesFromTheConsoleCodePageOnlyWhenItDiffers) {
  FakePlatform fake(
      {"\x81"
       "ber\nA\n\xa0\n"});
  fake.input_code_page = 850;
  fake.ansi_code_page = 1252;
  // Only 0x81 has an entry, so 0xa0 stands for a byte that cannot be converted. The three calls
  // counted below are one for each line.
  fake.reencoding = {{'\x81', "\xfc"}};
  Channel io(fake);
  EXPECT_EQ(test::ReadLine(io),
            "\xfc"
            "ber");
  EXPECT_EQ(test::ReadLine(io), "A");
  EXPECT_EQ(test::ReadLine(io), "\xa0") << "a line that cannot be re-encoded stays as typed";
  EXPECT_EQ(fake.reencode_calls, 3u);

  // With the code pages left at the fake's defaults no conversion is tried, although the table has
  // an entry for this byte.
  FakePlatform same({"\x81\n"});
  same.reencoding = {{'\x81', "\xfc"}};
  Channel same_io(same);
  EXPECT_EQ(test::ReadLine(same_io), "\x81");
  EXPECT_EQ(same.reencode_calls, 0u);
}

TEST(ChannelRead, ReencodedLinesOfAnyLengthAreWholeAndMemoryRunningOutStopsWith203) {
  const std::string long_text(100, 'u');
  FakePlatform fake({"\x81\x81\n\x81\nB\n"});
  fake.input_code_page = 850;
  fake.ansi_code_page = 1252;
  // Each typed byte turns into 100, so the first line grows from 2 bytes to 200: the result may be
  // far longer than what was typed.
  fake.reencoding = {{'\x81', long_text}};
  Channel io(fake);
  EXPECT_EQ(test::ReadLine(io), long_text + long_text);
  EXPECT_EQ(test::ReadLine(io), long_text);
  fake.reencode_out_of_memory = true;
  // The report must name the line of the call, so the call has to stay directly below this one. It
  // also shows that test::ReadLine passes on its caller's place and not its own.
  const int line = __LINE__ + 1;
  EXPECT_EQ(OutcomeOf(fake, [&] { test::ReadLine(io); }).status, 203);
  EXPECT_TRUE(IsReport(fake.err, 203, "channel_test.cpp", line));
}

// The wiring only: io_result_test holds the whole table.
TEST(ChannelRead, FailedReadStopsWithTheMappedNumber) {
  // A failed read stops with the number its system error maps to, whereas a failed write gives 101
  // whatever the cause.
  const std::pair<std::uint32_t, int> cases[] = {{kErrorWriteProtect, 150},
                                                 {kErrorInvalidHandle, 6}};
  for (const auto& [os_error, status] : cases) {
    FakePlatform fake({"A\n"});
    fake.faults[0] = Fault::Error(os_error);
    Channel io(fake);
    const int line = __LINE__ + 1;
    EXPECT_EQ(OutcomeOf(fake, [&] { test::ReadLine(io); }).status, status) << os_error;
    EXPECT_TRUE(IsReport(fake.err, status, "channel_test.cpp", line)) << os_error;
    EXPECT_EQ(fake.out, "");
  }
}

// A read that fails is never lost: not in the look-ahead after a CR at the end
// of a refill, nor after bytes were gathered, whether or not the line is then
// re-encoded.
TEST(ChannelRead, FailedReadStopsWhereverItComes) {
  struct Case {
    Chunks input;
    std::size_t failing_read;
  };
  const Case cases[] = {{{"A\n"}, 0}, {{"A\r"}, 1}, {{"AB"}, 1}, {{"AB\r"}, 1}};
  // The code page for the result is UTF-8 below, so the first value leaves lines as typed and 850
  // has them re-encoded. The error must survive on both paths.
  for (const std::uint32_t input_code_page : {kCodePageUtf8, std::uint32_t{850}}) {
    for (const Case& c : cases) {
      FakePlatform fake(c.input);
      fake.input_code_page = input_code_page;
      fake.ansi_code_page = kCodePageUtf8;
      fake.faults[c.failing_read] = Fault::Error(kErrorReadFault);
      Channel io(fake);
      const std::string what = c.input.front() + " code page " + std::to_string(input_code_page);
      const int line = __LINE__ + 1;
      EXPECT_EQ(OutcomeOf(fake, [&] { test::ReadLine(io); }).status, 161) << what;
      EXPECT_TRUE(IsReport(fake.err, 161, "channel_test.cpp", line)) << what;
    }
  }
}

TEST(ChannelRead, FailedReadDuringSkipStops) {
  // No line end is in this chunk, so the skip has to read again, and that read fails.
  FakePlatform fake({"junk"});
  fake.faults[1] = Fault::Error(kErrorInvalidHandle);
  Channel io(fake);
  const int line = __LINE__ + 1;
  EXPECT_EQ(OutcomeOf(fake, [&] { io.SkipLine(); }).status, 6);
  EXPECT_TRUE(IsReport(fake.err, 6, "channel_test.cpp", line));
}

TEST(ChannelWrite, EachLineGoesOutInOneWriteWithCrLf) {
  FakePlatform fake;
  Channel io(fake);
  io.WriteLine("one");
  io.WriteEmptyLine();
  io.WriteText("two ");
  io.WriteNumber(-42);
  io.WriteChar('%');
  io.WriteNumber(0);
  io.EndLine();
  io.WriteLine("");
  // Text, numbers and single characters wait in the buffer until EndLine, so the eight calls above
  // make four writes.
  EXPECT_EQ(fake.OutWrites(),
            (std::vector<std::string>{"one\r\n", "\r\n", "two -42%0\r\n", "\r\n"}));
}

TEST(ChannelWrite, WritesWholeNumbersInPlainDecimal) {
  // The smallest value has no positive counterpart in 64 bits, so it would break code that negates
  // first. With its sign it takes 20 characters, within the 24 that WriteNumber sets aside.
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "0"},
      {7, "7"},
      {30, "30"},
      {-1, "-1"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}};
  for (const auto& [number, text] : cases) {
    FakePlatform fake;
    Channel io(fake);
    io.WriteNumber(number);
    io.EndLine();
    EXPECT_EQ(fake.out, text + "\r\n");
  }
}

TEST(ChannelWrite, TextLongerThanTheBufferGoesOutAtTheBrim) {
  FakePlatform fake;
  Channel io(fake);
  const std::string text(300, 't');
  io.WriteLine(text);
  EXPECT_EQ(fake.OutWrites(),
            (std::vector<std::string>{text.substr(0, 256), text.substr(256) + "\r\n"}));
}

TEST(ChannelWrite, FailedOrShortWriteStopsWith101AndWritesNothingMore) {
  struct Case {
    Fault fault;
    std::string out;
  };
  // The second line is the 5 bytes "two\r\n": one byte short leaves "two\r", five short leaves
  // nothing of it.
  const Case cases[] = {
      {Fault::Error(kErrorWriteFault), "one\r\n"},
      {Fault::Error(kErrorDiskFull), "one\r\n"},
      {Fault::ShortBy(1), "one\r\ntwo\r"},
      {Fault::ShortBy(5), "one\r\n"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.faults[1] = c.fault;
    Channel io(fake);
    io.WriteLine("one");
    const int line = __LINE__ + 1;
    EXPECT_EQ(OutcomeOf(fake, [&] { io.WriteLine("two"); }).status, 101);
    EXPECT_EQ(fake.out, c.out);
    // The fake records a short write even when no byte got through, but not one that failed
    // outright. Either way the flush after the report must not send the line again.
    EXPECT_EQ(fake.out_writes.size(), c.fault.kind == Fault::Kind::kError ? 1u : 2u);
    EXPECT_TRUE(IsReport(fake.err, 101, "channel_test.cpp", line));
  }
}

TEST(ChannelWrite, FailureInTheMiddleOfALongTextStopsTheRestOfIt) {
  FakePlatform fake;
  fake.faults[0] = Fault::Error(kErrorWriteFault);
  Channel io(fake);
  EXPECT_EQ(OutcomeOf(fake, [&] { io.WriteLine(std::string(300, 't')); }).status, 101);
  EXPECT_EQ(fake.out, "");
  // Each report line goes out in a write of its own, so its line ends count the calls made for it.
  // The one call left over is the first 256 bytes; the other 44 and the CR LF are never tried.
  const auto report_lines =
      static_cast<std::size_t>(std::count(fake.err.begin(), fake.err.end(), '\n'));
  EXPECT_EQ(fake.calls.size(), 1 + report_lines)
      << "one stdout write, then one for each report line";
}

TEST(ChannelWrite, ShortWriteIsCompleteOnlyOnAConsoleThatCountsCharacters) {
  struct Case {
    bool console;
    std::uint32_t code_page;
    Fault fault;
    bool stops;
  };
  // A console may count characters where the caller counts bytes, so a count that is too low need
  // not mean lost output. That leeway holds only for a console with a code page of that kind, and
  // never for an outright error.
  const Fault short_by_one = Fault::ShortBy(1);
  const Fault failed = Fault::Error(kErrorWriteFault);
  // The code pages that count characters are the platform's: the fake's are Windows'.
  const Case cases[] = {
      {true, 65001, short_by_one, false}, {true, 1200, short_by_one, false},
      {true, 437, short_by_one, true},    {false, 65001, short_by_one, true},
      {true, 65001, failed, true},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.console = c.console;
    fake.output_code_page = c.code_page;
    fake.faults[0] = c.fault;
    Channel io(fake);
    const auto write = [&] {
      // Five bytes but three characters, so the two counts differ.
      io.WriteLine("\xc3\xa9t\xc3\xa9");
      io.WriteLine("next");
    };
    const std::string what = std::to_string(c.code_page) + (c.console ? " console" : "") +
                             (c.fault.kind == Fault::Kind::kError ? " failed" : " short");
    if (c.stops) {
      EXPECT_EQ(OutcomeOf(fake, write).status, 101) << what;
    } else {
      // Runs outside OutcomeOf because it is expected to return; the second line going out shows
      // that the program went on.
      write();
      EXPECT_EQ(fake.OutWrites().back(), "next\r\n") << what;
    }
  }
}

TEST(ChannelWrite, TextWithoutALineEndGoesOutAtTheBrimAndTheRestWithTheLine) {
  const auto t = [](std::size_t n) { return std::string(n, 't'); };
  struct Case {
    std::string before;  // Appended first, so that the buffer is not empty.
    std::size_t length;
    std::vector<std::string> writes;
  };
  // The buffer is written out as soon as it holds 256 bytes. "ab" and 254 more fill it exactly,
  // which leaves the CR LF to a write of its own; "abc" and 600 make 603 bytes, sent as 256, 256
  // and 91 before the CR LF.
  const Case cases[] = {
      {"", 300, {t(256), t(44) + "\r\n"}},
      {"ab", 300, {"ab" + t(254), t(46) + "\r\n"}},
      {"ab", 254, {"ab" + t(254), "\r\n"}},
      {"abc", 600, {"abc" + t(253), t(256), t(91) + "\r\n"}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    Channel io(fake);
    io.WriteText(c.before);
    io.WriteText(t(c.length));
    io.EndLine();
    EXPECT_EQ(fake.OutWrites(), c.writes) << c.before << " and " << c.length;
  }
}

TEST(ChannelReport, NamesTheFailingStatementAndItsCallers) {
  FakePlatform fake;
  fake.faults[0] = Fault::Error(kErrorInvalidHandle);
  Channel io(fake);
  const int line = __LINE__ + 1;
  EXPECT_EQ(OutcomeOf(fake, [&] { io.WriteLine("lost"); }).status, 101);
  EXPECT_TRUE(IsReport(fake.err, 101, "channel_test.cpp", line));
}

TEST(ChannelReport, IsLostQuietlyWhenStandardErrorFailsToo) {
  FakePlatform fake;
  // More calls fail than are expected, so that a retry would fail too and show up in the count.
  for (std::size_t call = 0; call < 20; ++call)
    fake.faults[call] = Fault::Error(kErrorInvalidHandle);
  Channel io(fake);
  EXPECT_EQ(OutcomeOf(fake, [&] { io.WriteLine("lost"); }).status, 101);
  EXPECT_EQ(fake.err, "");
  EXPECT_EQ(fake.calls.size(), 2u) << "one failed write to each stream, nothing retried";
}

// Whichever line of the report fails to go out, the head, the failing line, a
// caller line or the last, empty one, it is the last the report tries.
TEST(ChannelReport, StopsAtTheFirstOfItsLinesThatFailsToGoOut) {
  // A first run with a complete report gives the number of its lines, which depends on how many
  // callers the stack holds.
  FakePlatform whole;
  whole.faults[0] = Fault::Error(kErrorInvalidHandle);
  Channel complete(whole);
  ASSERT_EQ(OutcomeOf(whole, [&] { complete.WriteLine("lost"); }).status, 101);
  const std::size_t lines = whole.calls.size() - 1;  // After the failing write, one for each.
  ASSERT_GE(lines, 4u) << "a head, a failing line, a caller line, an empty line";
  for (std::size_t failing = 1; failing <= lines; ++failing) {
    FakePlatform fake;
    fake.faults[0] = Fault::Error(kErrorInvalidHandle);
    // Call 0 is the lost write, so call n is report line n. With failing = 2 there are 3 calls in
    // all and one line end on standard error, that of the head.
    fake.faults[failing] = Fault::Error(kErrorWriteFault);
    Channel io(fake);
    EXPECT_EQ(OutcomeOf(fake, [&] { io.WriteLine("lost"); }).status, 101);
    EXPECT_EQ(fake.calls.size(), failing + 1) << "report line " << failing;
    EXPECT_EQ(std::count(fake.err.begin(), fake.err.end(), '\n'), failing - 1) << fake.err;
  }
}

TEST(ChannelEnd, EndsWithStatusZeroAndWritesNothing) {
  FakePlatform fake;
  Channel io(fake);
  io.WriteLine("done");
  EXPECT_EQ(OutcomeOf(fake, [&] { io.End(); }).status, 0);
  EXPECT_EQ(fake.out, "done\r\n");
  EXPECT_EQ(fake.err, "");
}

TEST(ChannelEnd, WritesOutTextThatNoLineEndHasWrittenOut) {
  FakePlatform fake;
  Channel io(fake);
  io.WriteLine("done");
  io.WriteText("no line end ");
  io.WriteNumber(30);
  EXPECT_EQ(OutcomeOf(fake, [&] { io.End(); }).status, 0);
  // End flushes what is pending in one write, as it stands, with no CR LF added.
  EXPECT_EQ(fake.OutWrites(), (std::vector<std::string>{"done\r\n", "no line end 30"}));
  EXPECT_EQ(fake.err, "");
}

TEST(ChannelReport, PendingOutputGoesOutAfterTheReportEvenWhenTheReportFails) {
  for (const bool report_fails : {false, true}) {
    FakePlatform fake({"A\n"});
    // The text written first has no line end and stays in the buffer, which makes the read call 0
    // and the first report line call 1.
    fake.faults[0] = Fault::Error(kErrorInvalidHandle);  // The read.
    if (report_fails) fake.faults[1] = Fault::Error(kErrorInvalidHandle);
    Channel io(fake);
    io.WriteText("score: ");
    EXPECT_EQ(OutcomeOf(fake, [&] { test::ReadLine(io); }).status, 6) << report_fails;
    EXPECT_EQ(fake.OutWrites(), std::vector<std::string>{"score: "}) << report_fails;
    ASSERT_FALSE(fake.calls.empty());
    // The report goes out before the pending output, and its own failure changes neither that
    // later flush nor the exit status.
    EXPECT_EQ(fake.calls.back().handle, FakePlatform::kOut) << "after the report";
    EXPECT_EQ(fake.err.empty(), report_fails);
  }
}

}  // namespace
}  // namespace quorbel::console
