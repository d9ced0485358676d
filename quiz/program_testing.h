#ifndef QUORBEL_QUIZ_PROGRAM_TESTING_H_
#define QUORBEL_QUIZ_PROGRAM_TESTING_H_

#include <string>

#include "console/channel.h"
#include "console/fake_platform.h"
#include "quiz/report.h"
#include "quiz/run.h"

namespace quorbel::quiz {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // -1 when the run did not end the process.
  RunState run;
};

// The whole program, quiz and result report, over `fake`.
inline Outcome RunProgram(console::FakePlatform& fake) {
  console::Channel io(fake);
  Outcome outcome;
  try {
    Run(io, outcome.run);
    Report(io, outcome.run.SCORE1);
  } catch (const console::FakePlatform::Exited& exited) {
    outcome.status = exited.status;
  }
  outcome.out = fake.out;
  outcome.err = fake.err;
  return outcome;
}

inline Outcome RunProgram(const std::string& input) {
  console::FakePlatform fake({input});
  return RunProgram(fake);
}

}  // namespace quorbel::quiz

#endif  // QUORBEL_QUIZ_PROGRAM_TESTING_H_
