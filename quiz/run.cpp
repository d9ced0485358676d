#include "quiz/run.h"

#include "console/return_address.h"
#include "quiz/report.h"

namespace quorbel::quiz {
namespace {

constexpr std::string_view kIncorrect = "incorrect. please try again.";

// The steps below are parts of Quiz, inlined into it even unoptimised, so that
// a failure's back-trace holds no frame of theirs.
[[gnu::always_inline]] inline void Show(console::Channel& io, RunState& run, int n) {
  const QUESTION& question = QuestionByNumber(n);
  io.WriteLine(question.MODULELABEL);
  io.WriteLine(question.PROMPT);
  for (const std::string_view choice : question.CHOICES) io.WriteLine(choice);
  io.WriteEmptyLine();
  run.ANSWER[n] = question.KEY;
  run.ATTEMPT1[n] = io.ReadLine();
}

// Asks again until the key is typed. False when input ended for good first.
[[gnu::always_inline]] inline bool Judge(console::Channel& io, RunState& run, int n) {
  const console::ByteString& key = run.ANSWER[n];
  if (run.ATTEMPT1[n] == key) {
    run.SCORE1 += 3;
    return true;
  }
  io.WriteLine(kIncorrect);
  run.ATTEMPT2[n] = io.ReadLine();
  if (run.ATTEMPT2[n] == key) {
    run.SCORE1 += 2;
    return true;
  }
  io.WriteLine(kIncorrect);
  run.ATTEMPT3[n] = io.ReadLine();
  if (run.ATTEMPT3[n] == key) {
    run.SCORE1 += 1;
    return true;
  }
  for (;;) {
    io.WriteLine("try again");
    console::ByteString& answer = run.THERESONLY4ANSWERS[n];
    io.ReadLine(answer);
    if (answer == key) return true;
    if (answer.empty() && io.InputEnded()) return false;
  }
}

}  // namespace

[[gnu::noinline]] void Quiz(console::Channel& io, RunState& run) {
  // A failure's back-trace ends with the start-up code that called the quiz.
  io.EndBackTraceAt(QUORBEL_OWN_RETURN_ADDRESS());
  io.WriteLine("Quorbel");
  io.WriteEmptyLine();
  io.WriteLine("remember to type letters in all caps");
  io.WriteEmptyLine();
  do {
    const int n = ++run.COUNTER;
    if (n < QUESTIONCOUNT) Show(io, run, n);
    io.WriteEmptyLine();
    if (n == QUESTIONCOUNT) Show(io, run, n);
    io.WriteEmptyLine();
    if (!Judge(io, run, n)) break;
  } while (run.COUNTER != QUESTIONCOUNT);
  Report(io, run.SCORE1);
}

}  // namespace quorbel::quiz
