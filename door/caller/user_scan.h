// The duplicate check's pass over a user base of fixed-size records (USERS.BBS's
// 158-byte records, Synchronet's 1000-byte user.tab lines): every whole record present
// when the file was opened, one after the other in file order, each valid until the next
// is asked for. A piece shorter than a record at the end is never read; a file cut short
// while it is read ends the pass at its last whole record read. A read that fails ends
// the pass too, but is not the end of the file: read_error() tells it apart.
//
// Nearly every record of a large user base cannot match the caller's numbers, and telling
// so costs little more than reading the record. Once narrowed to a filter, a large file is
// therefore read by worker threads, each taking the next slice of records, reading it
// through its own block buffer and keeping only the records the filter may match; the
// pass hands out those, still in file order. A slice with more
// such records than a slot holds is read again, whole, by the pass itself. Small files,
// and a machine without threads to spare, are read by the pass alone, block after block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

  // The same bytes per slice (about 5 MB) and the same size of file read alone (about
  // 20 MB) for records of another size; USERS.BBS's records get the defaults above.
  static UserScanLayout for_records_of(std::size_t record_size);
};

// Whether a record may match the caller's numbers; the records it says cannot are left out.
// Called from the worker threads at once: it must only read what it holds.
using UserRecordFilter = std::function<bool(std::span<const std::uint8_t> record)>;

class UserFileScan {
 public:
  // Opens the file, which must be a regular file, through `ops` (which the workers call
  // too, from their own threads); its records are `record_size` bytes. A narrowed pass
  // divides the file as `layout` says (unset: UserScanLayout::for_records_of the size;
  // tests and fuzzing make slices tiny, so that small files take the threaded path).
  explicit UserFileScan(const std::filesystem::path& path, FileOps& ops = system_file_ops(),
                        std::size_t record_size = kUserRecordSize,
                        const std::optional<UserScanLayout>& layout = std::nullopt);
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
  // The same with any filter over the records' bytes.
  void narrow(UserRecordFilter filter);

  // The next record in file order; false at the end of the pass.
  bool next(ScannedRecord& record);
  // The errno of a read that failed and ended the pass (0 while none has).
  int read_error() const { return read_error_; }

 private:
  struct Slot;
  class Blocks;

  void start(unsigned workers);
  void work();
  // One slice's kept records into its slot; Filter tells which (a matcher's test is
  // inlined in the loop, with no call per record).
  template <class Filter>
  void fill(Slot& slot, std::uint64_t slice, Blocks& blocks, const Filter& filter);
  template <class Filter>
  void narrow_to(const Filter& filter);
  bool next_threaded(ScannedRecord& record);
  void stop_workers();

  std::size_t record_size_;
  UserScanLayout layout_;
  // A worker's reading of one slice, with the pass's filter; set before they start.
  std::function<void(Slot&, std::uint64_t, Blocks&)> fill_;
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
