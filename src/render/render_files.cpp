// vabrix-render's input reader, safe outputs and load messages.
#include "render/render_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "music/load_report.h"

namespace {

constexpr size_t kBlockBytes = 4u << 20;  // writes go out in blocks of this size

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISFIFO(mode)) return "is a pipe";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISREG(mode)) return "is a file";
  return "is not a regular file";
}

// The path itself, or for a symbolic link the file it names, so that a link is written
// through rather than replaced.
std::string resolved(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

bool readInput(const std::string& name, std::vector<uint8_t>& bytes, std::string& fault) {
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
  bool ok = true;
  try {
    bytes.clear();
    size_t used = 0;
    for (;;) {
      if (bytes.size() - used < 65536)
        bytes.resize(std::min<size_t>(used * 2 + 65536, kLargestInput + 1));
      if (used > kLargestInput) {
        fault = "too large (more than " + std::to_string(limitMiB) + " MiB)";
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

bool checkOutputFile(const std::string& path, std::string& fault) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      fault = std::string("will not write it: it ") + kindOf(st.st_mode);
      return false;
    }
  } else if (errno != ENOENT) {
    fault = std::strerror(errno);
    return false;
  }
  const std::string folder = folderOf(resolved(path));
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    fault = "its folder " + folder + " does not exist";
    return false;
  }
  return true;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool OutputFile::open(std::string& fault, const std::string& suffix) {
  const std::string target = resolved(target_);
  std::string pattern = folderOf(target) + "/." + baseOf(target) + ".partial-XXXXXX" + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd_ < 0) {
    fault = std::string("cannot create a file beside it: ") + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  // The permissions a new file would get (or those of the file it replaces).
  struct stat st {};
  mode_t mode = 0666;
  if (stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  fchmod(fd_, mode);
  block_.reserve(kBlockBytes);
  return true;
}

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
  if (::rename(temporary_.c_str(), resolved(target_).c_str()) != 0) {
    fault = std::string("cannot move the finished file into place: ") + std::strerror(errno);
    return false;
  }
  temporary_.clear();
  return true;
}

bool checkOutputFolder(const std::string& target, std::string& fault) {
  std::string path = target;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      fault = std::string("will not write frames into it: it ") + kindOf(st.st_mode);
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    fault = std::strerror(errno);
    return false;
  }
  const std::string folder = folderOf(path);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    fault = "its folder " + folder + " does not exist";
    return false;
  }
  return true;
}

OutputFolder::~OutputFolder() {
  if (temporary_.empty()) return;
  for (const std::string& name : names_) ::unlink((temporary_ + "/" + name).c_str());
  ::rmdir(temporary_.c_str());
}

bool OutputFolder::open(std::string& fault) {
  std::string target = target_;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  target_ = target;
  std::string pattern = folderOf(target) + "/." + baseOf(target) + ".partial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    fault = std::string("cannot create a folder beside it: ") + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  return true;
}

std::string OutputFolder::file(const std::string& name) {
  names_.push_back(name);
  return temporary_ + "/" + name;
}

bool OutputFolder::commit(std::string& fault) {
  struct stat st {};
  if (stat(target_.c_str(), &st) != 0) {
    // A new folder: the finished one takes its name (the permissions a new folder would get).
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary_.c_str(), 0777 & ~mask);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      fault = std::string("cannot move the finished folder into place: ") + std::strerror(errno);
      return false;
    }
    temporary_.clear();
    return true;
  }
  for (const std::string& name : names_) {
    const std::string to = target_ + "/" + name;
    if (lstat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      fault = to + " " + kindOf(st.st_mode);
      return false;
    }
  }
  for (const std::string& name : names_) {
    if (::rename((temporary_ + "/" + name).c_str(), (target_ + "/" + name).c_str()) != 0) {
      fault = std::string("cannot move ") + name + " into place: " + std::strerror(errno);
      return false;
    }
  }
  names_.clear();
  ::rmdir(temporary_.c_str());
  temporary_.clear();
  return true;
}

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
