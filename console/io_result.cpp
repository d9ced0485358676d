#include "console/io_result.h"

#include "console/platform/platform.h"

namespace quorbel::console {
namespace {

// The results a failed read can leave besides an error number itself.
// Errors kErrorWriteProtect to kErrorGenFailure become 150 to 162.
constexpr std::uint32_t kDeviceErrorOffset = 131;
constexpr IoResult kAccessDenied = 5;
constexpr IoResult kPathNotFound = 3;

}  // namespace

IoResult ResultOfReadError(std::uint32_t error) {
  if (error >= kErrorWriteProtect && error <= kErrorGenFailure) {
    return static_cast<IoResult>(error + kDeviceErrorOffset);
  }
  switch (error) {
    case kErrorSharingViolation:
    case kErrorDirNotEmpty:
    case kErrorAlreadyExists:
      return kAccessDenied;
    case kErrorDiskFull:
      return kWriteFailed;
    case kErrorFilenameExcedRange:
      return kPathNotFound;
    case kErrorBrokenPipe:
      return kIoOk;
    default:
      return static_cast<IoResult>(error);
  }
}

}  // namespace quorbel::console
