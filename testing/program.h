#ifndef QUORBEL_TESTING_PROGRAM_H_
#define QUORBEL_TESTING_PROGRAM_H_

#include <string>

#include "console/channel.h"
#include "quiz/run.h"
#include "testing/fake_platform.h"
#include "testing/outcome.h"

namespace quorbel::test {

// The whole program, quiz and result report, over `fake`; `run` is left as the
// program left it.
inline Outcome RunProgram(FakePlatform& fake, quiz::RunState& run) {
  console::Channel io(fake);
  return OutcomeOf(fake, [&] { quiz::Quiz(io, run); });
}

inline Outcome RunProgram(FakePlatform& fake) {
  quiz::RunState run;
  return RunProgram(fake, run);
}

inline Outcome RunProgram(const std::string& input, quiz::RunState& run) {
  FakePlatform fake({input});
  return RunProgram(fake, run);
}

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_PROGRAM_H_
