// vabrix-render's input reader, safe outputs and load messages.
#include "render/render_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "music/load_report.h"
#include "render/render_stop.h"

namespace {

// This is 4 MiB. OutputFile::open reserves one block, and write sends the block to the file each
// time it fills.
constexpr size_t kBlockBytes = 4u << 20;  // writes go out in blocks of this size

// Returns the part before the last slash: "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A path that ends in a slash gives an empty name.
std::string baseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A lone "/" is kept, so "out//" becomes "out" and "/" stays the root.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISFIFO(mode)) return "is a pipe";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISREG(mode)) return "is a file";
  return "is not a regular file";
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The fault of a symbolic link that names nothing, or "" for any other path.
std::string danglingLinkFault(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return "";
  if (stat(path.c_str(), &st) == 0 || errno != ENOENT) return "";
  char to[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), to, sizeof to - 1);
  to[length < 0 ? 0 : length] = '\0';
  return std::string("will not write it: it is a symbolic link to a missing file (") + to + ")";
}

// Whether an existing regular file (st) may be replaced by the user: "" or the fault.
std::string replaceFault(const std::string& path, const struct stat& st) {
  // A file with no write bit for anyone is refused even where it could still be written. access
  // then tests writing with the process's real user and group.
  if ((st.st_mode & 0222) == 0) {
    return "will not replace it: it is read-only (mode " + octal(st.st_mode) + ")";
  }
  if (access(path.c_str(), W_OK) != 0) {
    return std::string("will not replace it: ") + std::strerror(errno);
  }
  return "";
}

// Whether this program may make files in the folder: "" or the fault.
std::string folderFault(const std::string& folder) {
  // The folder must exist and allow both making entries (write) and reaching them (search).
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return "its folder " + folder + " does not exist";
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return "cannot write in its folder " + folder + ": " + std::strerror(errno);
  }
  return "";
}

// The temporary name for `name` in `folder`: ".NAME.partial-XXXXXX" plus the suffix, NAME
// shortened so that the whole stays within the file system's longest name.
std::string temporaryPattern(const std::string& folder, const std::string& name,
                             const std::string& suffix) {
  // pathconf returns -1 when the limit is unknown, and 255 is used then. NAME's room is the limit
  // less the tail and the leading dot. Example: with a limit of 255 and the suffix ".wav", the
  // tail is 19 bytes and NAME keeps at most 235.
  const long most = pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t longest = most > 0 ? static_cast<size_t>(most) : 255;
  const std::string tail = ".partial-XXXXXX" + suffix;
  const size_t room = longest > tail.size() + 1 ? longest - tail.size() - 1 : 0;
  return folder + "/." + name.substr(0, room) + tail;
}

// Removes a folder of this program's own and the files in it (it holds no folders).
void removeFolder(const std::string& path) {
  // All the names are read before any file is unlinked, so the folder is not changed while it is
  // being listed. Failures to unlink or to remove the folder are ignored.
  if (DIR* dir = opendir(path.c_str())) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) ::unlink((path + "/" + name).c_str());
  }
  ::rmdir(path.c_str());
}

// umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
// 022, 0666 gives 0644.
mode_t newFileMode(mode_t mode) {
  const mode_t mask = umask(0);
  umask(mask);
  return mode & ~mask;
}

}  // namespace

// realpath follows links and removes "." and "..", so the rename writes to the file a link names.
// A path that realpath cannot resolve, such as a file not yet made, comes back unchanged.
std::string resolvedPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result = real;
  std::free(real);
  return result;
}

// Reads only regular files and pipes. A regular file's size is checked before it is opened, but a
// pipe's length is known only while reading, hence the check inside the loop. identity comes from
// the opened descriptor.
bool readInput(const std::string& name, std::vector<uint8_t>& bytes, std::string& fault,
               FileIdentity* identity) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) {
    fault = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    fault = std::string("cannot read it: it ") + kindOf(st.st_mode);
    return false;
  }
  const uint64_t limitMiB = kLargestInput >> 20;
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kLargestInput) {
    fault = "too large (" + std::to_string(st.st_size) + " bytes; at most " +
            std::to_string(limitMiB) + " MiB are read)";
    return false;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fault = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  if (identity != nullptr && fstat(fd, &st) == 0) {
    identity->device = st.st_dev;
    identity->inode = st.st_ino;
    identity->known = true;
  }
  bool ok = true;
  try {
    bytes.clear();
    size_t used = 0;
    for (;;) {
      // When less than 64 KiB is free, the buffer grows to twice what is used plus 64 KiB, for
      // example to 196608 after the first 65536 bytes. It stops one byte over the limit, and
      // filling that byte is what the check below catches.
      if (bytes.size() - used < 65536)
        bytes.resize(std::min<size_t>(used * 2 + 65536, kLargestInput + 1));
      if (used > kLargestInput) {
        fault = "too large (more than " + std::to_string(limitMiB) + " MiB)";
        ok = false;
        break;
      }
      // A read interrupted by a signal loops back here, so a stop ends a wait on a pipe.
      if (stopRequested()) {
        fault = "reading stopped";
        ok = false;
        break;
      }
      const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        fault = std::string("read error: ") + std::strerror(errno);
        ok = false;
        break;
      }
      if (got == 0) break;
      used += static_cast<size_t>(got);
    }
    bytes.resize(used);
  } catch (const std::bad_alloc&) {
    fault = "not enough memory to read it";
    ok = false;
  }
  ::close(fd);
  if (ok && bytes.empty()) {
    fault = "the file is empty";
    ok = false;
  }
  return ok;
}

