#ifndef QUORBEL_TESTING_PROGRAM_H_
#define QUORBEL_TESTING_PROGRAM_H_

#include <string>

#include "console/channel.h"
#include "quiz/run.h"
#include "testing/fake_platform.h"

namespace quorbel::testing {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // -1 when the run did not end the process.
  quiz::RunState run;
};

// The whole program, quiz and result report, over `fake`.
inline Outcome RunProgram(FakePlatform& fake) {
  console::Channel io(fake);
  Outcome outcome;
  try {
    quiz::Quiz(io, outcome.run);
  } catch (const FakePlatform::Exited& exited) {
    outcome.status = exited.status;
  }
  outcome.out = fake.out;
  outcome.err = fake.err;
  return outcome;
}

inline Outcome RunProgram(const std::string& input) {
  FakePlatform fake({input});
  return RunProgram(fake);
}

}  // namespace quorbel::testing

#endif  // QUORBEL_TESTING_PROGRAM_H_
