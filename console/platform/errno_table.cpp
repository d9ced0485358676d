#include "console/platform/errno_table.h"

#include <cerrno>

#include "console/platform/platform.h"

namespace quorbel::console {

std::uint32_t ErrnoErrorNumber(int error) {
  switch (error) {
    case EBADF:
      return kErrorInvalidHandle;
    case EPIPE:
      return kErrorBrokenPipe;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    case EIO:
      return kErrorReadFault;
    case EISDIR:
      return kErrorInvalidFunction;
    case EINVAL:
      return kErrorInvalidParameter;
    case ENXIO:
    case ENODEV:
      return kErrorNotReady;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    default:
      return kErrorGenFailure;
  }
}

}  // namespace quorbel::console
