#include "charfile/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace tervalo {

namespace {

// Reads the whole file into the buffer that allocate(size) gives (room for size bytes); false
// with the reason in *error when it cannot.
template <typename Allocate>
bool ReadWholeFileInto(const std::string& path, std::string* error, Allocate allocate) {
  // Checked before opening: opening a FIFO or a device for reading can block.
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  // One open, one size query and reads straight into the buffer: no stream and its extra reads.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot open the file (") + std::strerror(errno) + ")";
    return false;
  }
  if (fstat(fd, &info) != 0) {
    *error = std::string("cannot read the file (") + std::strerror(errno) + ")";
    close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {  // replaced since the check above
    close(fd);
    *error = "not a regular file";
    return false;
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
    close(fd);
    *error = "the file is larger than 1 GiB";
    return false;
  }
  const std::size_t wanted = static_cast<std::size_t>(info.st_size);
  char* data = static_cast<char*>(static_cast<void*>(allocate(wanted)));
  if (data == nullptr && wanted != 0) {
    close(fd);
    return false;
  }
  std::size_t got = 0;
  int readError = 0;
  while (got < wanted) {
    const ssize_t n = read(fd, data + got, wanted - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readError = n < 0 ? errno : 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got != wanted) {
    *error = readError != 0 ? std::string("cannot read the file (") + std::strerror(readError) + ")"
                            : std::string("cannot read the file (it shrank while being read)");
    return false;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  bytes->clear();
  const bool ok = ReadWholeFileInto(path, error, [bytes](std::size_t size) {
    bytes->resize(size);
    return bytes->data();
  });
  if (!ok) bytes->clear();
  return ok;
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappingLength_ = std::exchange(other.mappingLength_, 0);
  }
  return *this;
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The last large buffer released, kept for the next large read: a fresh mapping costs a fault
// and the clearing of every page as the read first writes it (a twentieth of a 10 MB ASE load),
// a kept one neither. Its pages are handed back lazily (MADV_FREE): the system may take them
// whenever it needs memory, and a page it took reads as zero when touched again. The process
// keeps at most one such mapping.
struct KeptMapping {
  void* mapping = nullptr;
  std::size_t length = 0;
};
std::mutex g_keptLock;
KeptMapping g_kept;

// The mapping length a buffer of n bytes takes: one huge page more than n needs, so that the
// buffer can start on a huge-page boundary.
std::size_t MappingLength(std::size_t n) { return (n + 2 * kHugePage - 1) & ~(kHugePage - 1); }

void Keep(void* mapping, std::size_t length) {
#ifdef MADV_FREE
  madvise(mapping, length, MADV_FREE);
#endif
  KeptMapping old;
  {
    std::lock_guard<std::mutex> lock(g_keptLock);
    old = std::exchange(g_kept, KeptMapping{mapping, length});
  }
  if (old.mapping != nullptr) munmap(old.mapping, old.length);
}

// The kept mapping when it holds length bytes, else a new one (with the huge-page advice); null
// when none can be had.
KeptMapping TakeMapping(std::size_t length) {
  {
    std::lock_guard<std::mutex> lock(g_keptLock);
    if (g_kept.mapping != nullptr && g_kept.length >= length) return std::exchange(g_kept, {});
  }
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return {};
#ifdef MADV_HUGEPAGE
  // Only advice: where huge pages are off, the buffer works on small pages.
  madvise(mapping, length, MADV_HUGEPAGE);
#endif
  return {mapping, length};
}

}  // namespace

void FileBytes::Release() {
  if (mapping_ != nullptr) {
    Keep(mapping_, mappingLength_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
  mapping_ = nullptr;
  mappingLength_ = 0;
}

char* FileBytes::Allocate(std::size_t n) {
  Release();
  // Below a few huge pages the mapping costs more than the faults it saves.
  if (n >= 2 * kHugePage) {
    const KeptMapping taken = TakeMapping(MappingLength(n));
    if (taken.mapping != nullptr) {
      const std::uintptr_t start =
          (reinterpret_cast<std::uintptr_t>(taken.mapping) + kHugePage - 1) & ~(kHugePage - 1);
      mapping_ = taken.mapping;
      mappingLength_ = taken.length;
      data_ = reinterpret_cast<char*>(start);
      size_ = n;
      return data_;
    }
  }
  // Default-initialised: the read writes every byte, so nothing is cleared first.
  data_ = new (std::nothrow) char[n == 0 ? 1 : n];
  size_ = data_ != nullptr ? n : 0;
  return data_;
}

bool ReadWholeFile(const std::string& path, FileBytes* bytes, std::string* error) {
  bytes->Release();
  bool noMemory = false;
  std::size_t wanted = 0;
  const bool ok = ReadWholeFileInto(path, error, [&](std::size_t size) -> void* {
    wanted = size;
    char* data = bytes->Allocate(size);
    noMemory = data == nullptr && size != 0;
    return data;
  });
  if (noMemory) {
    bytes->Release();
    *error = "cannot read the file (no memory for " + std::to_string(wanted) + " bytes)";
    return false;
  }
  if (!ok) bytes->Release();
  return ok;
}

std::string UnreadableReason(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "";
}

namespace {

AtomicFileFaultHook g_faultHook = nullptr;

// Writes from this size on bypass the stream's buffer.
constexpr std::size_t kDirectWrite = 64 * 1024;

std::string TempPattern(const std::string& target) { return target + ".tmpXXXXXX"; }

// The file a save to path replaces: path itself, or the end of its chain of symbolic links
// (which need not exist yet). False after too many links (a loop).
bool FollowLinks(const std::string& path, std::string* target) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(p.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = p;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n < 0) return false;
    link.resize(static_cast<std::size_t>(n));
    p = link.front() == '/' ? link : JoinPath(FolderOf(p), link);
  }
  errno = ELOOP;
  return false;
}

// Removes "<target>.tmpXXXXXX" files that no live writer holds: every writer keeps its
// temporary locked until it is renamed, so only the leftovers of killed runs can be locked here.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = BareFileName(target) + ".tmp";
  const std::size_t nameLength = prefix.size() + 6;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.size() != nameLength || name.substr(0, prefix.size()) != prefix) continue;
    const std::string path = JoinPath(folder, name);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlink(path.c_str());
    }
    close(fd);
  }
  closedir(dir);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void SetAtomicFileFaultHook(AtomicFileFaultHook hook) { g_faultHook = hook; }

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(const std::string& what, int error) {
  if (error_.empty()) error_ = what + " (" + std::strerror(error) + ")";
  errno = error;
  ok_ = false;
  return false;
}

