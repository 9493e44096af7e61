/*
 * Turns a host errno into one DOS error through a single switch, in which the kind of call decides
 * the code for some errnos.
 */
#include "common/dos/files/errno_table.h"

#include <cerrno>

namespace tandem::dos {

DosError dosErrorFromErrno(int error, HostCall call) {
  const bool opening =
      call == HostCall::Open || call == HostCall::Create || call == HostCall::MakeDirectory;
  switch (error) {
    case ENOENT:
      return DosError::FileNotFound;
    case ENOTDIR:
      return DosError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EBUSY:
    case ETXTBSY:
      return DosError::AccessDenied;
    case EMFILE:
    case ENFILE:
      return DosError::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // ENOSPC from Create is AccessDenied, from Write DiskWriteError.
      return opening ? DosError::AccessDenied : DosError::DiskWriteError;
    case EROFS:
      // Narrower than opening: Create and MakeDirectory give WriteProtected here.
      return call == HostCall::Open ? DosError::AccessDenied : DosError::WriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
      return DosError::DriveNotReady;
    case EIO:
      if (call == HostCall::Write) {
        return DosError::WriteFault;
      }
      if (call == HostCall::Read) {
        return DosError::ReadFault;
      }
      return DosError::GeneralFailure;
    // An errno not listed, even 0, still yields a failure code, so call this only after a call has
    // failed.
    default:
      return opening ? DosError::AccessDenied : DosError::GeneralFailure;
  }
}

}  // namespace tandem::dos
