#ifndef QUORBEL_TESTING_TRANSCRIPTS_H_
#define QUORBEL_TESTING_TRANSCRIPTS_H_

#include <array>
#include <string>
#include <string_view>

// The quiz's own output, byte for byte, in pieces that tests put together.
namespace quorbel::test::transcripts {

inline constexpr std::string_view kBanner =
    "Quorbel\r\n\r\nremember to type letters in all caps\r\n\r\n";

// Question n's lines, from its label to the empty line before the answer.
inline constexpr std::array<std::string_view, 11> kQuestion = {
    "",
    " module 1F: \r\n"
    "What do you enter at the beginning of your program to initialize random numbers?\r\n"
    "A: randomize;\r\nB: random\r\nC: random;\r\nD: randomize\r\n\r\n",
    " module 5C: \r\nwhat number is 1101001\r\nA: 156\r\nB: 935\r\nC: 115\r\nD: 105\r\n\r\n",
    " module 3A: \r\nwhat fuction turns a number into an ascii character?\r\n"
    "A: chr\r\nB: pred\r\nC: for to do\r\nD: ord\r\n\r\n",
    " module 5B: \r\nHow many numbers are included in a switch?\r\n"
    "A: 0\r\nB: 1\r\nC: 2\r\nD: 3\r\n\r\n",
    " module 3E: \r\nWhat string function allows one string to be put into another?\r\n"
    "A: concat\r\nB: pred\r\nC: insert\r\nD: delete\r\n\r\n",
    " module 2A: \r\nwhat can't real variables do that longint variables can?\r\n"
    "A: allow integer division\r\nB: allow unlimited numbers\r\n"
    "C: allow working with all math operations\r\nD: allow us to find de whey\r\n\r\n",
    " module 4A: \r\nwhat is true about repeat until loops?\r\n"
    "A: it will always run at leats once\r\nB: the boolean must be false to continue\r\n"
    "C: you may need a counter variable\r\nD: all of the above\r\n\r\n",
    " module 4D: \r\nwhat must you use in order for recursion to work?\r\n"
    "A: addition\r\nB: subtraction\r\nC: multiplication\r\nD: division\r\n\r\n",
    " module 5D: \r\nHow many loops are needed in order to arrange numbers from least to "
    "greatest?\r\n"
    "A: 0\r\nB: 1\r\nC: 2\r\nD: 3\r\n\r\n",
    " module 6C: \r\nwhat must you input at the beginning of your program to start colors and "
    "sounds?\r\n"
    "A: uses CAT;\r\nB: uses CRT;\r\nC: uses CART;\r\nD: uses CRL\r\n\r\n",
};

// The right answer to each question, as typed.
inline constexpr std::array<std::string_view, 11> kKey = {"",  "A", "D", "A", "C", "C",
                                                          "A", "D", "B", "D", "B"};

inline constexpr std::string_view kIncorrect = "incorrect. please try again.\r\n";
inline constexpr std::string_view kTryAgain = "try again\r\n";

// The two empty lines that end a pass for questions 1 to 9, after the answer.
inline constexpr std::string_view kEndOfPass = "\r\n\r\n";

inline std::string ScoreLines(int points, int percent) {
  return "your score: \r\n" + std::to_string(points) + " out of 30 : %" + std::to_string(percent) +
         "\r\n";
}

// What questions `from` to 10 write when each is answered right at once.
inline std::string RightAtOnceFrom(int from) {
  std::string text;
  for (int n = from; n <= 9; ++n) (text += kQuestion[n]) += kEndOfPass;
  return ((text += "\r\n") += kQuestion[10]) += "\r\n";
}

// Every question answered right at once, then the score.
inline std::string AllRight() {
  return std::string(kBanner) + RightAtOnceFrom(1) + ScoreLines(30, 100);
}

// The right answers to questions `from` to 10, a line each, and the final Enter.
inline std::string RightAnswersFrom(int from) {
  std::string lines;
  for (int n = from; n <= 10; ++n) (lines += kKey[n]) += '\n';
  return lines + '\n';
}

}  // namespace quorbel::test::transcripts

#endif  // QUORBEL_TESTING_TRANSCRIPTS_H_
