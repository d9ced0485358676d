// The whole quiz over arbitrary input. It must always end with status 0, and
// write nothing but its own lines.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/chunks.h"
#include "quiz/question_bank.h"
#include "testing/program.h"

namespace {

// The lines a run may write. Being a set, it merges equal texts and says nothing of their order or
// number.
std::set<std::string> OwnLines() {
  std::set<std::string> lines = {"",
                                 "Quorbel",
                                 "remember to type letters in all caps",
                                 "incorrect. please try again.",
                                 "try again",
                                 "your score: "};
  for (int n = 1; n <= quorbel::quiz::QUESTIONCOUNT; ++n) {
    const quorbel::quiz::QUESTION& question = quorbel::quiz::QuestionByNumber(n);
    lines.emplace(question.MODULELABEL);
    lines.emplace(question.PROMPT);
    for (const std::string_view choice : question.CHOICES) lines.emplace(choice);
  }
  for (int points = 0; points <= 30; ++points) {
    // The percentage is points * 100 / 30 rounded to the nearest whole: 10 points give 203 / 6 =
    // 33, 20 give 403 / 6 = 67.
    lines.insert(std::to_string(points) + " out of 30 : %" + std::to_string((20 * points + 3) / 6));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once, as the fuzzer calls this function over and over in one process.
  static const std::set<std::string> own = OwnLines();
  quorbel::test::FakePlatform fake(quorbel::fuzz::Chunks(data, size));
  const quorbel::test::Outcome outcome = quorbel::test::RunProgram(fake);
  if (outcome.status != 0 || !outcome.err.empty()) std::abort();
  const std::string& out = outcome.out;
  // Must come before the loop: with a CR LF at the very end each find succeeds, so `end` is never
  // npos and `begin` stops exactly at the size. Empty output aborts here too.
  if (!out.ends_with("\r\n")) std::abort();
  for (std::size_t begin = 0; begin < out.size();) {
    const std::size_t end = out.find("\r\n", begin);
    if (!own.contains(out.substr(begin, end - begin))) std::abort();
    begin = end + 2;
  }
  return 0;
}
