// The test file system's options and their reading from the command line.
//
//   tagnix_testfs [OPTION...] BACKING MOUNTPOINT
//   --no-noreplace    a rename with flags is EINVAL (as libfuse2 file systems)
//   --no-links        a hard link is EPERM (as exFAT and FAT under FUSE)
//   --link-eio        a hard link is EIO (as rclone)
//   --smb-rename      a rename with flags is EINVAL, and a rename onto a name
//                     that exists is refused, then the target is removed and
//                     the rename made again (as libsmbclient through smbnetfs)
//   --fold-case       names are case-insensitive and case-preserving (ASCII)
//   --delay-ms=N      every rename, link and unlink takes N ms more
//   --threads         calls are served side by side, not one at a time
//   --delay-absent-ms=N  a lookup of a name that is not there takes N ms more:
//                     with --threads, two processes' checks then overlap
//   --swap-on-link=F  right after a hard link, the backing file F is moved
//                     onto the link's source, as another process could
//   --refuse-rename-from=P  a rename of a name that begins with P is EACCES
//   --refuse-rmdir=P  an rmdir of a folder whose name begins with P is EACCES
//                     (a folder in another user's folder)
//   --refuse-rmdir-trial  the same for a folder whose name ends in .try and a
//                     character (the program's trial folder)
//   --refuse-unlink   every unlink is EACCES
//   --term-after-link SIGTERM to the caller of every hard link, once it is made
//   --term-after-rename-to=P  the same after a rename to a name that begins with P
//   --inode-per-path  each stored name has an inode number of its own, hard
//                     links too (as sshfs)
//   --inode-per-spelling  each spelling of a name has an inode number of its
//                     own (as exFAT and FAT under FUSE, with --fold-case)
//   --no-readdir-ino  readdir gives no inode numbers
//   --enoent-on-open=N  the first N opens of a name that begins with tagnix
//                     answer ENOENT, as ntfs-3g does while another process
//                     renames over the name
//   --name-max=N      names of at most N bytes: a longer one is ENAMETOOLONG,
//                     but a rename to one removes the source and answers EIO
//                     (as fusefat)
//   --eio-on-read=P   a read of a file whose name begins with P is EIO
//   --reported-name-max=N  the name limit that the file system reports, whatever
//                     it keeps (smbnetfs: 4096); a name over the limit kept
//                     is not there
//   --short-trailing  a name that ends in a blank or a dot is listed under a
//                     short name of its own, though a lookup of it answers
//                     (as a Windows share through smbnetfs)
//   --mkdir-eio=N     the first N mkdirs of a folder that exists answer EIO,
//                     not EEXIST (as smbnetfs under contention): till then a
//                     lookup does not find a folder, so that the mkdir comes
//   --lock-eio=N      the first N makings of .tagnix.lock (a mkdir of it, a
//                     rename onto it) answer EIO (smbnetfs under contention)
//   --lock-eio-made   ... once they are made
//   --lock-busy       .tagnix.lock cannot be removed or renamed: EBUSY (smbnetfs,
//                     where another client has it open)
//   --list-lower      a listing gives every name in lower case (ASCII), as
//                     lowntfs-3g -o ignore_case does
//   --rename-loses-contents  a folder renamed loses the folders in it (fusefat)
//   --mkdir-enospc    every mkdir answers ENOSPC, as on a full volume, where a
//                     rename needs no space
//   --lock-shows=NAME a listing of .tagnix.lock shows a folder NAME too, as a
//                     union of branches (mergerfs) where another holds a lock
//   --busy-when-open  a file that is open cannot be renamed: EBUSY (smbnetfs)
//   --rename-eexist=N the first N renames onto a file that exists answer
//                     EEXIST (smbnetfs while another client renames there)
//   --hide-from-lookup=NAME  a lookup of NAME at the top answers ENOENT, though
//                     the folder lists it and a rename replaces it (smbnetfs
//                     with HEAD and Desktop.ini at a share's top)
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct options {
  int root = -1; // the backing folder
  bool no_noreplace = false;
  bool no_links = false;
  bool link_eio = false;
  bool smb_rename = false;
  bool fold_case = false;
  std::string delay_ms;
  bool threads = false;
  std::string delay_absent_ms;
  std::string swap_on_link;
  std::string refuse_rename_from;
  std::string refuse_rmdir;
  bool refuse_unlink = false;
  bool refuse_rmdir_trial = false;
  bool term_after_link = false;
  std::string term_after_rename_to;
  bool inode_per_path = false;
  bool inode_per_spelling = false;
  bool no_readdir_ino = false;
  bool short_trailing = false;
  bool busy_when_open = false;
  bool lock_eio_made = false;
  bool mkdir_enospc = false;
  bool lock_busy = false;
  bool rename_loses_contents = false;
  bool list_lower = false;
  std::string lock_eio;
  int lock_eio_given = 0;
  std::string lock_shows;
  std::string enoent_on_open;
  std::string name_max;
  std::string reported_name_max;
  std::string mkdir_eio;
  std::string eio_on_read;
  std::string hidden; // a name that a lookup finds nowhere, though the folder lists it
  std::string rename_eexist;
  int rename_eexist_given = 0;
  int enoent_given = 0;
  int mkdir_eio_given = 0;
};

