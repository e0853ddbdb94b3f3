// The test file system's options (listed in testfs.cpp) and their reading
// from the command line.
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
  bool refuse_unlink = false;
  bool term_after_link = false;
  std::string term_after_rename_to;
  bool inode_per_path = false;
  bool inode_per_spelling = false;
  bool no_readdir_ino = false;
  bool short_trailing = false;
  std::string enoent_on_open;
  std::string name_max;
  std::string reported_name_max;
  std::string mkdir_eio;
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
                                                           {"--term-after-link", &options::term_after_link},
                                                           {"--inode-per-path", &options::inode_per_path},
                                                           {"--inode-per-spelling", &options::inode_per_spelling},
                                                           {"--no-readdir-ino", &options::no_readdir_ino},
                                                           {"--short-trailing", &options::short_trailing},
                                                           {"--threads", &options::threads}};
  const std::pair<const char*, std::string options::*> values[] = {
      {"--delay-ms=", &options::delay_ms},
      {"--delay-absent-ms=", &options::delay_absent_ms},
      {"--swap-on-link=", &options::swap_on_link},
      {"--refuse-rename-from=", &options::refuse_rename_from},
      {"--term-after-rename-to=", &options::term_after_rename_to},
      {"--enoent-on-open=", &options::enoent_on_open},
      {"--name-max=", &options::name_max},
      {"--reported-name-max=", &options::reported_name_max},
      {"--mkdir-eio=", &options::mkdir_eio}};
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
