// vabrix-render's files: the one bounded input reader, outputs that appear only when complete
// (a temporary file or folder beside the target, renamed into place on success) and the
// loader's report as messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest song file read; larger inputs are refused before they are read in full.
inline constexpr uint64_t kLargestInput = 64ull * 1024 * 1024;

// Reads a regular file or a pipe of at most kLargestInput bytes. False with the fault
// (directories and devices are refused by name, as are larger or empty inputs).
bool readInput(const std::string& name, std::vector<uint8_t>& bytes, std::string& fault);

// Whether path may be written as an output file: a new path in an existing folder, or an
// existing regular file (which is replaced only when the output is complete). False with
// the fault (a folder, a device or other special file, a missing folder).
bool checkOutputFile(const std::string& path, std::string& fault);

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

// Checks a frame folder target: a new path or an existing folder. False with the fault.
bool checkOutputFolder(const std::string& path, std::string& fault);

// A folder of output files made beside its target, whose files are moved into the target
// (made if missing) by commit(); without commit the temporary folder and its files go.
class OutputFolder {
 public:
  explicit OutputFolder(std::string target) : target_(std::move(target)) {}
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  bool open(std::string& fault);
  // Path for a file of the given name inside the temporary folder; remembered for commit().
  std::string file(const std::string& name);
  bool commit(std::string& fault);

 private:
  std::string target_;
  std::string temporary_;
  std::vector<std::string> names_;
};

// Prints the loader's report for a song: the refusal, if any, and the warnings, each as
// "vabrix-render: NAME: ..." on standard error.
void printLoadReport(const std::string& name);
