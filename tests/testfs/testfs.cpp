// A passthrough file system for the tests: it shows a backing folder and, by
// option, behaves as the file systems that the program meets in the field do.
//
//   tagnix_testfs [OPTION...] BACKING MOUNTPOINT
//   --no-noreplace    a rename with flags is EINVAL (as libfuse2 file systems)
//   --no-links        a hard link is EPERM (as exFAT and FAT under FUSE)
//   --fold-case       names are case-insensitive and case-preserving (ASCII)
//   --delay-ms=N      every rename, link and unlink takes N ms more
//   --swap-on-link=F  right after a hard link, the backing file F is moved
//                     onto the link's source, as another process could
//   --refuse-rename-from=P  a rename of a name that begins with P is EACCES
//   --refuse-unlink   every unlink is EACCES
//   --term-after-link SIGTERM to the caller of every hard link, once it is made
//   --term-after-rename-to=P  the same after a rename to a name that begins with P
//
// It runs in the foreground until it is unmounted or gets SIGTERM.
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct options {
  int root = -1; // the backing folder
  bool no_noreplace = false;
  bool no_links = false;
  bool fold_case = false;
  int delay_ms = 0;
  std::string swap_on_link;
  std::string refuse_rename_from;
  bool refuse_unlink = false;
  bool term_after_link = false;
  std::string term_after_rename_to;
};

