/*
 * Names the journal's files, reads the time back from a name, picks the runs to drop and builds
 * the text a file holds. file_name and time_of must agree on the layout, since a name that time_of
 * refuses is neither listed nor removed. The calendar is worked out here in UTC, with no call to
 * the system's time functions.
 */
#include "journal_text.h"

#include <algorithm>
#include <cstdio>

#include "dialogue/dialogue.h"
#include "dialogue/folder_line.h"

namespace tagnix::journal {

namespace {

constexpr std::string_view ENDING = ".log";
// 8 digits, T, 6 digits, a dot, 6 digits and Z; the dash before the pid is therefore at index 23.
constexpr std::size_t STAMP = 23; // YYYYMMDDTHHMMSS.uuuuuuZ

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last, in eras of 400 years or 146097
  // days. 1970-01-01 becomes year 1969, era 4, year 369 of it, day 306: 584388 + 135080 - 719468 =
  // 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct civil {
  std::int64_t year;
  unsigned month, day, hour, minute, second;
};

civil civil_from(std::int64_t seconds) {
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  // Division rounds toward zero, so a time before 1970 leaves a negative rest: -1 becomes day -1,
  // second 86399, which is 23:59:59.
  if (rest < 0) rest += 86400, --days;
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days off before dividing by 365: for day 135080 of an era, (135080 - 92 + 3 -
  // 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Month 0 is March here, so 10 and 11 are January and February, which belong to the next
  // calendar year; hence the 1 added to the year below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2),
          m,
          d,
          static_cast<unsigned>(rest / 3600),
          static_cast<unsigned>(rest % 3600 / 60),
          static_cast<unsigned>(rest % 60)};
}

// Empty text is refused, so a name with no pid, or with a dash and nothing after it, is no run's
// file.
bool digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only; the callers pass six at most, which fit an unsigned.
unsigned number(std::string_view text) {
  unsigned n = 0;
  for (char c : text) n = n * 10 + static_cast<unsigned>(c - '0');
  return n;
}

} // namespace

std::string file_name(when at, unsigned long pid, unsigned attempt) {
  const civil c = civil_from(at.seconds);
  char text[96];
  const int n =
      std::snprintf(text, sizeof text, "%04lld%02u%02uT%02u%02u%02u.%06lldZ-%lu", static_cast<long long>(c.year),
                    c.month, c.day, c.hour, c.minute, c.second, static_cast<long long>(at.micros), pid);
  // Written over the first text's end mark: pid 42 and attempt 1 end the name in "Z-42-1.log".
  if (attempt > 0 && n > 0) std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "-%u", attempt);
  return std::string(text).append(ENDING);
}

std::optional<when> time_of(std::string_view name) {
  // At least 29 characters, the stamp, a dash, one digit and ".log", so the fixed positions read
  // below exist.
  if (name.size() < STAMP + 2 + ENDING.size() || !name.ends_with(ENDING)) return std::nullopt;
  const std::string_view stamp = name.substr(0, STAMP);
  if (!digits(stamp.substr(0, 8)) || stamp[8] != 'T' || !digits(stamp.substr(9, 6)) || stamp[15] != '.' ||
      !digits(stamp.substr(16, 6)) || stamp[22] != 'Z' || name[STAMP] != '-')
    return std::nullopt;
  // PID, and -N where a try after the first made it.
  const std::string_view rest = name.substr(STAMP + 1, name.size() - STAMP - 1 - ENDING.size());
  const std::size_t dash = rest.find('-');
  if (!digits(rest.substr(0, dash)) || (dash != std::string_view::npos && !digits(rest.substr(dash + 1))))
    return std::nullopt;
  const unsigned month = number(stamp.substr(4, 2)), day = number(stamp.substr(6, 2));
  const unsigned hour = number(stamp.substr(9, 2)), minute = number(stamp.substr(11, 2));
  const unsigned second = number(stamp.substr(13, 2));
  // A second of 60 passes and counts as the first of the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const std::int64_t days = days_from_civil(number(stamp.substr(0, 4)), month, day);
  return when{days * 86400 + hour * 3600 + minute * 60 + second, number(stamp.substr(16, 6))};
}

std::string shown_time(when at) {
  const civil c = civil_from(at.seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u UTC", static_cast<long long>(c.year), c.month,
                c.day, c.hour, c.minute, c.second);
  return text;
}

std::vector<std::string> runs_newest_first(std::vector<std::string> names) {
  // Also what lets to_remove read each time without a check, and keeps other files in the folder
  // from being removed.
  std::erase_if(names, [](const std::string& name) { return !time_of(name); });
  // The stamp has a fixed width: by name is by time, the pid breaking a tie.
  std::sort(names.begin(), names.end(), std::greater<>());
  return names;
}

std::vector<std::string> to_remove(std::vector<std::string> names, when now) {
  std::vector<std::string> runs = runs_newest_first(std::move(names)), gone;
  // Index 100 is the 101st newest run and goes whatever its age; a run exactly 30 days old,
  // 2592000 seconds, still stays.
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (i >= KEPT_RUNS || now.seconds - time_of(runs[i])->seconds > KEPT_DAYS * 86400) gone.push_back(runs[i]);
  return gone;
}

std::string opening(std::string_view folder) {
  std::string text(1, '\n');
  text.append(folder_line(folder)).push_back('\n');
  return text;
}

// Builds the same text that review_file gathers in `shown`, so a change to what is shown there
// belongs here too.
std::string rename_record(std::string_view name, std::string_view proposed) {
  std::string text = proposal(name, proposed);
  text.append(PROMPT);
  return append_ren_line(text, name, proposed).append("\n");
}

std::string refusal_record(std::string_view message) {
  std::string text(message);
  text.push_back('\n');
  return text;
}

} // namespace tagnix::journal
