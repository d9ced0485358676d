#ifndef QUORBEL_QUIZ_REPORT_H_
#define QUORBEL_QUIZ_REPORT_H_

#include <cstdint>

#include "console/channel.h"

namespace quorbel::quiz {

inline constexpr std::int32_t MAXSCORE = 30;

// Writes the points and their percentage of MAXSCORE, waits for Enter and ends
// the program with status 0.
[[noreturn]] void Report(console::Channel& io, std::int32_t SCORE1);

}  // namespace quorbel::quiz

#endif  // QUORBEL_QUIZ_REPORT_H_
