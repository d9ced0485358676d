/*
 * Checks the shape of each table entry through QuestionByNumber, then the one pair of questions
 * that share their choices.
 */
#include "quiz/question_bank.h"

#include <gtest/gtest.h>

#include <string>

namespace quorbel::quiz {
namespace {

TEST(QuestionBank, EveryQuestionHasALabelFourLetteredChoicesAndALetterKey) {
  for (int n = 1; n <= QUESTIONCOUNT; ++n) {
    const QUESTION& question = QuestionByNumber(n);
    const std::string_view label = question.MODULELABEL;
    // The label is 8 bytes of " module ", a digit, a capital and ": ", 12 in all. ASSERT stops the
    // test here because the indexing below needs that length.
    ASSERT_EQ(label.size(), 12u) << n;
    EXPECT_EQ(label.substr(0, 8), " module ") << n;
    EXPECT_TRUE(label[8] >= '1' && label[8] <= '9' && label[9] >= 'A' && label[9] <= 'Z') << n;
    EXPECT_EQ(label.substr(10), ": ") << n;
    for (int c = 0; c < 4; ++c) {
      const std::string letter(1, static_cast<char>('A' + c));
      EXPECT_EQ(question.CHOICES[c].substr(0, 3), letter + ": ") << n;
    }
    EXPECT_TRUE(question.KEY == "A" || question.KEY == "B" || question.KEY == "C" ||
                question.KEY == "D")
        << n;
  }
}

// Equal choices make it easy to copy the wrong key along with them.
TEST(QuestionBank, QuestionNineSharesQuestionFoursChoicesButNotItsKey) {
  EXPECT_EQ(QuestionByNumber(9).CHOICES, QuestionByNumber(4).CHOICES);
  EXPECT_EQ(QuestionByNumber(4).KEY, "C");
  EXPECT_EQ(QuestionByNumber(9).KEY, "D");
}

}  // namespace
}  // namespace quorbel::quiz
