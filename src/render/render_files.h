// vabrix-render's files: the one bounded input reader, outputs that appear only when complete
// (a temporary file or folder beside the target, renamed into place on success) and the
// loader's report as messages.
//
// The rules for a target (checked before any rendering):
// - A new name in an existing folder that this program may write, or an existing regular file
//   that the user may write. A file without any write permission bit (mode 444, say) is
//   read-only for everyone, root included, and is refused, as is one the user may not write.
// - Never the song being read: a target with the input's device and inode is refused, whatever
//   the path, symbolic or hard link that names it.
// - A symbolic link to a file is written through: the file it names is replaced and the link
//   stays. A symbolic link to nothing is refused (it is kept as it is).
// - Folders, devices, pipes and other special files are refused by name.
// Temporary names are ".NAME.partial-XXXXXX" beside the target, with NAME shortened as needed
// so that every name the file system takes for the target also works for its temporary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest song file read; larger inputs are refused before they are read in full.
inline constexpr uint64_t kLargestInput = 64ull * 1024 * 1024;

// Which file an input was: its device and inode, to keep an output from replacing it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;
};

// Reads a regular file or a pipe of at most kLargestInput bytes. False with the fault
// (directories and devices are refused by name, as are larger or empty inputs, and a read
// stopped by a stop signal). With `identity`, the file's device and inode are stored there.
bool readInput(const std::string& name, std::vector<uint8_t>& bytes, std::string& fault,
               FileIdentity* identity = nullptr);

// Whether path may be written as an output file by the rules above; `input` is the song being
// read, if any. False with the fault.
bool checkOutputFile(const std::string& path, std::string& fault,
                     const FileIdentity* input = nullptr);

// The file a symbolic link names (the path itself for any other path, or one not there yet).
std::string resolvedPath(const std::string& path);

// An output file written under a temporary name beside its target and renamed into place by
// commit(); anything else (a failure, or destruction without commit) removes the temporary
// file, which this program created. Writes are gathered into large blocks.
class OutputFile {
 public:
  explicit OutputFile(std::string target) : target_(std::move(target)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file; `suffix` ends its name (so that tools see the extension).
  bool open(std::string& fault, const std::string& suffix = "");
  bool write(const uint8_t* data, size_t size);
  bool commit(std::string& fault);
  const std::string& temporaryPath() const { return temporary_; }
  // The fault of the first failed write.
  const std::string& fault() const { return fault_; }

 private:
  bool flush();
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::vector<uint8_t> block_;
  std::string fault_;
};

// A private folder of this program's own, removed with everything in it on destruction unless
// released. Made as ".NAME.partial-XXXXXX" in `folder` for the target name `name`.
class TemporaryFolder {
 public:
  TemporaryFolder() = default;
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  bool create(const std::string& folder, const std::string& name, std::string& fault);
  // Made beside a target file (the file a symbolic link names), on its file system.
  bool createBeside(const std::string& target, std::string& fault);
  const std::string& path() const { return path_; }
  // The folder was renamed or removed by its owner: nothing is left to remove.
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// Moves a finished file (in a temporary folder beside the target) onto the target: the
// permissions of the file it replaces, or those a new file gets; a symbolic link is written
// through. False with the fault.
bool placeFile(const std::string& finished, const std::string& target, std::string& fault);

// Checks a frame folder target: a new name in a writable folder, or an existing folder (or a
// symbolic link to one) that may be written; a symbolic link to nothing is refused. False with
// the fault.
bool checkOutputFolder(const std::string& path, std::string& fault);

// Checks that an existing file in a frame folder may be replaced (a regular file the user may
// write; a missing one is fine). False with the fault.
bool checkReplaceable(const std::string& path, std::string& fault);

// Output files gathered in a temporary folder and moved into the target folder by commit():
// for an existing folder the temporary folder is made inside it (so that the files never
// cross a file system), for a new one beside it, and it then takes the target's name. Without
// commit the temporary folder and its files go.
class OutputFolder {
 public:
  explicit OutputFolder(std::string target) : target_(std::move(target)) {}
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  bool open(std::string& fault);
  // Path for a file of the given name inside the temporary folder; remembered for commit().
  std::string file(const std::string& name);
  bool commit(std::string& fault);

 private:
  std::string target_;
  bool existing_ = false;
  TemporaryFolder folder_;
  std::vector<std::string> names_;
};

// Prints the loader's report for a song: the refusal, if any, and the warnings, each as
// "vabrix-render: NAME: ..." on standard error.
void printLoadReport(const std::string& name);
