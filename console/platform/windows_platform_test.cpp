/*
 * Runs WindowsPlatform against the system itself, with anonymous pipes as its handles, so that no
 * console is needed. Pipe owns both ends and lets a test close one early, which is how a broken
 * pipe is brought about. The re-encoding test calls Reencode with both code pages named, so its
 * outcome does not hang on the console's settings.
 */
#include "console/platform/windows_platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace quorbel::console {
namespace {

Handle Of(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

class Pipe {
 public:
  Pipe() { EXPECT_TRUE(::CreatePipe(&read_, &write_, nullptr, 0)); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Handle read_end() const { return Of(read_); }
  Handle write_end() const { return Of(write_); }
  void CloseRead() { Close(read_); }
  void CloseWrite() { Close(write_); }

 private:
  // Takes the handle by reference and nulls it, so the destructor passes over an end that a test
  // has closed already.
  static void Close(HANDLE& handle) {
    if (handle != nullptr) ::CloseHandle(handle);
    handle = nullptr;
  }
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(WindowsPlatform, StandardHandlesAreTheConsoleApis) {
  WindowsPlatform platform;
  EXPECT_EQ(platform.StdHandle(StdStream::kInput), Of(::GetStdHandle(STD_INPUT_HANDLE)));
  EXPECT_EQ(platform.StdHandle(StdStream::kOutput), Of(::GetStdHandle(STD_OUTPUT_HANDLE)));
  EXPECT_EQ(platform.StdHandle(StdStream::kError), Of(::GetStdHandle(STD_ERROR_HANDLE)));
}

TEST(WindowsPlatform, ReadsWhatWasWrittenAndABrokenPipeEndsInput) {
  Pipe pipe;
  WindowsPlatform platform;
  std::uint32_t count = 0;
  ASSERT_TRUE(platform.Write(pipe.write_end(), "A\r\n", 3, &count));
  EXPECT_EQ(count, 3u);
  char buffer[256];
  ASSERT_TRUE(platform.Read(pipe.read_end(), buffer, sizeof buffer, &count));
  EXPECT_EQ(std::string(buffer, count), "A\r\n");
  // The three bytes are read by now, so closing the only write end leaves an empty pipe without a
  // writer, on which ReadFile fails instead of waiting.
  pipe.CloseWrite();
  EXPECT_FALSE(platform.Read(pipe.read_end(), buffer, sizeof buffer, &count));
  EXPECT_EQ(platform.LastError(), kErrorBrokenPipe);
}

TEST(WindowsPlatform, WriteWithoutAReaderFails) {
  Pipe pipe;
  pipe.CloseRead();
  WindowsPlatform platform;
  std::uint32_t written = 0;
  EXPECT_FALSE(platform.Write(pipe.write_end(), "x", 1, &written));
  // Only some error is asked for, not a certain number.
  EXPECT_NE(platform.LastError(), 0u);
}

TEST(WindowsPlatform, InvalidHandleFailsWithError6) {
  WindowsPlatform platform;
  char buffer[4];
  std::uint32_t count = 0;
  EXPECT_FALSE(platform.Read(Of(INVALID_HANDLE_VALUE), buffer, sizeof buffer, &count));
  EXPECT_EQ(platform.LastError(), kErrorInvalidHandle);
}

TEST(WindowsPlatform, APipeIsNoConsole) {
  Pipe pipe;
  WindowsPlatform platform;
  EXPECT_FALSE(platform.IsConsole(pipe.write_end()));
  EXPECT_TRUE(platform.InputEndIsFinal(pipe.read_end()));
}

// `text` from code page `from` to `to`, in a buffer of `capacity` bytes.
std::string Reencoded(WindowsPlatform& platform, std::uint32_t from, std::uint32_t to,
                      const std::string& text, std::size_t capacity = 64) {
  std::string out(capacity, '\0');
  std::size_t length = 0;
  // Reencoded::kDone still names the type's value although this function hides the type: a name
  // before :: is looked up among types and namespaces, not functions.
  if (platform.Reencode(from, to, text.data(), text.size(), out.data(), out.size(), &length) !=
      Reencoded::kDone) {
    return "(as typed)";
  }
  return length <= capacity ? out.substr(0, length) : "(needs " + std::to_string(length) + ")";
}

TEST(WindowsPlatform, ReencodesBetweenCodePages) {
  WindowsPlatform platform;
  // The literal is split because b and e are hexadecimal digits, which would otherwise be taken
  // into the \x escape.
  const std::string uber =
      "\x81"
      "ber";  // "über" in code page 850.
  // The letter ü is 81 in code page 850, FC in 1252 and the pair C3 BC in UTF-8, hence 4 bytes
  // here and 5 below.
  EXPECT_EQ(Reencoded(platform, 850, 1252, uber),
            "\xfc"
            "ber");
  EXPECT_EQ(Reencoded(platform, 850, 65001, uber),
            "\xc3\xbc"
            "ber");
  EXPECT_EQ(Reencoded(platform, 850, 65001, uber, 4), "(needs 5)") << "nothing written";
  EXPECT_EQ(Reencoded(platform, 437, 1252, "A"), "A");
}

}  // namespace
}  // namespace quorbel::console
