#ifndef QUORBEL_TESTING_OUTCOME_H_
#define QUORBEL_TESTING_OUTCOME_H_

#include <string>
#include <utility>

#include "testing/fake_platform.h"

namespace quorbel::test {

// How a program, or the part of it a test ran, ended: what it wrote on standard
// output and standard error, and its exit status.
struct Outcome {
  static constexpr int kNoExit = -1;

  std::string out;
  std::string err;
  int status = kNoExit;  // kNoExit when it did not end the process.
};

// Runs `body` over `fake` and catches the fake's exit.
template <typename Body>
Outcome OutcomeOf(FakePlatform& fake, Body&& body) {
  Outcome outcome;
  try {
    std::forward<Body>(body)();
  } catch (const FakePlatform::Exited& exited) {
    outcome.status = exited.status;
  }
  outcome.out = fake.out;
  outcome.err = fake.err;
  return outcome;
}

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_OUTCOME_H_
