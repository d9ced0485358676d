/*
 * Runs one quiz over a channel on the system platform's streams.
 */
#include "console/channel.h"
#include "console/platform/platform.h"
#include "quiz/run.h"

int main() {
  quorbel::console::Channel io(quorbel::console::SystemPlatform());
  static quorbel::quiz::RunState run;
  quorbel::quiz::Quiz(io, run);
}
