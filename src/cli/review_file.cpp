#include <cstdio>

#include "cli.h"
#include "platform/platform.h"
#include "tags/tags.h"

namespace tagnix {

void review_file(std::string_view name, session& run) {
  using platform::command;
  using platform::verb;

  const std::string_view looked_up[] = {name};
  const command lookup{verb::dir_name, looked_up, run.lookup.name};
  if (!platform::run_dir(lookup, run.lookup, run.folder)) {
    print(not_opened(platform::shown_text(lookup)));
    return;
  }
  std::string& listed = run.listed;
  if (!platform::read_listing_line(run.lookup, listed)) listed.clear();

  if (listed != name) {
    print(not_located(platform::shown_text(lookup), name, listed));
    return;
  }

  std::string& proposed = run.proposed;
  if (!strip(name, proposed)) {
    print(NOTHING_TO_DO);
    return;
  }

  std::string& shown = run.shown;
  shown.clear();
  append_proposal(shown, name, proposed);
  if (proposed == name) {
    print(shown.append(NOTHING_TO_DO));
    return;
  }

  print(shown.append(PROMPT));
  if (read_answer(run.input, [&run] { run.before_wait(); }) != 'y') return;

  // What a wait for the folder's lock says comes before the ren line.
  run.folder.before_ren();
  const std::size_t asked = shown.size();
  append_ren_line(shown, name, proposed).push_back('\n');
  print(std::string_view(shown).substr(asked));
  // A rename happens only once its command has been shown: a failed write
  // earlier in the buffer, whose bytes are dropped, fails the flush too.
  if (!output_flushed()) return;
  const std::string_view names[] = {name, proposed};
  // The journal's record is what was shown for the rename.
  journal::before_rename(run.journal, shown);
  journal::after_rename(run.journal, platform::run_ren({verb::ren, names, {}}, run.folder).refusal);
}

} // namespace tagnix
