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
#if defined(ENOTCAPABLE)
    // A descriptor without the right to a call fails it with NOTCAPABLE: under
    // WASI a directory read so fails, as EISDIR does on POSIX.
    case ENOTCAPABLE:
#endif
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
