#include "lock_holder.h"

#include <charconv>

namespace tagnix::platform {

namespace {

template <typename Number> bool number_of(std::string_view text, Number& to) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), to);
  return error == std::errc() && end == text.data() + text.size();
}

// 20261225T231005Z as 2026-12-25 23:10:05 UTC.
std::string shown_time(std::string_view t) {
  if (t.size() != 16 || t[8] != 'T' || t[15] != 'Z') return std::string(t);
  const auto part = [t](std::size_t at, std::size_t n) { return std::string(t.substr(at, n)); };
  return part(0, 4) + "-" + part(4, 2) + "-" + part(6, 2) + " " + part(9, 2) + ":" + part(11, 2) + ":" + part(13, 2) +
         " UTC";
}

std::string who(const lock_holder& held) {
  std::string text = "process " + std::to_string(held.pid) + " on " + held.machine;
  if (!held.since.empty()) text += " since " + shown_time(held.since);
  return text;
}

} // namespace

std::string holder_name(const lock_holder& holder) {
  return "holder_pid-" + std::to_string(holder.pid) + "_start-" + std::to_string(holder.process_start) + "_boot-" +
         holder.boot + "_since-" + holder.since + "_machine-" + holder.machine;
}

// The fields in the order holder_name writes them; the machine's name, last,
// is the rest.
std::optional<lock_holder> read_holder(std::string_view name) {
  lock_holder held;
  const std::string_view keys[] = {"holder_pid-", "_start-", "_boot-", "_since-", "_machine-"};
  std::string_view fields[5];
  for (std::size_t i = 0; i < 5; ++i) {
    if (!name.starts_with(keys[i])) return std::nullopt;
    name.remove_prefix(keys[i].size());
    const std::size_t end = i == 4 ? name.size() : name.find(keys[i + 1]);
    if (end == std::string_view::npos) return std::nullopt;
    fields[i] = name.substr(0, end);
    name.remove_prefix(end);
  }
  if (!number_of(fields[0], held.pid) || held.pid <= 0 || fields[4].empty()) return std::nullopt;
  if (!number_of(fields[1], held.process_start)) held.process_start = 0;
  held.boot = fields[2];
  held.since = fields[3];
  held.machine = fields[4];
  return held;
}

bool same_machine(const lock_holder& held, const lock_holder& self) {
  return !self.boot.empty() && held.boot == self.boot && held.machine == self.machine;
}

bool left_by_gone_process(const lock_holder& held, const lock_holder& self,
                          std::optional<unsigned long long> running_start) {
  if (!same_machine(held, self) || held.pid == self.pid) return false;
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

} // namespace tagnix::platform
