// What lookups and renames learn of the current folder, for the ones that
// follow: the POSIX side of the seam's folder.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/made_names.h"
#include "platform/posix/owned.h"

namespace tagnix::platform {

// Whether the current folder tells names apart by letter case; learnt by the
// first lookup that can tell.
enum class letter_case { unknown, matters, ignored };

// How the current folder renames without replacing: learnt by the first
// rename, so that a call that answered "not supported" is not asked again
// `no_exclusive`: the hard link is yet to show that its two names
// are seen as one file.
enum class rename_way { unknown, exclusive, no_exclusive, link, check };

enum class learnt { unknown, yes, no };

// What lookups and renames have learnt of the current folder: its letter
// case, where it ignores case (Linux) the names of its entries as a scan saw
// them with their readdir inode numbers, its way to rename and its name limit.
struct folder_state {
  letter_case folder_case = letter_case::unknown;
  std::unordered_map<std::string, unsigned long long> inode_of{};
  bool listed_inodes = false; // readdir gives the inode numbers that stat does
  rename_way way = rename_way::unknown;
  long name_max = 0;  // the longest name in bytes; 0 until asked, -1 none
  owned_fd lock_fd{}; // the folder, open for its advisory lock
  bool advisory_held = false;
  // While held: the run's own folder, its holder in it, and the lock folder
  // that the own folder became; `holder` is the holder's name.
  made_name own_lock{}, own_holder{}, lock_folder{};
  std::string holder{};
  bool no_lock_folder = false; // the folder cannot have one, or keeps it
  bool told_unmade = false;    // that the lock folder cannot be made, and the renames go on
  bool told_stuck = false;     // that a lock left by a process that is gone cannot be removed
  // The file system loses a folder's contents when it renames it (fusefat):
  // the lock folder is made in place, and named after.
  bool lock_in_place = false;
  bool cleared = false;               // whether what a gone process of this machine left here was taken away
  learnt leftovers = learnt::unknown; // whether a listing of the whole folder saw what a run may leave (.tagnix-*)
  bool asked_mount = false;           // whether the mount lets the lock folder keep other mounts out
  learnt removal = learnt::unknown;   // whether the folder lets an entry of it be removed
  // A trial folder here, the run's own or one left, could not be removed:
  // no more are made.
  bool trial_stays = false;
  // Whether the folder lists a name that ends in a blank, or a dot, as made.
  learnt shows_final_blank = learnt::unknown, shows_final_dot = learnt::unknown;
  // The names the folder listed, ASCII letters folded, for the renames by the
  // check since the last wait; `listed_known` once read.
  std::unordered_set<std::string> listed{};
  bool listed_known = false;
  letter_case listed_as = letter_case::unknown; // the letter case the names were folded for
  // The undo's view of a folder it looks many names up in, since the last
  // wait: the hashes of the names the folder listed and of those renamed
  // onto since, in an open-addressed table (0 for none). A name whose hash
  // is not there is not there (see entries.cpp).
  std::vector<std::size_t> hashes{};
  std::size_t hashes_held = 0;
  learnt hashed = learnt::unknown; // read, or found not worth reading or not to be trusted
  // The file that the last lookup found, and by which name.
  std::string found{};
  unsigned long long found_dev = 0, found_ino = 0;
  // The C strings of a lookup's word and of a rename's names, in buffers
  // kept from one command to the next.
  std::string looked_up{}, from_text{}, to_text{};
};

// Adds a name made here to what the undo's view holds of the folder.
void add_hashed(folder_state& folder, std::string_view name);

// Whether the folder would list `name` as it is made: tried once a run for a
// name that ends in a blank and once for one that ends in a dot (`last`).
bool shows_final(char last, folder_state& folder);
inline bool shows_name(std::string_view name, folder_state& folder) {
  return name.empty() || (name.back() != ' ' && name.back() != '.') || shows_final(name.back(), folder);
}

// True where the folder lets no entry of it be removed (append-only or
// immutable), so that a name made there would stay: asked once a folder.
bool keeps_what_is_made(folder_state& folder);

// Takes the folder's lock for a rename by the check, waiting for a run that
// holds it, here or on another machine: 0, or the errno that refuses the
// rename. Where `wait` is off, it waits only for this machine's runs (the
// advisory lock), and of the lock folder says nothing: another's lock
// folder, or anything else in the way, leaves it untaken (EWOULDBLOCK or the
// errno), for the rename to take if it needs it.
int take_folder_lock(folder_state& folder, bool wait = true);

// Gives the lock back: at the program's next wait for a person, and at its end.
void give_back_folder_lock(folder_state& folder);

// Gives the lock back and lets go of what `folder` holds open.
void close_folder(folder_state& folder);

} // namespace tagnix::platform
