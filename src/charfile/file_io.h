// Whole-file reading, safe replacement of files, and the path rules of the system's files.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tervalo {

// Largest file any loader reads into memory; a larger one is refused before reading.
inline constexpr std::uint64_t kMaxFileBytes = 1ull << 30;

// Reads the whole file. On failure returns false with a reason ("cannot open", "too large", ...)
// in *error, and bytes empty.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error);

// A whole file's bytes, owned, in a buffer that is not cleared before they are read into it.
// Large files go to a private anonymous mapping that the system is asked to back with huge
// pages, since fresh small pages cost a fault each and slow the copy of a large read.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes() { Release(); }
  FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::string_view View() const { return std::string_view(data_, size_); }
  std::size_t size() const { return size_; }
  // Room for n bytes, uninitialised; the bytes held before are released. Null when no memory.
  // From 4 MiB on the room is a mapping of its own; released, the process keeps the last such
  // mapping for the next one that fits, its pages handed back to the system lazily (whenever it
  // needs memory), so repeated large reads neither fault nor clear their pages again.
  char* Allocate(std::size_t n);
  void Release();

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;  // the mapping data_ lies in, or null for memory from new[]
  std::size_t mappingLength_ = 0;
};
// The same as above into a FileBytes (empty on failure, with the same reasons, and "cannot read
// the file (no memory for N bytes)" when no buffer can be had).
bool ReadWholeFile(const std::string& path, FileBytes* bytes, std::string* error);

// Why path cannot be read ("" when it can): the system's reason when it cannot be opened, "not a
// regular file" for folders, FIFOs and devices (checked without opening them, so nothing blocks).
std::string UnreadableReason(const std::string& path);

// Writes a file through a temporary file beside the target, renamed into place by Commit, so a
// failed or abandoned write never destroys the old file. Not committed: the temporary is removed.
// A target that is a symbolic link has the file it links to replaced (the link stays); the
// replaced file keeps its permission bits, and its owner and group where the process may set
// them. A read-only target, or one that is not a regular file, is refused. Where the file system
// allows it the temporary has no name until Commit, so a killed process leaves nothing behind;
// otherwise (and in the moment between naming and renaming) it is "<target>.tmpXXXXXX", and such
// leftovers of earlier runs are removed by the next Open of the same target. Every failure leaves
// errno set and the reason, naming the file and the system's cause, in Error().
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file; false when the folder cannot take it or the target is refused.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  bool Write(const void* data, std::size_t n);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Flushes, closes and renames over the target; false (target unchanged) on any failure.
  bool Commit();
  // Closes and removes the temporary without touching the target.
  void Abandon();
  // Why the last Open, Write or Commit failed ("" when nothing failed).
  const std::string& Error() const { return error_; }
  // Commit renames without first waiting for the data to reach the disk: for files made again
  // from what is in memory (text dumps), where a crash may lose the new text but the rename still
  // never leaves a half-written file under the target's name while the system runs. An existing
  // target is then replaced by swapping the two names and removing the old file, which also spares
  // the file system's early write-out of a file renamed over another.
  void SkipDiskSync() { sync_ = false; }

 private:
  bool Fail(const std::string& what, int error);
  bool NameTemporary();
  bool ReplaceTarget();

  std::FILE* file_ = nullptr;
  std::string path_;      // the file that is replaced (the symbolic links followed)
  std::string tempPath_;  // "" while the temporary has no name
  std::string error_;
  bool ok_ = true;
  bool sync_ = true;
};

// Tests only: called by Commit with the target once the temporary is complete and named, just
// before the rename. Returning true makes Commit behave as if the process were killed there: it
// closes the temporary, leaves it on disk and fails. Null (the default) for no hook.
using AtomicFileFaultHook = bool (*)(const std::string& target);
void SetAtomicFileFaultHook(AtomicFileFaultHook hook);

// Writes bytes to path through AtomicFile; false on any failure (old file kept), with the reason
// in *error when error is not null.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t n,
                         std::string* error = nullptr);

// The folder part of a path ("" for a bare name), without the trailing separator.
std::string FolderOf(const std::string& path);
// A name reduced to its file name: everything after the last '/' or '\\'.
std::string BareFileName(std::string_view name);
// Joins a folder and a bare file name ("" folder: the name itself).
std::string JoinPath(const std::string& folder, std::string_view name);
// The system's dump rule: the data file's path without its last four characters, plus suffix,
// when those four are an extension ".xxx" (a dot and three characters, none a dot or a
// separator); otherwise the suffix follows the whole path. Either way the dump stays in the data
// file's folder.
std::string DumpPath(const std::string& dataPath, std::string_view suffix);

// printf-style formatting in the "C" locale whatever the process locale is, so "%4.4f" always
// writes a full stop.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AppendFormatC(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatCV(std::string& out, const char* format, va_list args);

}  // namespace tervalo
