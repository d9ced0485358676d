#ifndef QUORBEL_QUIZ_PERCENTAGE_H_
#define QUORBEL_QUIZ_PERCENTAGE_H_

#include <cmath>
#include <cstdint>

namespace quorbel::quiz {

inline constexpr std::int32_t MAXSCORE = 30;

// SCORE1 as a whole percentage of MAXSCORE: SCORE2, divided and then multiplied
// in double precision, rounded to the nearest whole number.
inline long Percentage(std::int32_t SCORE1) {
  double SCORE2 = static_cast<double>(SCORE1) / MAXSCORE;
  SCORE2 = SCORE2 * 100.0;
  return std::lround(SCORE2);
}

}  // namespace quorbel::quiz

#endif  // QUORBEL_QUIZ_PERCENTAGE_H_
