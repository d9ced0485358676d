#ifndef QUORBEL_QUIZ_REPORT_H_
#define QUORBEL_QUIZ_REPORT_H_

#include <cmath>
#include <cstdint>

#include "console/channel.h"

namespace quorbel::quiz {

inline constexpr std::int32_t MAXSCORE = 30;

// Writes the points and their percentage of MAXSCORE, waits for Enter and ends
// the program with status 0. Inlined into its caller even unoptimised, so that
// a failure's back-trace holds no frame of its own.
[[gnu::always_inline, noreturn]] inline void Report(console::Channel& io, std::int32_t SCORE1) {
  double SCORE2 = static_cast<double>(SCORE1) / MAXSCORE;
  SCORE2 = SCORE2 * 100.0;
  io.WriteLine("your score: ");
  io.WriteNumber(SCORE1);
  io.WriteText(" out of 30 : ");
  io.WriteChar('%');
  io.WriteNumber(std::lround(SCORE2));
  io.EndLine();
  io.SkipLine();
  io.End();
}

}  // namespace quorbel::quiz

#endif  // QUORBEL_QUIZ_REPORT_H_
