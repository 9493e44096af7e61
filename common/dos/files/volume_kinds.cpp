/*
 * Maps the file system number that the kernel reports for an open file to a name and a reach, and
 * uses the reach to decide whether this host's cached pages of the file are dropped. The lookup is
 * a pure function over a constant table; the cache function asks the kernel for the number, passes
 * it through that lookup and reads only the reach. Neither keeps state between calls.
 */
#include "common/dos/files/volume_kinds.h"

#include <fcntl.h>
#include <sys/vfs.h>

#include <array>
#include <string>
#include <string_view>

namespace tandem::dos {

VolumeKind volumeKindOfMagic(std::uint64_t magic) {
  struct KnownVolume {
    std::uint64_t magic;
    const char* name;
    VolumeReach reach;
  };
  // The magic numbers of linux/magic.h and of the file systems that keep theirs to themselves.
  static constexpr auto Volumes = std::to_array<KnownVolume>({
      {0xEF53, "ext2/ext3/ext4", VolumeReach::Local},
      {0x58465342, "xfs", VolumeReach::Local},
      {0x9123683E, "btrfs", VolumeReach::Local},
      {0x01021994, "tmpfs", VolumeReach::Local},
      {0x858458F6, "ramfs", VolumeReach::Local},
      {0x794C7630, "overlay", VolumeReach::Local},
      {0x2FC12FC1, "zfs", VolumeReach::Local},
      {0xF2F52010, "f2fs", VolumeReach::Local},
      {0x4D44, "vfat", VolumeReach::Local},
      {0x2011BAB0, "exfat", VolumeReach::Local},
      {0x7366746E, "ntfs3", VolumeReach::Local},
      {0x5346544E, "ntfs", VolumeReach::Local},
      {0x52654973, "reiserfs", VolumeReach::Local},
      {0x3153464A, "jfs", VolumeReach::Local},
      {0xCA451A4E, "bcachefs", VolumeReach::Local},
      {0x9660, "iso9660", VolumeReach::Local},
      {0x15013346, "udf", VolumeReach::Local},
      {0x73717368, "squashfs", VolumeReach::Local},
      {0x28CD3D45, "cramfs", VolumeReach::Local},
      {0xE0F5E1E2, "erofs", VolumeReach::Local},
      {0x6969, "nfs", VolumeReach::Network},
      {0x517B, "smb", VolumeReach::Network},
      {0xFF534D42, "cifs", VolumeReach::Network},
      {0xFE534D42, "smb2", VolumeReach::Network},
      {0x01021997, "9p", VolumeReach::Network},
      {0x00C36400, "ceph", VolumeReach::Network},
      {0x5346414F, "afs", VolumeReach::Network},
      {0x6B414653, "afs", VolumeReach::Network},
      {0x01161970, "gfs2", VolumeReach::Network},
      {0x7461636F, "ocfs2", VolumeReach::Network},
      {0x0BD00BD0, "lustre", VolumeReach::Network},
      {0x47504653, "gpfs", VolumeReach::Network},
      {0x564C, "ncp", VolumeReach::Network},
      {0x73757245, "coda", VolumeReach::Network},
      {0x65735546, "fuse", VolumeReach::UserSpace},
      {0x6A656A63, "virtiofs", VolumeReach::UserSpace},
      {0x786F4256, "vboxsf", VolumeReach::Network},
  });
  // The whole 64-bit value is compared, so a caller must clear sign-extended upper bits first:
  // 0xFFFFFFFFFF534D42 would miss the cifs entry that 0xFF534D42 finds.
  for (const KnownVolume& volume : Volumes) {
    if (volume.magic == magic) {
      return VolumeKind{volume.name, volume.reach};
    }
  }
  static constexpr std::string_view Digits = "0123456789abcdef";
  std::string hex;
  // Digits come out lowest first and each goes in at the front: 0x1A2 gives "2", "a2", "1a2".
  // Testing after the body lets zero still give one digit, "0x0".
  do {
    hex.insert(hex.begin(), Digits[magic % 16]);
    magic /= 16;
  } while (magic != 0);
  return VolumeKind{"0x" + hex, VolumeReach::Unknown};
}

void forgetOtherHostsOldPages(int fd) {
  struct statfs info {};
  // When the kernel can't tell the file system, the pages stay and the caller hears nothing of it.
  if (::fstatfs(fd, &info) != 0) {
    return;
  }
  // f_type is signed on some ABIs; the magic numbers are 32-bit patterns. A network file system
  // and one run by a program (FUSE, GlusterFS's client among them) are written by other hosts.
  const VolumeReach reach =
      volumeKindOfMagic(static_cast<std::uint64_t>(info.f_type) & 0xFFFFFFFFu).reach;
  // An Unknown reach is treated like Local here, so a shared file system missing from the table
  // keeps its pages. Offset 0 with length 0 covers the file to its end.
  if (reach == VolumeReach::Network || reach == VolumeReach::UserSpace) {
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  }
}

}  // namespace tandem::dos