options& opt() { return *static_cast<options*>(fuse_get_context()->private_data); }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool exists(const std::string& rel) {
  struct stat st;
  return fstatat(opt().root, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry of folder `dir` whose name folds to `name`, or `name` itself.
std::string stored_spelling(const std::string& dir, const std::string& name) {
  const int fd = openat(opt().root, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return name;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return name;
  }
  std::string found = name;
  while (const dirent* e = readdir(d))
    if (equal_folded(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  closedir(d);
  return found;
}

std::string join(const std::string& dir, const std::string& name) { return dir == "." ? name : dir + "/" + name; }

// The backing path, relative to the backing folder, of a path of ours.
std::string backing(const char* path) {
  std::string out = ".";
  for (std::string_view rest = path; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string part(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty()) continue;
    const std::string exact = join(out, part);
    out = !opt().fold_case || exists(exact) ? exact : join(out, stored_spelling(out, part));
  }
  return out;
}

std::string parent_of(const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? "." : rel.substr(0, slash);
}

std::string base_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void delay() {
  if (opt().delay_ms > 0) usleep(static_cast<useconds_t>(opt().delay_ms) * 1000);
}

int result(int r) { return r < 0 ? -errno : 0; }

void* fs_init(fuse_conn_info*, fuse_config* cfg) {
  cfg->use_ino = 1;
  cfg->hard_remove = 1;
  cfg->entry_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->attr_timeout = 0;
  return fuse_get_context()->private_data;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  if (fi) return result(fstat(static_cast<int>(fi->fh), st));
  return result(fstatat(opt().root, backing(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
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
  while (const dirent* e = readdir(d)) {
    struct stat st {};
    st.st_ino = e->d_ino;
    st.st_mode = static_cast<mode_t>(e->d_type << 12);
    if (fill(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  closedir(d);
  return 0;
}

int fs_open(const char* path, fuse_file_info* fi) {
  const int fd = openat(opt().root, backing(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int fs_create(const char* path, mode_t mode, fuse_file_info* fi) {
  const int fd = openat(opt().root, backing(path).c_str(), fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int fs_read(const char*, char* buf, size_t size, off_t at, fuse_file_info* fi) {
  const ssize_t n = pread(static_cast<int>(fi->fh), buf, size, at);
  return n < 0 ? -errno : static_cast<int>(n);
}

int fs_write(const char*, const char* buf, size_t size, off_t at, fuse_file_info* fi) {
  const ssize_t n = pwrite(static_cast<int>(fi->fh), buf, size, at);
  return n < 0 ? -errno : static_cast<int>(n);
}

int fs_release(const char*, fuse_file_info* fi) { return result(close(static_cast<int>(fi->fh))); }

int fs_fsync(const char*, int, fuse_file_info* fi) { return result(fsync(static_cast<int>(fi->fh))); }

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

int fs_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
  return result(fchownat(opt().root, backing(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int fs_utimens(const char* path, const timespec tv[2], fuse_file_info*) {
  return result(utimensat(opt().root, backing(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int fs_access(const char* path, int mask) { return result(faccessat(opt().root, backing(path).c_str(), mask, 0)); }

int fs_mkdir(const char* path, mode_t mode) { return result(mkdirat(opt().root, backing(path).c_str(), mode)); }

int fs_mknod(const char* path, mode_t mode, dev_t dev) {
  return result(mknodat(opt().root, backing(path).c_str(), mode, dev));
}

int fs_rmdir(const char* path) { return result(unlinkat(opt().root, backing(path).c_str(), AT_REMOVEDIR)); }

int fs_symlink(const char* target, const char* path) {
  return result(symlinkat(target, opt().root, backing(path).c_str()));
}

int fs_readlink(const char* path, char* buf, size_t size) {
  const ssize_t n = readlinkat(opt().root, backing(path).c_str(), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

int fs_statfs(const char*, struct statvfs* st) { return result(fstatvfs(opt().root, st)); }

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
  const std::string source = backing(from);
  if (linkat(opt().root, source.c_str(), opt().root, backing(to).c_str(), 0) != 0) return -errno;
  if (!opt().swap_on_link.empty()) renameat(opt().root, opt().swap_on_link.c_str(), opt().root, source.c_str());
  return opt().term_after_link ? term_caller() : 0;
}

int fs_rename(const char* from, const char* to, unsigned int flags) {
  delay();
  if (flags != 0 && opt().no_noreplace) return -EINVAL;
  const std::string source = backing(from);
  if (!opt().refuse_rename_from.empty() && base_of(source).starts_with(opt().refuse_rename_from)) return -EACCES;
  const int root = opt().root;
  const std::string target = backing(to);
  if (!opt().term_after_rename_to.empty() && base_of(target).starts_with(opt().term_after_rename_to) &&
      renameat2(root, source.c_str(), root, target.c_str(), flags) == 0)
    return term_caller();
  if (!opt().fold_case || !exists(target)) return result(renameat2(root, source.c_str(), root, target.c_str(), flags));
  // The target is there under some spelling: the entry takes the new one.
  if (flags & RENAME_NOREPLACE) return -EEXIST;
  const std::string spelled = join(parent_of(target), base_of(to));
  if (target != source && renameat(root, source.c_str(), root, target.c_str()) != 0) return -errno;
  return target == spelled ? 0 : result(renameat(root, target.c_str(), root, spelled.c_str()));
}

bool take(const char* arg, const char* name, std::string& value) {
  const std::size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  value = arg + n;
  return true;
}

} // namespace

int main(int argc, char** argv) {
  options o;
  std::vector<char*> rest;
  std::string value;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--no-noreplace") == 0)
      o.no_noreplace = true;
    else if (std::strcmp(a, "--no-links") == 0)
      o.no_links = true;
    else if (std::strcmp(a, "--fold-case") == 0)
      o.fold_case = true;
    else if (std::strcmp(a, "--refuse-unlink") == 0)
      o.refuse_unlink = true;
    else if (std::strcmp(a, "--term-after-link") == 0)
      o.term_after_link = true;
    else if (take(a, "--delay-ms=", value))
      o.delay_ms = std::atoi(value.c_str());
    else if (take(a, "--swap-on-link=", o.swap_on_link) || take(a, "--refuse-rename-from=", o.refuse_rename_from) ||
             take(a, "--term-after-rename-to=", o.term_after_rename_to))
      ;
    else
      rest.push_back(argv[i]);
  }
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
  ops.readdir = fs_readdir;
  ops.open = fs_open;
  ops.create = fs_create;
  ops.read = fs_read;
  ops.write = fs_write;
  ops.release = fs_release;
  ops.fsync = fs_fsync;
  ops.truncate = fs_truncate;
  ops.chmod = fs_chmod;
  ops.chown = fs_chown;
  ops.utimens = fs_utimens;
  ops.access = fs_access;
  ops.mkdir = fs_mkdir;
  ops.mknod = fs_mknod;
  ops.rmdir = fs_rmdir;
  ops.symlink = fs_symlink;
  ops.readlink = fs_readlink;
  ops.statfs = fs_statfs;
  ops.unlink = fs_unlink;
  ops.link = fs_link;
  ops.rename = fs_rename;
  std::string self = argv[0];
  char fg[] = "-f", single[] = "-s", o_flag[] = "-o";
  char mount_options[] = "auto_unmount,fsname=tagnix-testfs,subtype=tagnix-testfs";
  std::vector<char*> args = {self.data(), rest[1], fg, single, o_flag, mount_options, nullptr};
  return fuse_main(static_cast<int>(args.size()) - 1, args.data(), &ops, &o);
}