// Checks run in this order: dangling link, not a regular file, the song being read (by device and
// inode, which also catches links to it), the write permission, and last the resolved path's
// folder.
bool checkOutputFile(const std::string& path, std::string& fault, const FileIdentity* input) {
  if (fault = danglingLinkFault(path); !fault.empty()) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      fault = std::string("will not write it: it ") + kindOf(st.st_mode);
      return false;
    }
    if (input != nullptr && input->known && input->device == st.st_dev &&
        input->inode == st.st_ino) {
      fault = "will not write it: it is the song being read";
      return false;
    }
    if (fault = replaceFault(path, st); !fault.empty()) return false;
  } else if (errno != ENOENT) {
    fault = std::strerror(errno);
    return false;
  }
  fault = folderFault(folderOf(resolvedPath(path)));
  return fault.empty();
}

// An output that was never committed has its temporary file removed.
OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// The temporary file is made beside the resolved target, so the rename in commit stays on one file
// system. mkostemps keeps the suffix after the random part and creates the file as 0600. fchmod
// then gives it the replaced file's mode, or 0666 less the umask.
bool OutputFile::open(std::string& fault, const std::string& suffix) {
  const std::string target = resolvedPath(target_);
  const std::string pattern = temporaryPattern(folderOf(target), baseOf(target), suffix);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd_ < 0) {
    fault = std::string("cannot create a file beside it: ") + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  // The permissions a new file would get (or those of the file it replaces).
  struct stat st {};
  fchmod(fd_, stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : newFileMode(0666));
  block_.reserve(kBlockBytes);
  return true;
}

// Partial writes are resumed and EINTR is retried. Only the first fault is kept in fault_.
bool OutputFile::flush() {
  size_t done = 0;
  while (done < block_.size()) {
    const ssize_t put = ::write(fd_, block_.data() + done, block_.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (fault_.empty()) fault_ = put < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    done += static_cast<size_t>(put);
  }
  block_.clear();
  return true;
}

// After a fault, every call fails at once. The block is flushed each time it is exactly full: a 5
// MiB write sends 4 MiB and keeps 1 MiB.
bool OutputFile::write(const uint8_t* data, size_t size) {
  if (!fault_.empty() || fd_ < 0) return false;
  while (size > 0) {
    const size_t take = std::min(size, kBlockBytes - block_.size());
    block_.insert(block_.end(), data, data + take);
    data += take;
    size -= take;
    if (block_.size() == kBlockBytes && !flush()) return false;
  }
  return true;
}

// fd_ is set to -1 even on failure, so a second commit reports "not open". On a failure temporary_
// stays set, and the destructor removes the file.
bool OutputFile::commit(std::string& fault) {
  if (fd_ < 0) {
    fault = "not open";
    return false;
  }
  const bool flushed = flush() && ::fsync(fd_) == 0;
  if (!flushed && fault_.empty()) fault_ = std::strerror(errno);
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!flushed || !closed) {
    fault = fault_.empty() ? std::strerror(errno) : fault_;
    return false;
  }
  if (::rename(temporary_.c_str(), resolvedPath(target_).c_str()) != 0) {
    fault = std::string("cannot move the finished file into place: ") + std::strerror(errno);
    return false;
  }
  temporary_.clear();
  return true;
}

TemporaryFolder::~TemporaryFolder() {
  if (!path_.empty()) removeFolder(path_);
}

// mkdtemp replaces the X's and makes the folder with mode 0700.
bool TemporaryFolder::create(const std::string& folder, const std::string& name,
                             std::string& fault) {
  const std::string pattern = temporaryPattern(folder, name, "");
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (mkdtemp(path.data()) == nullptr) {
    fault =
        std::string("cannot create a temporary folder in ") + folder + ": " + std::strerror(errno);
    return false;
  }
  path_ = path.data();
  return true;
}

