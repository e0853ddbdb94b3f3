// Every name the run makes in a person's folder, on one registry: the new
// file a listing is written in before it takes the listing's name, the
// folder's lock folder and the holder folder inside it, the trial folder that
// shows whether the folder lists a name's last character, and the name that
// a case-only rename goes through. Each goes on every way out of the run: by
// its owner, at exit, or through the one handler of the signals that end the
// program, which takes away what is registered and then ends the program by
// the same signal. Under the covers each of them is a made_name.
#pragma once

#include <cerrno>
#include <string_view>
#include <utility>

#include <signal.h>

namespace tagnix::platform {

// The signals that end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are
// held back over a step that leaves a name of its own until it is over, and
// take effect then: hold_signals returns the mask that release_signals puts back.
sigset_t hold_signals();
void release_signals(const sigset_t& before);

// Holds those signals for as long as it lives, and releases them on every
// way out of the step, an exception's too.
struct signals_held {
  sigset_t before = hold_signals();
  signals_held() = default;
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  ~signals_held() { release_signals(before); }
};

// Lets those signals through for as long as it lives, also where a step
// holds them: for a wait in which nothing of a rename is under way.
struct signals_let_through {
  int held_before;
  sigset_t before;
  signals_let_through();
  signals_let_through(const signals_let_through&) = delete;
  signals_let_through& operator=(const signals_let_through&) = delete;
  ~signals_let_through();
};

// True where no entry of the folder open as `folder_fd` can be removed
// (append-only or immutable by its flags): a name made there would stay.
bool removal_forbidden(int folder_fd);

// How a made name goes: a file is removed, a folder is removed (once what
// was made in it has gone), a person's file moved to it is put back under
// its old name where that is free.
enum class made_kind { file, folder, moved };

// One name on the registry, from its making until its owner keeps it, takes
// it away, or goes (which takes it away). A name is made with the ending
// signals held, so that it is on the registry before the handler can run.
class made_name {
public:
  made_name() = default;
  made_name(const made_name&) = delete;
  made_name& operator=(const made_name&) = delete;
  made_name(made_name&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}
  made_name& operator=(made_name&& other) noexcept {
    if (this != &other) {
      remove();
      slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
  }
  ~made_name() {
    const int saved = errno;
    remove();
    errno = saved;
  }

  // Makes the name `path` by `make`, which returns 0 or an errno, and
  // registers it once made: 0, or that errno. `back_to` is a moved file's
  // old name.
  template <typename Make>
  int make_at(made_kind kind, std::string_view path, Make make, const char* back_to = nullptr) {
    return make_by(kind, path, {}, -1, back_to, call<Make>, &make);
  }

  // Makes a name of the run's own, `.BASE-PID-N` followed by `suffix`, by
  // `make`, trying N = 0, 1, ... while `make` finds one taken (EEXIST), a
  // hundred at most: 0, or the errno of the last try.
  template <typename Make>
  int make_own(made_kind kind, std::string_view base, std::string_view suffix, Make make,
               const char* back_to = nullptr) {
    return make_by(kind, base, suffix, 100, back_to, call<Make>, &make);
  }

  explicit operator bool() const { return slot_ >= 0; }
  const char* path() const;

  // No longer the run's to take away: kept under another name, taken away
  // by its owner, or left and told.
  void forget();
  // Takes it away now, as the handler would: 0, or the errno. Off the
  // registry either way.
  int remove();

private:
  using maker = int (*)(const char* path, void* make);
  template <typename Make> static int call(const char* path, void* make) { return (*static_cast<Make*>(make))(path); }
  int make_by(made_kind kind, std::string_view stem, std::string_view suffix, int tries, const char* back_to,
              maker make, void* context);

  int slot_ = -1;
};

} // namespace tagnix::platform
