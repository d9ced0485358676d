/*
 * Runs the whole quiz on scripted input and compares the complete transcript, the exit status and
 * the RunState left behind. Most tests spend their special input on an early question and let
 * RightAnswersFrom answer the rest, so the score is 27 plus whatever question 1 earned. The
 * end-of-input tests cover the retry loop, where a final end leads to the report and a passing one
 * only counts as a wrong answer.
 */
#include "quiz/run.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/line_io.h"
#include "testing/program.h"
#include "testing/transcripts.h"

namespace quorbel::quiz {
namespace {

using namespace test::transcripts;
using test::Outcome;
using test::RunProgram;

TEST(Run, TenRightFirstAnswersGiveThirtyPointsAndNoRetries) {
  RunState run;
  const Outcome outcome = RunProgram(RightAnswersFrom(1), run);
  EXPECT_EQ(outcome.out, AllRight());
  EXPECT_EQ(run.SCORE1, 30);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
}

TEST(Run, WorkedExampleWrongThenRight) {
  RunState run;
  const Outcome outcome = RunProgram("B\nA\n" + RightAnswersFrom(2), run);
  // Three empty lines follow the choices: one belongs to the question, two to the pass of the
  // loop. The next question's label shows that nothing else comes after the message.
  const std::string expected =
      "Quorbel\r\n"
      "\r\n"
      "remember to type letters in all caps\r\n"
      "\r\n"
      " module 1F: \r\n"
      "What do you enter at the beginning of your program to initialize random numbers?\r\n"
      "A: randomize;\r\n"
      "B: random\r\n"
      "C: random;\r\n"
      "D: randomize\r\n"
      "\r\n"
      "\r\n"
      "\r\n"
      "incorrect. please try again.\r\n"
      " module 5C: \r\n";
  EXPECT_EQ(outcome.out.substr(0, expected.size()), expected);
  // The 14 bytes cut off are the label line " module 5C: " with its line end, which
  // RightAtOnceFrom(2) supplies again. The score is 2 + 9 * 3 = 29, or 96.67 percent, rounded to
  // 97.
  EXPECT_EQ(outcome.out,
            expected.substr(0, expected.size() - 14) + RightAtOnceFrom(2) + ScoreLines(29, 97));
  EXPECT_EQ(run.ATTEMPT1[1], "B");
  EXPECT_EQ(run.ATTEMPT2[1], "A");
}

TEST(Run, OnlyTheExactKeyIsRight) {
  // Case, blanks, tabs and extra text each make an answer wrong, and an empty line uses up an
  // attempt as well.
  for (const std::string wrong :
       {"a", " A", "A ", "A\t", "A: randomize;", "", "AA", "randomize;"}) {
    RunState run;
    const Outcome outcome = RunProgram(wrong + "\nA\n" + RightAnswersFrom(2), run);
    EXPECT_EQ(run.SCORE1, 29) << wrong;
    // The answer is kept as typed, with its blanks and tabs.
    EXPECT_EQ(run.ATTEMPT1[1], wrong);
    EXPECT_EQ(outcome.out, std::string(kBanner) + std::string(kQuestion[1]) +
                               std::string(kEndOfPass) + std::string(kIncorrect) +
                               RightAtOnceFrom(2) + ScoreLines(29, 97))
        << wrong;
  }
}

TEST(Run, PointsFallWithEachAttemptAndRetriesAskAgainUntilTheKey) {
  struct Case {
    std::string answers;  // To question 1.
    int points;
    std::string messages;
  };
  const std::string inc(kIncorrect);
  const std::string again(kTryAgain);
  // In the last case four lines follow the third attempt, the first of them empty, and each is
  // preceded by "try again". The empty line does not end the quiz, because input has not ended.
  const Case cases[] = {
      {"A\n", 3, ""},
      {"B\nA\n", 2, inc},
      {"B\nC\nA\n", 1, inc + inc},
      {"B\nC\nD\nA\n", 0, inc + inc + again},
      {"B\nC\nD\n\na\nB\nA\n", 0, inc + inc + again + again + again + again},
  };
  for (const Case& c : cases) {
    RunState run;
    const Outcome outcome = RunProgram(c.answers + RightAnswersFrom(2), run);
    EXPECT_EQ(run.SCORE1, 27 + c.points) << c.answers;
    EXPECT_EQ(outcome.out, std::string(kBanner) + std::string(kQuestion[1]) +
                               std::string(kEndOfPass) + c.messages + RightAtOnceFrom(2) +
                               ScoreLines(27 + c.points, (20 * (27 + c.points) + 3) / 6))
        << c.answers;
  }
}

TEST(Run, QuestionNineWantsItsOwnKeyNotQuestionFours) {
  std::string answers;
  for (int n = 1; n <= 8; ++n) (answers += kKey[n]) += '\n';
  RunState run;
  // C is right for question 4 but wrong here, so question 9 earns 2 with D: 24 + 2 + 3 = 29. The
  // last empty line is for the final wait.
  RunProgram(answers + "C\nD\nB\n\n", run);
  EXPECT_EQ(run.SCORE1, 29);
  EXPECT_EQ(run.ATTEMPT1[9], "C");
}

TEST(Run, FinalEndOfInputInTheRetryLoopGoesStraightToTheReport) {
  const std::string question1 =
      std::string(kBanner) + std::string(kQuestion[1]) + std::string(kEndOfPass);
  const std::string inc(kIncorrect);
  const std::string again(kTryAgain);
  struct Case {
    std::string input;
    std::string out;
  };
  // With no input the three attempts read as empty, and the first retry ends the quiz. The byte
  // 0x1A ends input too, so the A after it is not taken; its literal is split because A would
  // otherwise join the hex escape. A last line without a line end still counts as an answer: C is
  // wrong and is asked again, A moves on to question 2. In the last case two real empty lines cost
  // a retry each before the end is met.
  const Case cases[] = {
      {"", question1 + inc + inc + again + ScoreLines(0, 0)},
      {"B\nB\nB\n", question1 + inc + inc + again + ScoreLines(0, 0)},
      {"B\nB\nB\n\x1a"
       "A\n",
       question1 + inc + inc + again + ScoreLines(0, 0)},
      {"B\nB\nB\nC", question1 + inc + inc + again + again + ScoreLines(0, 0)},
      {"B\nB\nB\nA", question1 + inc + inc + again + std::string(kQuestion[2]) +
                         std::string(kEndOfPass) + inc + inc + again + ScoreLines(0, 0)},
      {"A\nD\nB\nB\nB\n\n\n", question1 + std::string(kQuestion[2]) + std::string(kEndOfPass) +
                                  std::string(kQuestion[3]) + std::string(kEndOfPass) + inc + inc +
                                  again + again + again + ScoreLines(6, 20)},
  };
  for (const Case& c : cases) {
    RunState run;
    const Outcome outcome = RunProgram(c.input, run);
    EXPECT_EQ(outcome.out, c.out) << ::testing::PrintToString(c.input);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(Run, EndOfInputThatIsNotFinalIsOnlyAWrongAnswerInTheRetryLoop) {
  // Each empty chunk reads as an end of input once, and the next read goes on to the chunk after
  // it. That makes three retries: two empty, then the key.
  test::FakePlatform fake({"B\nB\nB\n", "", "", "A\n" + RightAnswersFrom(2)});
  fake.input_end_final = false;  // Ctrl+D typed twice at a terminal.
  const Outcome outcome = RunProgram(fake);
  const std::string inc(kIncorrect);
  const std::string again(kTryAgain);
  EXPECT_EQ(outcome.out, std::string(kBanner) + std::string(kQuestion[1]) +
                             std::string(kEndOfPass) + inc + inc + again + again + again +
                             RightAtOnceFrom(2) + ScoreLines(27, 90));
  EXPECT_EQ(outcome.status, 0);
}

TEST(Run, KeepsEveryAnswerInItsSlot) {
  RunState run;
  // Question 2 gets x, y and z as its three attempts, then w and D in the retry loop. That loop
  // has one slot a question, so D replaces w.
  RunProgram("A\nx\ny\nz\nw\nD\n" + RightAnswersFrom(3), run);
  EXPECT_EQ(run.COUNTER, 10);
  EXPECT_EQ(run.ANSWER[2], "D");
  EXPECT_EQ(run.ATTEMPT1[1], "A");
  EXPECT_EQ(run.ATTEMPT2[1], "");
  EXPECT_EQ(run.ATTEMPT1[2], "x");
  EXPECT_EQ(run.ATTEMPT2[2], "y");
  EXPECT_EQ(run.ATTEMPT3[2], "z");
  EXPECT_EQ(run.THERESONLY4ANSWERS[2], "D");
}

}  // namespace
}  // namespace quorbel::quiz
