#include "lock_holder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace tagnix::platform {

namespace {

template <typename Number> bool number_of(std::string_view text, Number& to) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), to);
  return error == std::errc() && end == text.data() + text.size();
}

bool digits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

// As name_the_holder writes it: 20261225T231005Z.
bool is_time(std::string_view t) {
  return t.size() == 16 && t[8] == 'T' && t[15] == 'Z' && digits(t.substr(0, 8)) && digits(t.substr(9, 6));
}

// A host name as it can be shown: printable ASCII, no blank, no control byte.
bool is_machine(std::string_view m) {
  return !m.empty() && std::all_of(m.begin(), m.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

// 20261225T231005Z as 2026-12-25 23:10:05 UTC.
std::string shown_time(std::string_view t) {
  const auto part = [t](std::size_t at, std::size_t n) { return std::string(t.substr(at, n)); };
  return part(0, 4) + "-" + part(4, 2) + "-" + part(6, 2) + " " + part(9, 2) + ":" + part(11, 2) + ":" + part(13, 2) +
         " UTC";
}

std::string who(const lock_holder& held) {
  std::string text = "process " + std::to_string(held.pid) + " on " + held.machine;
  if (!held.since.empty()) text += " since " + shown_time(held.since);
  return text;
}

// FNV-1a over the fields that tell a machine's boot and namespace apart,
// each ended by a byte that no field holds.
std::string machine_mark(const lock_holder& run) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const std::string* field : {&run.machine, &run.boot, &run.pid_namespace}) {
    for (const char c : *field) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    hash = (hash ^ 0xffU) * 1099511628211ULL;
  }
  char hex[16];
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 0xfU];
  return std::string(hex, sizeof hex);
}

} // namespace

std::string own_name_mark(const lock_holder& run) {
  std::string mark = "-";
  return mark.append(std::to_string(run.process_start)).append("-").append(machine_mark(run));
}

std::optional<lock_holder> read_own_name(std::string_view name, const lock_holder& self) {
  constexpr std::string_view OWN = ".tagnix-";
  if (!name.starts_with(OWN)) return std::nullopt;
  if (name.ends_with(".lock") || name.ends_with(".gone"))
    name.remove_suffix(5);
  else if (name.size() > 5 && name.substr(name.size() - 5, 4) == ".try")
    name.remove_suffix(5);
  else
    return std::nullopt;
  name.remove_prefix(OWN.size());
  // PID-N-START-MARK
  std::string_view fields[4];
  for (std::string_view& field : fields) {
    const std::size_t end = name.find('-');
    field = name.substr(0, end);
    name.remove_prefix(end == std::string_view::npos ? name.size() : end + 1);
  }
  lock_holder held;
  if (!name.empty() || fields[3] != machine_mark(self) || !number_of(fields[0], held.pid) || held.pid <= 0 ||
      !digits(fields[1]) || fields[1].empty() || !number_of(fields[2], held.process_start))
    return std::nullopt;
  held.machine = self.machine;
  held.boot = self.boot;
  held.pid_namespace = self.pid_namespace;
  return held;
}

std::string holder_name(const lock_holder& holder) {
  return "holder_pid-" + std::to_string(holder.pid) + "_start-" + std::to_string(holder.process_start) + "_boot-" +
         holder.boot + "_pidns-" + holder.pid_namespace + "_since-" + holder.since + "_machine-" + holder.machine;
}

// The fields in the order holder_name writes them; the machine's name, last,
// is the rest. An older run names no PID namespace.
std::optional<lock_holder> read_holder(std::string_view name) {
  lock_holder held;
  const bool names_namespace = name.find("_pidns-") != std::string_view::npos;
  std::vector<std::string_view> keys = {"holder_pid-", "_start-", "_boot-", "_since-", "_machine-"};
  if (names_namespace) keys.insert(keys.begin() + 3, "_pidns-");
  std::vector<std::string_view> fields(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!name.starts_with(keys[i])) return std::nullopt;
    name.remove_prefix(keys[i].size());
    const std::size_t end = i + 1 == keys.size() ? name.size() : name.find(keys[i + 1]);
    if (end == std::string_view::npos) return std::nullopt;
    fields[i] = name.substr(0, end);
    name.remove_prefix(end);
  }
  const std::string_view machine = fields.back(), since = fields[fields.size() - 2];
  if (!number_of(fields[0], held.pid) || held.pid <= 0 || !is_machine(machine)) return std::nullopt;
  if (!number_of(fields[1], held.process_start)) held.process_start = 0;
  if (fields[2].find_first_not_of("0123456789abcdefABCDEF-") == std::string_view::npos) held.boot = fields[2];
  if (names_namespace && digits(fields[3])) held.pid_namespace = fields[3];
  if (is_time(since)) held.since = since;
  held.machine = machine;
  return held;
}

