/*
 * Keeps the quiz's questions in one constant table and hands them out by reference, numbered from
 * 1. The texts are views of string literals, so a returned reference stays valid for the whole
 * program and the caller frees nothing.
 */
#include "quiz/question_bank.h"

#include <cstddef>

namespace quorbel::quiz {
namespace {

// Questions 4 and 9 offer the same counts.
constexpr std::array<std::string_view, 4> kCounts = {"A: 0", "B: 1", "C: 2", "D: 3"};

// Position in the table is the question number, so reordering entries changes the order of asking.
// An entry too many does not compile, but one too few does, and leaves a question with empty texts
// and an empty key.
constexpr std::array<QUESTION, QUESTIONCOUNT> QUESTIONBANK = {{
    {" module 1F: ",
     "What do you enter at the beginning of your program to initialize random numbers?",
     {"A: randomize;", "B: random", "C: random;", "D: randomize"},
     "A"},
    {" module 5C: ", "what number is 1101001", {"A: 156", "B: 935", "C: 115", "D: 105"}, "D"},
    {" module 3A: ",
     "what fuction turns a number into an ascii character?",
     {"A: chr", "B: pred", "C: for to do", "D: ord"},
     "A"},
    {" module 5B: ", "How many numbers are included in a switch?", kCounts, "C"},
    {" module 3E: ",
     "What string function allows one string to be put into another?",
     {"A: concat", "B: pred", "C: insert", "D: delete"},
     "C"},
    {" module 2A: ",
     "what can't real variables do that longint variables can?",
     {"A: allow integer division", "B: allow unlimited numbers",
      "C: allow working with all math operations", "D: allow us to find de whey"},
     "A"},
    {" module 4A: ",
     "what is true about repeat until loops?",
     {"A: it will always run at leats once", "B: the boolean must be false to continue",
      "C: you may need a counter variable", "D: all of the above"},
     "D"},
    {" module 4D: ",
     "what must you use in order for recursion to work?",
     {"A: addition", "B: subtraction", "C: multiplication", "D: division"},
     "B"},
    {" module 5D: ",
     "How many loops are needed in order to arrange numbers from least to greatest?", kCounts, "D"},
    {" module 6C: ",
     "what must you input at the beginning of your program to start colors and sounds?",
     {"A: uses CAT;", "B: uses CRT;", "C: uses CART;", "D: uses CRL"},
     "B"},
}};

}  // namespace

// The number must be from 1 to QUESTIONCOUNT, since the index is not checked.
const QUESTION& QuestionByNumber(int number) {
  // Question 1 is at index 0 and question 10 at index 9; 0 would wrap round to a huge index.
  return QUESTIONBANK[static_cast<std::size_t>(number - 1)];
}

}  // namespace quorbel::quiz
