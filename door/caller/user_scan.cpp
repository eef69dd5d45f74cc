// Reading a user base for the duplicate check: the records in file order, in large blocks,
// large files by worker threads that keep only the records that may match.
#include "door/caller/user_scan.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>

namespace rv {

namespace {

// Every slice holds a record and every slot keeps one.
UserScanLayout usable(UserScanLayout layout) {
  layout.slice_records = std::max<std::uint64_t>(layout.slice_records, 1);
  layout.slot_records = std::max<std::size_t>(layout.slot_records, 1);
  return layout;
}

}  // namespace

UserScanLayout UserScanLayout::for_records_of(std::size_t record_size) {
  const UserScanLayout users_bbs;
  if (record_size == 0 || record_size == kUserRecordSize) return users_bbs;
  UserScanLayout layout = users_bbs;
  layout.slice_records =
      std::max<std::uint64_t>(users_bbs.slice_records * kUserRecordSize / record_size, 1);
  layout.parallel_from = users_bbs.parallel_from * kUserRecordSize / record_size;
  return layout;
}

// Records [from, to) of the file, read in blocks of whole records into a page-aligned
// buffer (the kernel copies into one several times faster than to an odd address).
class UserFileScan::Blocks {
 public:
  Blocks(FileOps& ops, int fd, std::size_t record_size)
      : ops_(ops),
        fd_(fd),
        size_(record_size),
        records_(std::max<std::size_t>(kBytes / record_size, 1)),
        buffer_(static_cast<std::uint8_t*>(
            ::operator new[](records_* record_size, std::align_val_t{kPage}))) {}
  ~Blocks() { ::operator delete[](buffer_, std::align_val_t{kPage}); }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;

  void reset(std::uint64_t from, std::uint64_t to) {
    base_ = from;
    to_ = to;
    pos_ = filled_ = 0;
    cut_ = false;
    error_ = 0;
  }

  bool next(ScannedRecord& record) {
    if (pos_ == filled_ && !refill()) return false;
    record = {base_ + pos_, {buffer_ + pos_ * size_, size_}};
    ++pos_;
    return true;
  }

  // Whether the file ended before `to`, or a read failed (error() then says why): then
  // nothing lies beyond end().
  bool cut() const { return cut_; }
  int error() const { return error_; }
  std::uint64_t end() const { return to_; }

 private:
  // 2048 of USERS.BBS's records a read (323,584 bytes), as many of other sizes as fit.
  static constexpr std::size_t kBytes = 2048 * kUserRecordSize;
  static constexpr std::size_t kPage = 4096;

