/* The floors for the whole-program benchmarks: the least a program can do
 * that makes the same system calls as the quiz. It reads standard input in
 * reads of 256 bytes, as the quiz does. With "flood" it also writes
 * "try again\r\n" for every line. With "store" it keeps the first line: it
 * reads straight into a buffer grown by doubling, up to the first LF. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kRead = 256 };

int main(int argc, char** argv) {
  const int flood = argc > 1 && strcmp(argv[1], "flood") == 0;
  int storing = argc > 1 && strcmp(argv[1], "store") == 0;
  char buffer[kRead];
  char* line = NULL;
  size_t size = 0;
  size_t capacity = 0;
  for (;;) {
    if (storing && capacity - size < kRead) {
      capacity = capacity == 0 ? kRead : 2 * capacity;
      line = realloc(line, capacity);
      if (line == NULL) return 1;
    }
    char* const into = storing ? line + size : buffer;
    const ssize_t n = read(0, into, kRead);
    if (n <= 0) {
      free(line);
      return n < 0;
    }
    if (storing) {
      const char* end = memchr(into, '\n', (size_t)n);
      size += end != NULL ? (size_t)(end - into) : (size_t)n;
      storing = end == NULL;
    }
    for (ssize_t i = 0; flood && i < n; ++i) {
      if (into[i] == '\n' && write(1, "try again\r\n", 11) != 11) return 1;
    }
  }
}