// Sets the options of `argv` in `o`; the words that are none.
inline std::vector<char*> parse(int argc, char** argv, options& o) {
  std::vector<char*> rest;
  const std::pair<const char*, bool options::*> flags[] = {{"--no-noreplace", &options::no_noreplace},
                                                           {"--no-links", &options::no_links},
                                                           {"--link-eio", &options::link_eio},
                                                           {"--smb-rename", &options::smb_rename},
                                                           {"--fold-case", &options::fold_case},
                                                           {"--refuse-unlink", &options::refuse_unlink},
                                                           {"--refuse-rmdir-trial", &options::refuse_rmdir_trial},
                                                           {"--term-after-link", &options::term_after_link},
                                                           {"--inode-per-path", &options::inode_per_path},
                                                           {"--inode-per-spelling", &options::inode_per_spelling},
                                                           {"--no-readdir-ino", &options::no_readdir_ino},
                                                           {"--short-trailing", &options::short_trailing},
                                                           {"--busy-when-open", &options::busy_when_open},
                                                           {"--lock-eio-made", &options::lock_eio_made},
                                                           {"--mkdir-enospc", &options::mkdir_enospc},
                                                           {"--lock-busy", &options::lock_busy},
                                                           {"--list-lower", &options::list_lower},
                                                           {"--rename-loses-contents", &options::rename_loses_contents},
                                                           {"--threads", &options::threads}};
  const std::pair<const char*, std::string options::*> values[] = {
      {"--delay-ms=", &options::delay_ms},
      {"--delay-absent-ms=", &options::delay_absent_ms},
      {"--swap-on-link=", &options::swap_on_link},
      {"--refuse-rename-from=", &options::refuse_rename_from},
      {"--refuse-rmdir=", &options::refuse_rmdir},
      {"--term-after-rename-to=", &options::term_after_rename_to},
      {"--enoent-on-open=", &options::enoent_on_open},
      {"--name-max=", &options::name_max},
      {"--reported-name-max=", &options::reported_name_max},
      {"--mkdir-eio=", &options::mkdir_eio},
      {"--eio-on-read=", &options::eio_on_read},
      {"--hide-from-lookup=", &options::hidden},
      {"--rename-eexist=", &options::rename_eexist},
      {"--lock-eio=", &options::lock_eio},
      {"--lock-shows=", &options::lock_shows}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    bool known = false;
    for (const auto& [name, flag] : flags)
      if (a == name) known = o.*flag = true;
    for (const auto& [name, value] : values)
      if (a.starts_with(name)) {
        o.*value = a.substr(std::strlen(name));
        known = true;
      }
    if (!known) rest.push_back(argv[i]);
  }
  return rest;
}