  bool refill() {
    base_ += filled_;
    pos_ = filled_ = 0;
    if (base_ >= to_) return false;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(records_, to_ - base_));
    const std::size_t bytes = want * size_;
    std::size_t got = 0;
    while (got < bytes) {
      const ssize_t n =
          ops_.pread(fd_, buffer_ + got, bytes - got, static_cast<off_t>(base_ * size_ + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // Records that a failed read left whole are not handed out: what follows them is
    // unknown, and the pass ends with the error.
    filled_ = error_ != 0 ? 0 : got / size_;
    if (filled_ < want) {
      cut_ = true;
      to_ = base_ + filled_;
    }
    return filled_ > 0;
  }

  FileOps& ops_;
  int fd_;
  std::size_t size_;     // bytes a record
  std::size_t records_;  // records a read
  std::uint8_t* buffer_;
  std::uint64_t base_ = 0, to_ = 0;
  std::size_t pos_ = 0, filled_ = 0;
  bool cut_ = false;
  int error_ = 0;
};

// One slice's outcome: the records kept (bytes and indexes), or `dense` when more than
// the slot holds may match.
struct UserFileScan::Slot {
  Slot(std::size_t capacity, std::size_t record_size)
      : bytes(capacity * record_size), index(capacity) {}
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint64_t> index;
  std::size_t kept = 0;
  bool dense = false;
  int error = 0;          // errno of a read of the slice that failed
  std::uint64_t end = 0;  // the first record past what was read (the slice's end unless cut)
  std::uint64_t slice = 0;
  bool ready = false;
};

UserFileScan::UserFileScan(const std::filesystem::path& path, FileOps& ops, std::size_t record_size,
                           const std::optional<UserScanLayout>& layout)
    : record_size_(std::max<std::size_t>(record_size, 1)),
      layout_(usable(layout.value_or(UserScanLayout::for_records_of(record_size_)))),
      ops_(ops) {
  fd_ = open_regular(ops_, path.c_str(), O_RDONLY);
  if (fd_ < 0) return;
  // The whole records present now; the pass reads no further even if the file grows.
  struct stat st {};
  if (ops_.fstat(fd_, &st) != 0) {
    read_error_ = errno;
  } else if (st.st_size > 0) {
    records_ = static_cast<std::uint64_t>(st.st_size) / record_size_;
  }
  own_ = std::make_unique<Blocks>(ops_, fd_, record_size_);
  own_->reset(0, records_);
}

UserFileScan::~UserFileScan() {
  stop_workers();
  if (fd_ >= 0) ops_.close(fd_);
}

void UserFileScan::narrow(const SevenDigitMatcher& matcher) {
  narrow_to(
      [matcher](std::span<const std::uint8_t> record) { return matcher.matches_either(record); });
}

void UserFileScan::narrow(UserRecordFilter filter) {
  narrow_to(filter);
}

template <class Filter>
void UserFileScan::narrow_to(const Filter& filter) {
  if (!is_open() || !workers_.empty() || records_ < layout_.parallel_from) return;
  unsigned workers = layout_.workers;
  if (workers == 0) workers = std::min(std::thread::hardware_concurrency(), 4u);
  const std::uint64_t slices = (records_ + layout_.slice_records - 1) / layout_.slice_records;
  workers = static_cast<unsigned>(std::min<std::uint64_t>(workers, slices));
  if (workers < 2) return;
  slices_ = slices;
  fill_ = [this, filter](Slot& slot, std::uint64_t slice, Blocks& blocks) {
    fill(slot, slice, blocks, filter);
  };
  start(workers);
}

void UserFileScan::start(unsigned workers) {
  for (unsigned k = 0; k < 2 * workers; ++k)
    slots_.push_back(std::make_unique<Slot>(layout_.slot_records, record_size_));
  // The workers start with every signal blocked, so that the signals meant for the door
  // (a stop, a terminal's) keep going to the door's own thread.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  try {
    workers_.reserve(workers);
    for (unsigned k = 0; k < workers; ++k) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No threads to be had: the pass reads the file alone, as for a small file.
    stop_workers();
    slots_.clear();
    slices_ = 0;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void UserFileScan::stop_workers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void UserFileScan::work() {
  Blocks blocks(ops_, fd_, record_size_);
  for (;;) {
    std::uint64_t slice;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] {
        return stop_ || next_slice_ >= slices_ || next_slice_ < done_slices_ + slots_.size();
      });
      if (stop_ || next_slice_ >= slices_) return;
      slice = next_slice_++;
    }
    Slot& slot = *slots_[slice % slots_.size()];
    fill_(slot, slice, blocks);
    {
      std::lock_guard lock(mutex_);
      slot.slice = slice;
      slot.ready = true;
    }
    changed_.notify_all();
  }
}

template <class Filter>
void UserFileScan::fill(Slot& slot, std::uint64_t slice, Blocks& blocks, const Filter& filter) {
  const std::uint64_t from = slice * layout_.slice_records;
  const std::uint64_t to = std::min(records_, from + layout_.slice_records);
  const std::size_t capacity = slot.index.size();
  slot.kept = 0;
  slot.dense = false;
  slot.error = 0;
  blocks.reset(from, to);
  for (ScannedRecord record; blocks.next(record);) {
    if (!filter(record.bytes)) continue;
    if (slot.kept == capacity) {
      slot.dense = true;
      break;
    }
    std::memcpy(slot.bytes.data() + slot.kept * record_size_, record.bytes.data(), record_size_);
    slot.index[slot.kept++] = record.index;
  }
  slot.error = blocks.error();
  slot.end = slot.dense ? to : blocks.end();
}

bool UserFileScan::next(ScannedRecord& record) {
  if (!is_open() || read_error_ != 0) return false;
  if (slices_ == 0) {
    if (own_->next(record)) return true;
    read_error_ = own_->error();
    return false;
  }
  return next_threaded(record);
}

bool UserFileScan::next_threaded(ScannedRecord& record) {
  while (current_ < slices_) {
    Slot& slot = *slots_[current_ % slots_.size()];
    if (!in_slice_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return slot.ready && slot.slice == current_; });
      lock.unlock();
      in_slice_ = true;
      at_ = 0;
      if (slot.dense)
        own_->reset(current_ * layout_.slice_records,
                    std::min(records_, (current_ + 1) * layout_.slice_records));
    }
    bool cut;
    int error;
    if (slot.dense) {
      if (own_->next(record)) return true;
      cut = own_->cut();
      error = own_->error();
    } else {
      // A slice whose reading failed hands out nothing: its records may not all be known.
      error = slot.error;
      if (error == 0 && at_ < slot.kept) {
        record = {slot.index[at_], {slot.bytes.data() + at_ * record_size_, record_size_}};
        ++at_;
        return true;
      }
      cut = slot.end < std::min(records_, (current_ + 1) * layout_.slice_records);
    }
    // The slice is handed out: its slot takes a later one.
    {
      std::lock_guard lock(mutex_);
      slot.ready = false;
      ++done_slices_;
    }
    changed_.notify_all();
    in_slice_ = false;
    ++current_;
    if (error != 0) read_error_ = error;
    if (cut || error != 0) current_ = slices_;  // the file ended there, or its reading did
  }
  return false;
}

}  // namespace rv
