// The duplicate check's pass over USERS.BBS: every whole record present when the file was
// opened, one after the other in file order, each valid until the next is asked for. A
// piece shorter than a record at the end is never read; a file cut short while it is read
// ends the pass at its last whole record read. A read that fails ends the pass too, but
// is not the end of the file: read_error() tells it apart.
//
// Nearly every record of a large user file cannot match the caller's numbers, and telling
// so costs little more than reading the record. Once narrowed to a matcher, a large file is
// therefore read by worker threads, each taking the next slice of records, reading it
// through its own block buffer and keeping only the records the matcher may match; the
// pass hands out those, still in file order. A slice with more
// such records than a slot holds is read again, whole, by the pass itself. Small files,
// and a machine without threads to spare, are read by the pass alone, block after block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "common/file_ops.h"
#include "door/caller/user_file.h"

namespace rv {

struct ScannedRecord {
  std::uint64_t index = 0;  // 0 for the file's first record
  std::span<const std::uint8_t> bytes;
};

// How a narrowed pass divides the file among threads.
struct UserScanLayout {
  std::uint64_t slice_records = 32768;   // records per slice a worker takes at a time
  std::uint64_t parallel_from = 131072;  // files with fewer records are read by the pass alone
  unsigned workers = 0;                  // 0: one per processor, at most four
  std::size_t slot_records = 256;        // records a worker keeps per slice before giving up
};

// The layout every pass started afterwards uses; tests and fuzzing make slices tiny so
// that small files take the threaded path.
void set_user_scan_layout(const UserScanLayout& layout);
UserScanLayout user_scan_layout();

class UserFileScan {
 public:
  // Opens the file, which must be a regular file, through `ops` (which the workers call
  // too, from their own threads).
  explicit UserFileScan(const std::filesystem::path& path, FileOps& ops = system_file_ops());
  ~UserFileScan();
  UserFileScan(const UserFileScan&) = delete;
  UserFileScan& operator=(const UserFileScan&) = delete;

  // False when the file could not be opened; errno then tells why.
  bool is_open() const { return fd_ >= 0; }
  std::uint64_t records() const { return records_; }  // whole records when it was opened

  // From now on the pass may leave out records that `matcher` cannot match. Only before
  // the first next(); the matcher may lose numbers later but never gain one, since the
  // records left out are judged by its numbers of now.
  void narrow(const SevenDigitMatcher& matcher);

  // The next record in file order; false at the end of the pass.
  bool next(ScannedRecord& record);
  // The errno of a read that failed and ended the pass (0 while none has).
  int read_error() const { return read_error_; }

 private:
  struct Slot;
  class Blocks;

  void start_workers(const SevenDigitMatcher& matcher, unsigned workers);
  void work(const SevenDigitMatcher& matcher);
  void fill(Slot& slot, std::uint64_t slice, const SevenDigitMatcher& matcher, Blocks& blocks);
  bool next_threaded(ScannedRecord& record);
  void stop_workers();

  UserScanLayout layout_;
  FileOps& ops_;
  int fd_ = -1;
  int read_error_ = 0;
  std::uint64_t records_ = 0;
  std::unique_ptr<Blocks> own_;  // the pass's own reading: the whole file, or a dense slice

  // The threaded pass. Slice k goes into slot k % slots_.size(); a worker takes slice k
  // only once slice k - slots_.size() has been handed out.
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t slices_ = 0, next_slice_ = 0, done_slices_ = 0;
  bool stop_ = false;
  std::uint64_t current_ = 0;  // the slice being handed out
  std::size_t at_ = 0;         // the next of its kept records
  bool in_slice_ = false;
};

}  // namespace rv