bool same_machine(const lock_holder& held, const lock_holder& self) {
  return !self.boot.empty() && held.boot == self.boot && held.machine == self.machine && !self.pid_namespace.empty() &&
         held.pid_namespace == self.pid_namespace;
}

bool is_self(const lock_holder& held, const lock_holder& self) {
  return same_machine(held, self) && held.pid == self.pid && self.process_start != 0 &&
         held.process_start == self.process_start;
}

bool left_by_gone_process(const lock_holder& held, const lock_holder& self,
                          std::optional<unsigned long long> running_start) {
  if (!same_machine(held, self) || is_self(held, self)) return false;
  // The id taken by a process that started later.
  return !running_start || (held.process_start != 0 && *running_start != 0 && *running_start != held.process_start);
}

std::string waiting_message(const std::optional<lock_holder>& held, const lock_holder& self) {
  const std::string waiting = std::string("Waiting for the folder's lock ") + LOCK_FOLDER + ", held by ";
  const std::string by_hand = std::string(", remove the folder ") + LOCK_FOLDER + " by hand.";
  if (!held) return waiting + "a program that does not name itself. If no tagnix runs in this folder" + by_hand;
  if (same_machine(*held, self)) return waiting + who(*held) + ".";
  return waiting + who(*held) + ". If that process no longer runs" + by_hand;
}

std::string taken_over_message(const lock_holder& held) {
  return std::string("Took over the folder's lock ") + LOCK_FOLDER + " from " + who(held) + ", which no longer runs.";
}

std::string not_removed_message(std::string_view why) {
  return std::string("The folder's lock ") + LOCK_FOLDER + " cannot be removed: " + std::string(why) +
         " Remove it by hand once no tagnix runs in this folder.";
}

std::string stuck_message(const lock_holder& held, std::string_view why) {
  return std::string("The folder's lock ") + LOCK_FOLDER + ", left by " + who(held) +
         ", which no longer runs, cannot be removed: " + std::string(why) + " Remove the folder " + LOCK_FOLDER +
         " by hand.";
}

std::string left_over_message(std::string_view name, std::string_view why) {
  return "The folder " + std::string(name) + ", which held the folder's lock " + LOCK_FOLDER +
         ", cannot be removed: " + std::string(why) + " Remove it by hand.";
}

std::string unmade_message(std::string_view why) {
  return std::string("The folder's lock ") + LOCK_FOLDER + " cannot be made: " + std::string(why) +
         " Renames go on without it: a run on another machine at the same time could replace a file.";
}

bool is_lock_message(std::string_view line) {
  // Put together once, not for every line of a log that the undo reads.
  static const std::string lock = std::string(" ") + LOCK_FOLDER, left_by = "The folder's lock" + lock + ", left by ",
                           remove_lock = " Remove the folder" + lock + " by hand.",
                           held_it = ", which held the folder's lock" + lock + ", cannot be removed: ",
                           unmade = "The folder's lock" + lock + " cannot be made: ",
                           waiting = "Waiting for the folder's lock" + lock + ", held by ",
                           took = "Took over the folder's lock" + lock + " from ",
                           kept = "The folder's lock" + lock + " cannot be removed: ";
  return line == WAITING_FOR_ADVISORY || line == TOOK_OVER_EMPTY || line == MOUNTS_NOT_KEPT_OUT ||
         (line.starts_with(left_by) && line.ends_with(remove_lock)) ||
         (line.starts_with("The folder .tagnix-") && line.ends_with(" Remove it by hand.") &&
          line.find(held_it) != std::string_view::npos) ||
         (line.starts_with(unmade) &&
          line.ends_with(
              " Renames go on without it: a run on another machine at the same time could replace a file.")) ||
         (line.starts_with(waiting) && line.ends_with('.')) ||
         (line.starts_with(took) && line.ends_with(", which no longer runs.")) ||
         (line.starts_with(kept) && line.ends_with(" Remove it by hand once no tagnix runs in this folder."));
}

} // namespace tagnix::platform