bool TemporaryFolder::createBeside(const std::string& target, std::string& fault) {
  const std::string resolved = resolvedPath(target);
  return create(folderOf(resolved), baseOf(resolved), fault);
}

// The finished file takes the target's mode, or 0666 less the umask for a new target, before the
// rename.
bool placeFile(const std::string& finished, const std::string& target, std::string& fault) {
  const std::string to = resolvedPath(target);
  struct stat st {};
  chmod(finished.c_str(), stat(to.c_str(), &st) == 0 ? st.st_mode & 07777 : newFileMode(0666));
  if (::rename(finished.c_str(), to.c_str()) != 0) {
    fault = std::string("cannot move the finished file into place: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Trailing slashes are removed first, so folderOf finds the parent of "out/" rather than the
// folder itself. A missing folder needs a parent in which it may be made.
bool checkOutputFolder(const std::string& target, std::string& fault) {
  const std::string path = withoutTrailingSlashes(target);
  if (fault = danglingLinkFault(path); !fault.empty()) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      fault = std::string("will not write frames into it: it ") + kindOf(st.st_mode);
      return false;
    }
    if (access(path.c_str(), W_OK | X_OK) != 0) {
      fault = std::string("will not write frames into it: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    fault = std::strerror(errno);
    return false;
  }
  fault = folderFault(folderOf(path));
  return fault.empty();
}

// lstat is used, so a symbolic link in a frame's place is refused rather than followed; a missing
// file is allowed.
bool checkReplaceable(const std::string& path, std::string& fault) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    fault = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    fault = std::string("will not replace it: it ") +
            (S_ISLNK(st.st_mode) ? "is a symbolic link" : kindOf(st.st_mode));
    return false;
  }
  fault = replaceFault(path, st);
  return fault.empty();
}

bool OutputFolder::open(std::string& fault) {
  target_ = withoutTrailingSlashes(target_);
  struct stat st {};
  existing_ = stat(target_.c_str(), &st) == 0;
  // In an existing folder the frames are made inside it and only renamed within it; a new
  // folder is made beside its place and renamed whole.
  return existing_ ? folder_.create(target_, "frames", fault)
                   : folder_.create(folderOf(target_), baseOf(target_), fault);
}

std::string OutputFolder::file(const std::string& name) {
  names_.push_back(name);
  return folder_.path() + "/" + name;
}

// A new folder is chmodded first because mkdtemp made it 0700. In an existing folder every frame
// is checked before any is moved. A rename that fails later leaves the earlier frames in place.
bool OutputFolder::commit(std::string& fault) {
  if (!existing_) {
    // The finished folder takes the target's name, with the permissions a new folder gets.
    chmod(folder_.path().c_str(), newFileMode(0777));
    if (::rename(folder_.path().c_str(), target_.c_str()) != 0) {
      fault = std::string("cannot move the finished folder into place: ") + std::strerror(errno);
      return false;
    }
    folder_.release();
    return true;
  }
  for (const std::string& name : names_) {
    if (!checkReplaceable(target_ + "/" + name, fault)) {
      fault = target_ + "/" + name + ": " + fault;
      return false;
    }
  }
  for (const std::string& name : names_) {
    if (::rename((folder_.path() + "/" + name).c_str(), (target_ + "/" + name).c_str()) != 0) {
      fault = std::string("cannot move ") + name + " into place: " + std::strerror(errno);
      return false;
    }
  }
  names_.clear();
  return true;  // the emptied temporary folder goes with folder_
}

// Prints the refusal first, then at most kMaxLoadWarnings warnings, then one line that counts the
// warnings left out.
void printLoadReport(const std::string& name) {
  char text[256];
  if (loadReport.refusal.issue != LoadIssue::kNone) {
    describeLoadNote(loadReport.refusal, text, sizeof text);
    std::fprintf(stderr, "vabrix-render: %s: refused: %s\n", name.c_str(), text);
  }
  const uint32_t kept = std::min(loadReport.warningCount, kMaxLoadWarnings);
  for (uint32_t i = 0; i < kept; ++i) {
    describeLoadNote(loadReport.warnings[i], text, sizeof text);
    std::fprintf(stderr, "vabrix-render: %s: warning: %s\n", name.c_str(), text);
  }
  if (loadReport.warningCount > kept) {
    std::fprintf(stderr, "vabrix-render: %s: warning: %u more problems of the same kinds\n",
                 name.c_str(), loadReport.warningCount - kept);
  }
}
