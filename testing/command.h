#ifndef QUORBEL_TESTING_COMMAND_H_
#define QUORBEL_TESTING_COMMAND_H_

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

// The emulator that runs a cross-built program, its words separated by blanks;
// empty for a native build.
#ifndef QUORBEL_EMULATOR
#define QUORBEL_EMULATOR ""
#endif

namespace quorbel::test {

// Whether the programs under test run under an emulator.
inline constexpr bool kEmulated = sizeof(QUORBEL_EMULATOR) > 1;

// The command line that runs `program` with `args`, through the emulator when
// there is one. Built before a fork, so that the child only calls Exec.
class Command {
 public:
  explicit Command(const char* program, const std::vector<std::string>& args = {}) {
    std::istringstream emulator(QUORBEL_EMULATOR);
    for (std::string word; emulator >> word;) words_.push_back(word);
    file_ = words_.empty() ? program : words_.front();
    words_.push_back(words_.empty() ? "quorbel" : program);
    words_.insert(words_.end(), args.begin(), args.end());
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
  }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Replaces the process with the command; returns only when that fails.
  void Exec() const { ::execvp(file_.c_str(), argv_.data()); }

 private:
  std::string file_;
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_COMMAND_H_
