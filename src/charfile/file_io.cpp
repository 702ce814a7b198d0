#include "charfile/file_io.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tervalo {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  bytes->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::string("cannot open the file (") + std::strerror(errno) + ")";
    return false;
  }
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (!ok) {
    std::fclose(file);
    *error = "cannot read the file";
    return false;
  }
  if (static_cast<std::uint64_t>(size) > kMaxFileBytes) {
    std::fclose(file);
    *error = "the file is larger than 1 GiB";
    return false;
  }
  bytes->resize(static_cast<std::size_t>(size));
  const std::size_t got = size == 0 ? 0 : std::fread(bytes->data(), 1, bytes->size(), file);
  std::fclose(file);
  if (got != bytes->size()) {
    bytes->clear();
    *error = "cannot read the file";
    return false;
  }
  return true;
}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open(const std::string& path) {
  Abandon();
  path_ = path;
  std::string pattern = path + ".tmpXXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    std::remove(pattern.c_str());
    return false;
  }
  // mkstemp makes the file private; a saved file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  tempPath_ = pattern;
  ok_ = true;
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t n) {
  if (file_ == nullptr) return false;
  if (n != 0 && std::fwrite(data, 1, n, file_) != n) ok_ = false;
  return ok_;
}

bool AtomicFile::Commit() {
  if (file_ == nullptr) return false;
  bool ok = ok_ && std::fflush(file_) == 0 && (!sync_ || fsync(fileno(file_)) == 0);
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(tempPath_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(tempPath_.c_str());
  tempPath_.clear();
  return ok;
}

void AtomicFile::Abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    std::remove(tempPath_.c_str());
    tempPath_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t n) {
  AtomicFile file;
  return file.Open(path) && file.Write(data, n) && file.Commit();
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
  const std::size_t keep = dataPath.size() >= 4 ? dataPath.size() - 4 : 0;
  return dataPath.substr(0, keep) + std::string(suffix);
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
