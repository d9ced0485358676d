#ifndef QUORBEL_QUIZ_QUESTION_BANK_H_
#define QUORBEL_QUIZ_QUESTION_BANK_H_

#include <array>
#include <string_view>

namespace quorbel::quiz {

// One quiz question. Every text is one line, without its line end.
struct QUESTION {
  std::string_view MODULELABEL;
  std::string_view PROMPT;
  std::array<std::string_view, 4> CHOICES;  // "A: ..." to "D: ...", in display order.
  std::string_view KEY;                     // "A", "B", "C" or "D".
};

inline constexpr int QUESTIONCOUNT = 10;

// Question `number`, from 1 to QUESTIONCOUNT, in the order of asking.
const QUESTION& QuestionByNumber(int number);

}  // namespace quorbel::quiz

#endif  // QUORBEL_QUIZ_QUESTION_BANK_H_
