#pragma once

#include <cstdint>

#include "common/dos/files/file_system.h"

namespace tandem::dos {

// The file system a statfs magic number stands for, by the name Linux gives it. An unknown number
// gives its hexadecimal digits and an unknown reach.
VolumeKind volumeKindOfMagic(std::uint64_t magic);

// A client of a file system that several hosts share may keep a file's pages from an earlier
// open although another host has rewritten the file since: GlusterFS's FUSE client keeps them
// whenever the size stayed the same. A run would then read the records as they were, and MIDNITE
// would write them back, undoing what ProDoor wrote on another node. So each file opened on such a
// drive starts without this host's old pages; on a local file system the cache is the file itself,
// and is left alone.
void forgetOtherHostsOldPages(int fd);

}  // namespace tandem::dos
