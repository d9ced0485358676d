/*
 * Writes the points and their rounded percentage, waits, then ends the program: 20 points are
 * 66.67 percent, written as %67.
 */
#include "quiz/report.h"

#include <cmath>

namespace quorbel::quiz {

void Report(console::Channel& io, std::int32_t SCORE1) {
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
