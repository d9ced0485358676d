#include "quiz/run.h"

#include "console/return_address.h"
#include "quiz/percentage.h"

namespace quorbel::quiz {
namespace {

constexpr std::string_view kIncorrect = "incorrect. please try again.";

// The steps below are parts of Quiz, inlined into it even unoptimised, so that
// a failure's back-trace holds no frame of theirs, and every report names this file.

// Shows question n and reads its first answer.
[[gnu::always_inline]] inline void ShowAndReadFirstAnswer(console::Channel& io, RunState& run,
                                                          int n) {
  const QUESTION& question = QuestionByNumber(n);
  io.WriteLine(question.MODULELABEL);
  io.WriteLine(question.PROMPT);
  for (const std::string_view choice : question.CHOICES) io.WriteLine(choice);
  io.WriteEmptyLine();
  run.ANSWER[n] = question.KEY;
  io.ReadLine(run.ATTEMPT1[n]);
}

// Scores the first answer, or asks again until the key is typed, scoring a
// second or third. False when input ended for good first.
[[gnu::always_inline]] inline bool ScoreOrAskAgain(console::Channel& io, RunState& run, int n) {
  const console::ByteString& key = run.ANSWER[n];
  if (run.ATTEMPT1[n] == key) {
    run.SCORE1 += 3;
    return true;
  }
  io.WriteLine(kIncorrect);
  io.ReadLine(run.ATTEMPT2[n]);
  if (run.ATTEMPT2[n] == key) {
    run.SCORE1 += 2;
    return true;
  }
  io.WriteLine(kIncorrect);
  io.ReadLine(run.ATTEMPT3[n]);
  if (run.ATTEMPT3[n] == key) {
    run.SCORE1 += 1;
    return true;
  }
  for (;;) {
    io.WriteLine("try again");
    io.ReadLine(run.THERESONLY4ANSWERS[n]);
    const console::ByteString& answer = run.THERESONLY4ANSWERS[n];
    if (answer == key) return true;
    if (answer.empty() && io.InputEnded()) return false;
  }
}

// The result report: the points and their percentage, the wait for Enter, and
// the end of the program with status 0.
[[gnu::always_inline, noreturn]] inline void Report(console::Channel& io, std::int32_t SCORE1) {
  io.WriteLine("your score: ");
  io.WriteNumber(SCORE1);
  io.WriteText(" out of 30 : ");
  io.WriteChar('%');
  io.WriteNumber(Percentage(SCORE1));
  io.EndLine();
  io.SkipLine();
  io.End();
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
    // Questions 1 to 9 are shown before this empty line, the last after it, set apart by it.
    if (n < QUESTIONCOUNT) ShowAndReadFirstAnswer(io, run, n);
    io.WriteEmptyLine();
    if (n == QUESTIONCOUNT) ShowAndReadFirstAnswer(io, run, n);
    io.WriteEmptyLine();
    if (!ScoreOrAskAgain(io, run, n)) break;
  } while (run.COUNTER != QUESTIONCOUNT);
  Report(io, run.SCORE1);
}

}  // namespace quorbel::quiz
