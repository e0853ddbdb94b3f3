#include "take_back.h"

#include <optional>
#include <string>

#include "dialogue/undo_texts.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "resolve.h"

namespace tagnix::undo {

namespace {

outcome left_alone(const logged_rename& logged, std::string_view why) {
  print(left_alone_line(logged.number, why));
  return outcome::left_alone;
}

// A folder part as either platform reads one: a slash or a backslash. A log
// taken back on another platform than the one that wrote it, or edited by
// hand, must rename nothing in another folder. (A colon, a drive's or a
// stream's on Windows, is its ren_refusal's: a POSIX name may hold one.)
bool has_folder_part(std::string_view name) { return name.find_first_of("/\\") != std::string_view::npos; }

} // namespace

outcome no_folder(const logged_rename& logged) {
  print(proposal(logged.names.new_name, logged.names.old_name));
  left_alone(logged, "its folder cannot be entered.");
  return outcome::not_found;
}

outcome take_back(const logged_rename& logged, answers& input, platform::folder& here) {
  const std::string_view from = logged.names.new_name, to = logged.names.old_name;
  // Kept from one rename to the next, so that what is shown allocates nothing.
  thread_local std::string shown;
  shown.clear();
  print(append_proposal(shown, from, to));
  if (!logged.refusal.empty()) return left_alone(logged, "the rename was refused: " + std::string(logged.refusal));
  if (!logged.unclear.empty())
    return left_alone(logged, "the rename may not have happened: " + std::string(logged.unclear));

  const std::string_view names[] = {from, to};
  const platform::command rename{platform::verb::ren, names, {}};
  if (has_folder_part(from) || has_folder_part(to))
    return left_alone(logged, "the rename would be refused: " + std::string(platform::SYNTAX));
  if (const char* refusal = platform::ren_refusal(rename))
    return left_alone(logged, "the rename would be refused: " + std::string(refusal));
  // Each name is looked up once: the old one's answer also tells a rename
  // that changed letter case alone.
  std::optional<bool> old_there;
  const auto exists = [&](std::string_view name) {
    if (name != to) return platform::has_entry(here, name);
    if (!old_there) old_there = platform::has_entry(here, name);
    return *old_there;
  };
  const auto same_file = [&](std::string_view a, std::string_view b) { return platform::same_entry(here, a, b); };
  const auto stored_as = [&](std::string_view name) { return platform::stored_under(here, name); };
  switch (resolve(logged.names, {exists, same_file, stored_as})) {
  case verdict::missing:
    left_alone(logged, quoted(from) + " is not in this folder.");
    return outcome::not_found;
  case verdict::already_back:
    print(already_back_line(logged.number, to, from));
    return outcome::already_back;
  case verdict::taken:
    return left_alone(logged, quoted(to) + " already exists.");
  case verdict::ready:
    break;
  }
  const bool case_only = exists(to);

  print(PROMPT);
  // A prompt that could not be shown was not declined but never asked.
  if (read_answer(input, [&here] { here.before_wait(); }) != 'y')
    return output_failed() ? outcome::left_alone : outcome::declined;
  // What a wait for the folder's lock says comes before the ren line.
  here.before_ren();
  shown.clear();
  print(append_ren_line(shown, from, to).append("\n"));
  // Output that failed ends the undo: the rename is not made, and not by
  // the person's choice.
  if (!output_flushed()) return outcome::left_alone;
  bool done = false;
  switch (platform::run_ren(rename, here).result) {
  case platform::ren_result::done:
    done = true;
    break;
  case platform::ren_result::failed:
    break;
  case platform::ren_result::unknown:
    // The interpreter (Windows) reports nothing back, and another program
    // may have moved a name meanwhile: the folder tells.
    done = case_only ? stored_as(to) && !stored_as(from)
                     : !platform::has_entry(here, from) && platform::has_entry(here, to);
    break;
  }
  return done ? outcome::renamed : left_alone(logged, "the rename did not happen.");
}

} // namespace tagnix::undo
