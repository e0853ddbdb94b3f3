#include "take_back.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dir_match.h"
#include "platform/platform.h"
#include "resolve.h"

namespace tagnix::undo {

namespace {

namespace fs = std::filesystem;

outcome left_alone(const logged_rename& logged, std::string_view why) {
  print("Left alone (line " + std::to_string(logged.number) + "): " + std::string(why) + "\n");
  return outcome::left_alone;
}

std::string quoted(std::string_view name) {
  std::string text(1, '"');
  text.append(name).push_back('"');
  return text;
}

// UTF-8 on every platform; on Windows the path is made UTF-16 from it, which
// throws where the name is not UTF-8: no Windows name is spelt so.
bool path_of(std::string_view name, fs::path& path) {
  try {
    path = fs::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool exists(std::string_view name) {
  fs::path path;
  std::error_code ignored;
  return path_of(name, path) && fs::exists(fs::symlink_status(path, ignored));
}

// Whether the folder stores an entry under exactly this name: where it
// ignores letter case, a lookup by the name finds other spellings too.
bool stored_as(std::string_view name) {
  std::error_code error;
  for (fs::directory_iterator entry(".", error), end; !error && entry != end; entry.increment(error)) {
    const std::u8string stored = entry->path().filename().u8string();
    if (std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()) == name) return true;
  }
  return false;
}

// The same file under both names, neither of them a symbolic link.
bool same_file(std::string_view a, std::string_view b) {
  fs::path pa, pb;
  std::error_code error;
  if (!path_of(a, pa) || !path_of(b, pb)) return false;
  if (fs::is_symlink(fs::symlink_status(pa, error)) || fs::is_symlink(fs::symlink_status(pb, error))) return false;
  if (fs::equivalent(pa, pb, error) && !error) return true;
  // A folder that ignores letter case may give each spelling of one entry an
  // inode number of its own (exFAT and FAT under FUSE, an SMB share): both
  // spellings lead to an entry, and the folder stores one of them alone.
  return platform::equal_folded(a, b) && stored_as(a) != stored_as(b);
}

} // namespace

outcome no_folder(const logged_rename& logged) {
  print(proposal(logged.names.new_name, logged.names.old_name));
  left_alone(logged, "its folder cannot be entered.");
  return outcome::not_found;
}

outcome take_back(const logged_rename& logged, answers& input) {
  const std::string_view from = logged.names.new_name, to = logged.names.old_name;
  print(proposal(from, to));
  if (!logged.refusal.empty()) return left_alone(logged, "the rename was refused: " + std::string(logged.refusal));

  const std::string_view names[] = {from, to};
  const platform::command rename{platform::verb::ren, names, {}};
  if (const char* refusal = platform::ren_refusal(rename))
    return left_alone(logged, "the rename would be refused: " + std::string(refusal));
  switch (resolve(logged.names, {exists, same_file, stored_as})) {
  case verdict::missing:
    left_alone(logged, quoted(from) + " is not in this folder.");
    return outcome::not_found;
  case verdict::already_back:
    print("Already taken back (line " + std::to_string(logged.number) + "): " + quoted(to) + " is there and " +
          quoted(from) + " is not.\n");
    return outcome::already_back;
  case verdict::taken:
    return left_alone(logged, quoted(to) + " already exists.");
  case verdict::ready:
    break;
  }
  const bool case_only = exists(to);

  print(PROMPT);
  if (read_answer(input) != 'y') return outcome::declined;
  print(ren_line(from, to) + "\n");
  if (!output_flushed()) return outcome::declined;
  platform::run_ren(rename);
  // On Windows the interpreter does the rename and reports nothing back.
  const bool done = case_only ? stored_as(to) && !stored_as(from) : !exists(from) && exists(to);
  return done ? outcome::renamed : left_alone(logged, "the rename did not happen.");
}

} // namespace tagnix::undo
