/* The floor for the whole-program benchmarks: the same system calls as the
 * quiz and nothing else. It reads standard input in reads of 256 bytes, as
 * the quiz does, and with "flood" also writes "try again\r\n" for every line. */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const int flood = argc > 1 && strcmp(argv[1], "flood") == 0;
  char buffer[256];
  ssize_t n;
  while ((n = read(0, buffer, sizeof buffer)) > 0) {
    if (!flood) continue;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n' && write(1, "try again\r\n", 11) != 11) return 1;
    }
  }
  return n < 0;
}
