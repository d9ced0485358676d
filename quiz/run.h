#ifndef QUORBEL_QUIZ_RUN_H_
#define QUORBEL_QUIZ_RUN_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/channel.h"
#include "quiz/question_bank.h"

namespace quorbel::quiz {

// A fixed table of N slots, numbered from 1 like the questions.
template <typename T, std::size_t N>
class Slots {
 public:
  T& operator[](int slot) { return slots_[Index(slot)]; }
  const T& operator[](int slot) const { return slots_[Index(slot)]; }

 private:
  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }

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

// The whole program after start-up: the banner, the ten questions in order,
// each until its key is typed, then the result report, which ends the program.
// Input that ends for good past a question's third attempt goes straight to it.
[[noreturn]] void Quiz(console::Channel& io, RunState& run);

}  // namespace quorbel::quiz

#endif  // QUORBEL_QUIZ_RUN_H_
