#ifndef QUORBEL_QUIZ_RUN_H_
#define QUORBEL_QUIZ_RUN_H_

#include <array>
#include <cstdint>

#include "console/channel.h"
#include "quiz/question_bank.h"

namespace quorbel::quiz {

// A fixed table of N slots, numbered from 1 like the questions.
template <typename T, int N>
class Slots {
 public:
  T& operator[](int slot) { return slots_[slot - 1]; }
  const T& operator[](int slot) const { return slots_[slot - 1]; }

 private:
  std::array<T, N> slots_{};
};

// Everything a run keeps: counters, and every answer typed, by question number.
struct RunState {
  std::int32_t COUNTER = 0;  // The question being asked; 0 before the first.
  std::int32_t SCORE1 = 0;   // Points so far: 3, 2 or 1 for a right first,
                             // second or third answer.
  Slots<console::ByteString, QUESTIONCOUNT> ANSWER;  // The key of each question shown.
  Slots<console::ByteString, QUESTIONCOUNT> ATTEMPT1;
  Slots<console::ByteString, QUESTIONCOUNT> ATTEMPT2;
  Slots<console::ByteString, QUESTIONCOUNT> ATTEMPT3;
  Slots<console::ByteString, 100> THERESONLY4ANSWERS;  // The latest answer after the third.
};

inline constexpr std::int32_t MAXSCORE = 30;

// The whole program after start-up: the banner, the ten questions in order,
// each until its key is typed, then the points and their percentage of
// MAXSCORE, the wait for Enter and the end with status 0. Input that ends for
// good while a question is past its third attempt goes straight to the points.
[[noreturn]] void Quiz(console::Channel& io, RunState& run);

}  // namespace quorbel::quiz

#endif  // QUORBEL_QUIZ_RUN_H_
