// A passthrough file system for the tests: it shows a backing folder and, by
// option (options.h), behaves as the file systems that the program meets in
// the field do. It runs in the foreground until it is unmounted or gets SIGTERM.
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "busy.h"
#include "options.h"
#include "paths.h"

namespace {

options& opt() { return *static_cast<options*>(fuse_get_context()->private_data); }

using paths::base_of;
using paths::join;
using paths::parent_of;

bool exists(const std::string& rel) { return paths::exists(opt().root, rel); }
std::string backing(const char* path) { return paths::backing(opt().root, opt().fold_case, path); }

void delay() {
  if (!opt().delay_ms.empty()) usleep(static_cast<useconds_t>(std::atoi(opt().delay_ms.c_str())) * 1000);
}

int result(int r) { return r < 0 ? -errno : 0; }

// The inode number of a path (without its leading slash) where numbers go
// by name: by the stored name, or by the spelling asked.
ino_t inode_by_name(std::string_view asked, std::string_view stored) {
  return static_cast<ino_t>(std::hash<std::string_view>{}(opt().inode_per_spelling ? asked : stored) | 2);
}

bool by_name() { return opt().inode_per_path || opt().inode_per_spelling; }

// A Windows-style short name for a name that such a share cannot show.
std::string short_name(std::string_view name) {
  if (name == "." || name == ".." || !(name.ends_with(' ') || name.ends_with('.'))) return std::string(name);
  const std::string hex = std::to_string(std::hash<std::string_view>{}(name) % 10000);
  return "P" + hex + "~B";
}

bool too_long(const char* path) {
  return !opt().name_max.empty() && base_of(path).size() > static_cast<std::size_t>(std::atoi(opt().name_max.c_str()));
}

// The next open of a listing file answers ENOENT, while any are left.
bool refuse_open(const char* path) {
  if (opt().enoent_on_open.empty() || !base_of(path).starts_with("tagnix")) return false;
  if (opt().enoent_given >= std::atoi(opt().enoent_on_open.c_str())) return false;
  ++opt().enoent_given;
  return true;
}

bool mkdir_fails() { return opt().mkdir_eio_given < std::atoi(opt().mkdir_eio.c_str()); }

void* fs_init(fuse_conn_info*, fuse_config* cfg) {
  cfg->use_ino = 1;
  cfg->hard_remove = 1;
  cfg->entry_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->attr_timeout = 0;
  return fuse_get_context()->private_data;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  // A share's server finds no file by a name that it cannot store.
  if (!fi && path && !opt().reported_name_max.empty() && too_long(path)) return -ENOENT;
  // smbnetfs answers so for HEAD and Desktop.ini at a share's top.
  if (!fi && path && !opt().hidden.empty() && std::string_view(path).substr(1) == opt().hidden) return -ENOENT;
  const std::string stored = path ? backing(path) : std::string();
  const int r = fi ? result(fstat(static_cast<int>(fi->fh), st))
                   : result(fstatat(opt().root, stored.c_str(), st, AT_SYMLINK_NOFOLLOW));
  if (r == 0 && !fi && S_ISDIR(st->st_mode) && std::string_view(path) != "/" && mkdir_fails()) return -ENOENT;
  if (r == -ENOENT && !opt().delay_absent_ms.empty())
    usleep(static_cast<useconds_t>(std::atoi(opt().delay_absent_ms.c_str())) * 1000);
  if (r == 0 && path && by_name() && std::string_view(path) != "/") st->st_ino = inode_by_name(path + 1, stored);
  return r;
}

int fs_statfs(const char*, struct statvfs* st) {
  const int r = result(fstatvfs(opt().root, st));
  const std::string& limit = opt().reported_name_max.empty() ? opt().name_max : opt().reported_name_max;
  if (r == 0 && !limit.empty()) st->f_namemax = static_cast<unsigned long>(std::atoi(limit.c_str()));
  return r;
}

int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  const int fd = openat(opt().root, backing(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* d = fdopendir(fd);
  if (!d) {
    const int error = errno;
    close(fd);
    return -error;
  }
  const std::string folder = backing(path);
  std::string shown;
  show_another_holder(opt(), path, buf, fill);
  while (const dirent* e = readdir(d)) {
    struct stat st {};
    st.st_ino = e->d_ino;
    if (by_name()) {
      const std::string entry = join(folder, e->d_name);
      st.st_ino = inode_by_name(entry, entry);
    }
    st.st_mode = static_cast<mode_t>(e->d_type << 12);
    shown = opt().short_trailing ? short_name(e->d_name) : e->d_name;
    if (opt().list_lower)
      for (char& c : shown) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (fill(buf, shown.c_str(), opt().no_readdir_ino ? nullptr : &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  closedir(d);
  return 0;
}

int fs_open(const char* path, fuse_file_info* fi) {
  if (refuse_open(path)) return -ENOENT;
  const int fd = openat(opt().root, backing(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  count_open(opt(), fd, 1);
  return 0;
}

int fs_create(const char* path, mode_t mode, fuse_file_info* fi) {
  if (refuse_open(path)) return -ENOENT;
  if (too_long(path)) return -ENAMETOOLONG;
  const int fd = openat(opt().root, backing(path).c_str(), fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  count_open(opt(), fd, 1);
  return 0;
}

int fs_read(const char* path, char* buf, size_t size, off_t at, fuse_file_info* fi) {
  if (!opt().eio_on_read.empty() && base_of(path).starts_with(opt().eio_on_read)) return -EIO;
  const ssize_t n = pread(static_cast<int>(fi->fh), buf, size, at);
  return n < 0 ? -errno : static_cast<int>(n);
}

int fs_write(const char*, const char* buf, size_t size, off_t at, fuse_file_info* fi) {
  const ssize_t n = pwrite(static_cast<int>(fi->fh), buf, size, at);
  return n < 0 ? -errno : static_cast<int>(n);
}

int fs_release(const char*, fuse_file_info* fi) {
  count_open(opt(), static_cast<int>(fi->fh), -1);
  return result(close(static_cast<int>(fi->fh)));
}

int fs_truncate(const char* path, off_t size, fuse_file_info* fi) {
  if (fi) return result(ftruncate(static_cast<int>(fi->fh), size));
  const int fd = openat(opt().root, backing(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int r = result(ftruncate(fd, size));
  close(fd);
  return r;
}

int fs_chmod(const char* path, mode_t mode, fuse_file_info*) {
  return result(fchmodat(opt().root, backing(path).c_str(), mode, 0));
}

int fs_mkdir(const char* path, mode_t mode) {
  if (too_long(path)) return -ENAMETOOLONG;
  if (opt().mkdir_enospc) return -ENOSPC;
  if (lock_eio(opt(), path, [&] { return mkdirat(opt().root, backing(path).c_str(), mode); })) return -EIO;
  if (mkdir_fails() && exists(backing(path))) {
    ++opt().mkdir_eio_given;
    return -EIO;
  }
  return result(mkdirat(opt().root, backing(path).c_str(), mode));
}

int fs_rmdir(const char* path) {
  if (is_busy_lock(opt(), path)) return -EBUSY;
  if (!opt().refuse_rmdir.empty() && base_of(path).starts_with(opt().refuse_rmdir)) return -EACCES;
  if (const std::string base = base_of(path);
      opt().refuse_rmdir_trial && base.size() > 4 && base.substr(base.size() - 5, 4) == ".try")
    return -EACCES;
  return result(unlinkat(opt().root, backing(path).c_str(), AT_REMOVEDIR));
}

int fs_unlink(const char* path) {
  delay();
  if (opt().refuse_unlink) return -EACCES;
  return result(unlinkat(opt().root, backing(path).c_str(), 0));
}

int term_caller() {
  kill(fuse_get_context()->pid, SIGTERM);
  return 0;
}

int fs_link(const char* from, const char* to) {
  delay();
  if (opt().no_links) return -EPERM;
  if (opt().link_eio) return -EIO;
  if (too_long(to)) return -ENAMETOOLONG;
  const std::string source = backing(from);
  if (linkat(opt().root, source.c_str(), opt().root, backing(to).c_str(), 0) != 0) return -errno;
  if (!opt().swap_on_link.empty()) renameat(opt().root, opt().swap_on_link.c_str(), opt().root, source.c_str());
  return opt().term_after_link ? term_caller() : 0;
}

int fs_rename(const char* from, const char* to, unsigned int flags) {
  delay();
  if (flags != 0 && (opt().no_noreplace || opt().smb_rename)) return -EINVAL;
  const std::string source = backing(from);
  if (too_long(to)) return unlinkat(opt().root, source.c_str(), 0) == 0 ? -EIO : -errno;
  if (!opt().refuse_rename_from.empty() && base_of(source).starts_with(opt().refuse_rename_from)) return -EACCES;
  if (is_open(opt(), source) || is_busy_lock(opt(), from)) return -EBUSY;
  if (opt().rename_eexist_given < std::atoi(opt().rename_eexist.c_str()) && exists(backing(to))) {
    ++opt().rename_eexist_given;
    return -EEXIST;
  }
  const int root = opt().root;
  const std::string target = backing(to);
  if (lock_eio(opt(), to, [&] { return renameat2(root, source.c_str(), root, target.c_str(), flags); })) return -EIO;
  if (opt().smb_rename && target != source && exists(target)) {
    delay();
    if (unlinkat(root, target.c_str(), 0) != 0) return -errno;
  }
  if (!opt().term_after_rename_to.empty() && base_of(target).starts_with(opt().term_after_rename_to) &&
      renameat2(root, source.c_str(), root, target.c_str(), flags) == 0)
    return term_caller();
  if (opt().rename_loses_contents && !opt().fold_case)
    return renameat2(root, source.c_str(), root, target.c_str(), flags) == 0 ? empty_folder(root, target) : -errno;
  if (!opt().fold_case || !exists(target)) return result(renameat2(root, source.c_str(), root, target.c_str(), flags));
  // The target is there under some spelling: the entry takes the new one.
  if (flags & RENAME_NOREPLACE) return -EEXIST;
  const std::string spelled = join(parent_of(target), base_of(to));
  if (target != source && renameat(root, source.c_str(), root, target.c_str()) != 0) return -errno;
  return target == spelled ? 0 : result(renameat(root, target.c_str(), root, spelled.c_str()));
}

} // namespace

int main(int argc, char** argv) {
  options o;
  std::vector<char*> rest = parse(argc, argv, o);
  if (rest.size() != 2) {
    std::fprintf(stderr, "usage: %s [OPTION...] BACKING MOUNTPOINT\n", argv[0]);
    return 2;
  }
  o.root = open(rest[0], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (o.root < 0) {
    std::perror(rest[0]);
    return 1;
  }
  fuse_operations ops{};
  ops.init = fs_init;
  ops.getattr = fs_getattr;
  ops.statfs = fs_statfs;
  ops.readdir = fs_readdir;
  ops.open = fs_open;
  ops.create = fs_create;
  ops.read = fs_read;
  ops.write = fs_write;
  ops.release = fs_release;
  ops.truncate = fs_truncate;
  ops.chmod = fs_chmod;
  ops.mkdir = fs_mkdir;
  ops.rmdir = fs_rmdir;
  ops.unlink = fs_unlink;
  ops.link = fs_link;
  ops.rename = fs_rename;
  std::string self = argv[0];
  char fg[] = "-f", single[] = "-s", o_flag[] = "-o";
  char mount_options[] = "auto_unmount,fsname=tagnix-testfs,subtype=tagnix-testfs";
  std::vector<char*> args = {self.data(), rest[1], fg, o_flag, mount_options};
  if (!o.threads) args.push_back(single);
  args.push_back(nullptr);
  return fuse_main(static_cast<int>(args.size()) - 1, args.data(), &ops, &o);
}
