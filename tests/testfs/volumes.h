// The test file system's kinds of volume, each a named set of its options
// (options.h): the one table that the file-system tests take them from. A
// row stands for the file systems its comment names.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tagnix::testfs {

struct volume {
  const char* name; // the case's name in a test's name
  std::vector<std::string> options;
};

// From nothing lacking to both ways of renaming without replacing lacking,
// first with letter case kept apart, then folded.
inline const volume VOLUMES[] = {
    // ext4, xfs, btrfs, tmpfs: an exclusive rename.
    {"ExclusiveRename", {}},
    // ntfs-3g, fuse2fs, bindfs: hard links, no exclusive rename.
    {"HardLinksOnly", {"--no-noreplace"}},
    {"Neither", {"--no-noreplace", "--no-links"}},
    // sshfs and mergerfs: a hard link works, but each name reports an inode
    // number of its own.
    {"InodePerName", {"--no-noreplace", "--inode-per-path"}},
    {"NoReaddirInodes", {"--no-noreplace", "--no-readdir-ino"}},
    // rclone: a hard link answers EIO.
    {"LinksAnswerEIO", {"--no-noreplace", "--link-eio"}},
    // smbnetfs on a share that keeps letter case apart: no hard links, and a
    // rename onto a name that exists removes it and renames again.
    {"SmbShare", {"--smb-rename", "--no-links"}},
    {"FoldingExclusiveRename", {"--fold-case"}},
    // lowntfs-3g -o ignore_case: one inode number for every spelling.
    {"FoldingHardLinksOnly", {"--no-noreplace", "--fold-case"}},
    {"FoldingNeither", {"--no-noreplace", "--no-links", "--fold-case"}},
    // exfat-fuse and fusefat: an inode number for each spelling.
    {"FoldingInodePerSpelling", {"--no-noreplace", "--no-links", "--fold-case", "--inode-per-spelling"}},
    {"FoldingNoReaddirInodes", {"--no-noreplace", "--fold-case", "--no-readdir-ino"}},
    // smbnetfs on a share that folds letter case, whose links answer EIO:
    // once with one inode number for every spelling, once with one for each.
    {"FoldingSmbShare", {"--smb-rename", "--link-eio", "--fold-case"}},
    {"FoldingSmbShareInodePerSpelling", {"--smb-rename", "--link-eio", "--fold-case", "--inode-per-spelling"}},
};

inline void PrintTo(const volume& v, std::ostream* os) { *os << v.name; }

inline std::string volume_name(const testing::TestParamInfo<volume>& info) { return info.param.name; }

inline bool folds_case(const volume& v) {
  return std::find(v.options.begin(), v.options.end(), "--fold-case") != v.options.end();
}

// The rows that fold letter case, or those that keep it apart.
inline std::vector<volume> volumes_where_case(bool folded) {
  std::vector<volume> rows;
  for (const volume& v : VOLUMES)
    if (folds_case(v) == folded) rows.push_back(v);
  return rows;
}

// The row of that name; a name that no row has is a fault of the test.
inline const volume& volume_named(std::string_view name) {
  for (const volume& v : VOLUMES)
    if (v.name == name) return v;
  ADD_FAILURE() << "no volume named " << name;
  return VOLUMES[0];
}

// The options of the row named `name`, and `more` after them.
inline std::vector<std::string> options_of(std::string_view name, std::initializer_list<std::string> more = {}) {
  std::vector<std::string> options = volume_named(name).options;
  options.insert(options.end(), more);
  return options;
}

} // namespace tagnix::testfs