bool AtomicFile::Open(const std::string& path) {
  Abandon();
  error_.clear();
  ok_ = true;
  if (!FollowLinks(path, &path_)) return Fail("cannot follow the link " + path, errno);
  struct stat old {};
  const bool exists = stat(path_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    error_ = path + " is not a regular file";
    errno = EISDIR;
    return false;
  }
  // rename() would replace a read-only file; a save must not.
  if (exists &&
      ((old.st_mode & 0222) == 0 || faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0)) {
    return Fail("cannot replace " + path, EACCES);
  }
  const std::string folder = FolderOf(path_);
  // The temporary's name must fit even when it is only made at Commit, so that a save of two
  // files fails before either replaces anything.
  const long nameMax = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (nameMax > 0 && BareFileName(path_).size() + 10 > static_cast<std::size_t>(nameMax)) {
    return Fail("cannot create " + path, ENAMETOOLONG);
  }
  RemoveStaleTemporaries(path_);
  int fd = -1;
#ifdef O_TMPFILE
  // Naming it at Commit goes through /proc/self/fd; without /proc a named temporary it is.
  if (access("/proc/self/fd", X_OK) == 0) {
    fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  }
#endif
  if (fd < 0) {
    std::string pattern = TempPattern(path_);
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      return Fail("cannot create a file in " + (folder.empty() ? std::string(".") : folder), errno);
    }
    tempPath_ = pattern;
    // mkstemp makes the file private; a new file gets the usual permissions.
    fchmod(fd, 0666 & ~CurrentUmask());
  }
  flock(fd, LOCK_EX);
  if (exists) {
    // The owner first: changing it may clear the set-id bits the mode then puts back.
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
      [[maybe_unused]] const int ignored = fchown(fd, old.st_uid, old.st_gid);
    }
    fchmod(fd, old.st_mode & 07777);
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    close(fd);
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    tempPath_.clear();
    return Fail("cannot write " + path, error);
  }
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t n) {
  if (file_ == nullptr) return false;
  if (!ok_ || n == 0) return ok_;
  // A large block goes to the file in one system call; stdio would split it at its buffer size.
  if (n >= kDirectWrite) {
    if (std::fflush(file_) != 0) return Fail("cannot write " + path_, errno);
    const char* p = static_cast<const char*>(data);
    while (n != 0) {
      const ssize_t put = ::write(fileno(file_), p, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return Fail("cannot write " + path_, put < 0 ? errno : EIO);
      p += put;
      n -= static_cast<std::size_t>(put);
    }
    return true;
  }
  if (std::fwrite(data, 1, n, file_) != n) Fail("cannot write " + path_, errno);
  return ok_;
}

// Gives an unnamed temporary its "<target>.tmpXXXXXX" name so that it can be renamed.
bool AtomicFile::NameTemporary() {
  const std::string fdPath = "/proc/self/fd/" + std::to_string(fileno(file_));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempPattern(path_);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint32_t seed = static_cast<std::uint32_t>(std::rand()) ^
                         (static_cast<std::uint32_t>(getpid()) << 8) ^
                         static_cast<std::uint32_t>(attempt * 2654435761u);
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      name[i] = kChars[(seed >> 16) % (sizeof kChars - 1)];
    }
    if (linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool AtomicFile::ReplaceTarget() {
  // Renamed over an existing file, the new one has its data written out at once by ext4
  // (auto_da_alloc), a partial sync that costs more than the whole save of a text dump. Without
  // a sync the two names are swapped instead, as atomically, and the old file goes under the
  // temporary's name, where a killed run leaves it for the next Open to remove.
  if (!sync_ &&
      renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) {
    if (unlink(tempPath_.c_str()) == 0 || errno == ENOENT) return true;
    // What took the target's place since Open is not a file (a folder): it is put back.
    const int error = errno;
    renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE);
    errno = error;
    return false;
  }
  // No target yet, or a file system that cannot swap names: the plain rename.
  return std::rename(tempPath_.c_str(), path_.c_str()) == 0;
}

bool AtomicFile::Commit() {
  if (file_ == nullptr) return false;
  bool ok = ok_;
  if (ok && std::fflush(file_) != 0) ok = Fail("cannot write " + path_, errno);
  if (ok && sync_ && fsync(fileno(file_)) != 0) ok = Fail("cannot write " + path_, errno);
  if (ok && tempPath_.empty() && !NameTemporary()) ok = Fail("cannot write " + path_, errno);
  if (ok && g_faultHook != nullptr && g_faultHook(path_)) {
    // As if killed here: the named temporary stays, unlocked, for a later save to remove.
    std::fclose(file_);
    file_ = nullptr;
    tempPath_.clear();
    error_ = "interrupted before " + path_ + " was replaced";
    return false;
  }
  if (ok && !ReplaceTarget()) ok = Fail("cannot replace " + path_, errno);
  // Closed only now: the lock keeps the named temporary from being taken for a leftover.
  const int saved = errno;
  if (!ok && !tempPath_.empty()) unlink(tempPath_.c_str());
  std::fclose(file_);
  file_ = nullptr;
  tempPath_.clear();
  errno = saved;
  return ok;
}

void AtomicFile::Abandon() {
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t n,
                         std::string* error) {
  AtomicFile file;
  const bool ok = file.Open(path) && file.Write(data, n) && file.Commit();
  if (!ok && error != nullptr) *error = file.Error();
  return ok;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BareFileName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

std::string DumpPath(const std::string& dataPath, std::string_view suffix) {
  const std::size_t n = dataPath.size();
  const auto plain = [](char c) { return c != '.' && c != '/' && c != '\\'; };
  const bool extension = n >= 4 && dataPath[n - 4] == '.' && plain(dataPath[n - 3]) &&
                         plain(dataPath[n - 2]) && plain(dataPath[n - 1]);
  return (extension ? dataPath.substr(0, n - 4) : dataPath) + std::string(suffix);
}

void AppendFormatCV(std::string& out, const char* format, va_list args) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  const locale_t previous = uselocale(cLocale);
  va_list copy;
  va_copy(copy, args);
  char small[512];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    out.append(small, static_cast<std::size_t>(n));
  } else if (n > 0) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + start, static_cast<std::size_t>(n) + 1, format, args);
    out.resize(start + static_cast<std::size_t>(n));
  }
  uselocale(previous);
}

void AppendFormatC(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatCV(out, format, args);
  va_end(args);
}

std::string FormatC(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  AppendFormatCV(out, format, args);
  va_end(args);
  return out;
}

}  // namespace tervalo
