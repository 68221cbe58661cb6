// libzip behind the project's ZIP interface.
#include "platform/sys/Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <optional>

#include "platform/sys/DynLib.h"
#include "platform/sys/Files.h"

namespace morvel {
namespace {

// libzip is opened when a package member or an archive is first read or
// written: linking it would load it and its compression and crypto libraries at
// every start of the program, which most starts never use.
constexpr const char* kZipFile = "libzip.so.4";

// The libzip entry points used here, one pointer for each. decltype takes the signatures from
// zip.h without referring to the functions themselves, so the compiler checks the calls while the
// program needs no link to the library.
struct ZipLib {
  decltype(&::zip_close) close = nullptr;
  decltype(&::zip_discard) discard = nullptr;
  decltype(&::zip_error_fini) error_fini = nullptr;
  decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
  decltype(&::zip_error_strerror) error_strerror = nullptr;
  decltype(&::zip_fclose) fclose = nullptr;
  decltype(&::zip_file_add) file_add = nullptr;
  decltype(&::zip_file_strerror) file_strerror = nullptr;
  decltype(&::zip_fopen_index) fopen_index = nullptr;
  decltype(&::zip_fread) fread = nullptr;
  decltype(&::zip_get_name) get_name = nullptr;
  decltype(&::zip_get_num_entries) get_num_entries = nullptr;
  decltype(&::zip_open) open = nullptr;
  decltype(&::zip_set_file_compression) set_file_compression = nullptr;
  decltype(&::zip_source_buffer) source_buffer = nullptr;
  decltype(&::zip_source_file) source_file = nullptr;
  decltype(&::zip_source_free) source_free = nullptr;
  decltype(&::zip_stat_index) stat_index = nullptr;
  decltype(&::zip_stat_init) stat_init = nullptr;
  decltype(&::zip_strerror) strerror = nullptr;
};

// All or nothing: the chain stops at the first symbol that is not found and the whole table is
// dropped, so code that holds a ZipLib never has to test a single pointer. A new member of ZipLib
// needs its own Find here, or it stays null.
std::optional<ZipLib> OpenZipLib() {
  static const DynLib* const lib = DynLib::LoadForGood(kZipFile);
  ZipLib z;
  const bool ok = lib != nullptr && lib->Find(z.close, "zip_close") && lib->Find(z.discard, "zip_discard") &&
                  lib->Find(z.error_fini, "zip_error_fini") &&
                  lib->Find(z.error_init_with_code, "zip_error_init_with_code") &&
                  lib->Find(z.error_strerror, "zip_error_strerror") && lib->Find(z.fclose, "zip_fclose") &&
                  lib->Find(z.file_add, "zip_file_add") && lib->Find(z.file_strerror, "zip_file_strerror") &&
                  lib->Find(z.fopen_index, "zip_fopen_index") && lib->Find(z.fread, "zip_fread") &&
                  lib->Find(z.get_name, "zip_get_name") && lib->Find(z.get_num_entries, "zip_get_num_entries") &&
                  lib->Find(z.open, "zip_open") && lib->Find(z.set_file_compression, "zip_set_file_compression") &&
                  lib->Find(z.source_buffer, "zip_source_buffer") && lib->Find(z.source_file, "zip_source_file") &&
                  lib->Find(z.source_free, "zip_source_free") && lib->Find(z.stat_index, "zip_stat_index") &&
                  lib->Find(z.stat_init, "zip_stat_init") && lib->Find(z.strerror, "zip_strerror");
  if (!ok) return std::nullopt;
  return z;
}

// Every libzip call goes through here. The first call loads the library and the result is kept, a
// failure too: later calls then throw ZipError again without another attempt at loading.
const ZipLib& Z() {
  static const std::optional<ZipLib> lib = OpenZipLib();
  if (!lib) throw ZipError(std::string("cannot open ") + kZipFile);
  return *lib;
}

// Text for a code from zip_open, which on failure returns no archive that could be asked for its
// error. The text is copied into a string before error_fini, because that call releases what the
// error holds.
std::string ErrorText(int code) {
  zip_error_t error;
  Z().error_init_with_code(&error, code);
  std::string text = Z().error_strerror(&error);
  Z().error_fini(&error);
  return text;
}

// Discard rather than close: the archives held this way are only read, so there is nothing to
// write back. Z() cannot throw in these deleters, since a handle to release exists only after Z()
// has succeeded.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { Z().discard(archive); }
};
struct MemberCloser {
  void operator()(zip_file_t* file) const { Z().fclose(file); }
};

// Owns a temporary file until it is renamed into place.
class TempFile {
 public:
  // The folder must already end in a separator, as the name is appended directly. Creating the
  // file in the target folder keeps the later rename within one directory, where it replaces the
  // target in one step instead of needing a copy.
  explicit TempFile(const std::string& folder) : path_(folder + ".unzip-XXXXXX") {
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) throw ZipError("cannot create a file in " + folder + ": " + std::strerror(errno));
    // mkstemp creates the file for its owner alone; the extracted file is to be readable by others
    // as well.
    fchmod(fd_, 0644);
  }
  // After an exception this closes and deletes the partial file. After RenameTo has succeeded both
  // tests fail and nothing happens, so the finished file stays.
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  void Write(const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      // The message uses errno, so no other call may come between the write and this line. A
      // result of 0 counts as a failure too, otherwise the loop would never end.
      if (n <= 0) throw ZipError("cannot write " + path_ + ": " + std::strerror(errno));
      data += n;
      size -= static_cast<size_t>(n);
    }
  }
  void RenameTo(const std::string& target) {
    int rc = close(fd_);
    // Cleared before the result is looked at: the descriptor must not be closed a second time by
    // the destructor, even when close reported an error. renamed_ is still false then, so the
    // temporary file is deleted.
    fd_ = -1;
    if (rc != 0) throw ZipError("cannot write " + target + ": " + std::strerror(errno));
    if (rename(path_.c_str(), target.c_str()) != 0)
      throw ZipError("cannot write " + target + ": " + std::strerror(errno));
    renamed_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

// The result can be joined to a file name directly. The test for an empty string comes first
// because back() needs at least one character.
std::string WithSeparator(const std::string& folder) {
  return folder.empty() || folder.back() != '/' ? folder + '/' : folder;
}

std::unique_ptr<zip_t, ArchiveCloser> OpenArchive(const std::string& zipFile) {
  int code = 0;
  // ZIP_CHECKCONS has libzip run extra consistency checks on the archive's structure, so an
  // inconsistent archive fails here, before any member is extracted.
  std::unique_ptr<zip_t, ArchiveCloser> archive(Z().open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) throw ZipError("cannot read the archive " + zipFile + ": " + ErrorText(code));
  return archive;
}

// The returned text belongs to the archive and is valid only while that stays open; the callers
// turn it into a string of their own at once.
const char* StoredName(zip_t* archive, zip_uint64_t index, const std::string& zipFile) {
  const char* stored = Z().get_name(archive, index, 0);
  if (stored == nullptr) throw ZipError("damaged archive " + zipFile + ": " + Z().strerror(archive));
  return stored;
}

constexpr uint64_t kMaxUint64 = ~uint64_t{0};

// The product, or the largest uint64_t where it would overflow. Dividing first finds the overflow
// without causing it: for a = 2^63 and b = 2 the quotient is 2^63 - 1, a is larger, and the
// maximum is returned. A wrapped product would turn a huge allowance into a tiny one.
uint64_t SaturatingProduct(uint64_t a, uint64_t b) { return b != 0 && a > kMaxUint64 / b ? kMaxUint64 : a * b; }

// Refuses to go on when writing `stillToWrite` more bytes into `dir` would leave
// less free space than the reserve. A file system that cannot tell is not checked.
void CheckRoom(const std::string& dir, uint64_t stillToWrite, const UnzipLimits& limits, const std::string& what) {
  if (limits.freeSpaceReserve == 0) return;
  const std::optional<DiskSpace> space = QueryDiskSpace(dir);
  if (!space) return;
  // The first comparison keeps the unsigned subtraction from wrapping. With 150 bytes available
  // and a reserve of 100, writing 50 more passes and 51 is refused.
  if (space->available < limits.freeSpaceReserve || space->available - limits.freeSpaceReserve < stillToWrite)
    throw ZipLimitError("not enough free space in " + dir + " for " + what);
}

// How often, in bytes written, the free space is looked at again: other programs
// write to the same file system meanwhile.
constexpr uint64_t kRoomCheckInterval = uint64_t{1} << 20;

// Writes member `index` to dir + name through a temporary file, within the limits.
// The declared sizes are checked before a byte is written and the bytes actually
// inflated while they are written, so a member that lies about its size is stopped
// at the size it declared.
void WriteMember(zip_t* archive, zip_uint64_t index, const std::string& zipFile, const std::string& dir,
                 const std::string& name, const UnzipLimits& limits) {
  const std::string what = name + " of " + zipFile;
  zip_stat_t st;
  // libzip fills in only what it knows and marks it in st.valid, so each size is tested for its
  // bit before use.
  Z().stat_init(&st);
  if (Z().stat_index(archive, index, 0, &st) != 0) throw ZipError("cannot read " + what + ": " + Z().strerror(archive));
  uint64_t cap = limits.maxSize;
  // The compressed size limits the output, but small members are spared the ratio. With 2000 bytes
  // compressed, a maxRatio of 100 and a ratioFreeSize of 1000000, the ratio gives 200000, the
  // larger 1000000 applies, and maxSize may lower it further.
  if ((st.valid & ZIP_STAT_COMP_SIZE) != 0)
    cap = std::min(cap, std::max(limits.ratioFreeSize, SaturatingProduct(st.comp_size, limits.maxRatio)));
  if ((st.valid & ZIP_STAT_SIZE) != 0) {
    if (st.size > limits.maxSize)
      throw ZipLimitError(what + " declares " + std::to_string(st.size) + " bytes, more than the " +
                          std::to_string(limits.maxSize) + " allowed");
    if (st.size > cap)
      throw ZipLimitError(what + " declares " + std::to_string(st.size) + " bytes from " +
                          std::to_string(st.comp_size) + " compressed");
    // From here the declared size is the limit. A member without one keeps the limit worked out
    // above, and the room check then asks for that whole amount.
    cap = st.size;
  }
  CheckRoom(dir, cap, limits, what);

  std::unique_ptr<zip_file_t, MemberCloser> member(Z().fopen_index(archive, index, 0));
  if (!member) throw ZipError("cannot read " + what + ": " + Z().strerror(archive));
  TempFile out(dir);
  std::vector<char> buffer(64 * 1024);
  uint64_t written = 0, nextRoomCheck = kRoomCheckInterval;
  for (;;) {
    const zip_int64_t n = Z().fread(member.get(), buffer.data(), buffer.size());
    if (n < 0) throw ZipError("damaged member " + what + ": " + Z().file_strerror(member.get()));
    if (n == 0) break;
    const auto size = static_cast<uint64_t>(n);
    // written never exceeds cap, so the subtraction cannot wrap. The test comes before the write:
    // with a cap of 100 and 90 written, a block of 10 passes and one of 11 is refused without
    // reaching the disk.
    if (size > cap - written) throw ZipLimitError(what + " inflates past " + std::to_string(cap) + " bytes");
    if (written + size >= nextRoomCheck) {
      // The current block is not written yet, so cap - written still includes it. With full 64 KiB
      // reads the first such check comes at the 16th block, when written is 983040.
      CheckRoom(dir, cap - written, limits, what);
      nextRoomCheck = written + size + kRoomCheckInterval;
    }
    out.Write(buffer.data(), static_cast<size_t>(n));
    written += size;
  }
  // Reached only when the member was read to its end; every earlier exit leaves an existing file
  // of this name as it was.
  out.RenameTo(dir + name);
}

}  // namespace

std::string SafeMemberName(std::string_view storedName) {
  size_t cut = storedName.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? storedName : storedName.substr(cut + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) return {};
  return std::string(name);
}

// Folders inside the archive are flattened. When two members share a last component, the later one
// replaces the earlier and the name is listed twice. An exception ends the run, and members
// already written stay in the folder.
std::vector<std::string> UnzipAll(const std::string& zipFile, const std::string& folder, const UnzipLimits& limits) {
  const std::string dir = WithSeparator(folder);
  auto archive = OpenArchive(zipFile);
  std::vector<std::string> written;
  const zip_int64_t count = Z().get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    std::string name = SafeMemberName(StoredName(archive.get(), index, zipFile));
    if (name.empty()) continue;
    WriteMember(archive.get(), index, zipFile, dir, name, limits);
    written.push_back(std::move(name));
  }
  return written;
}

bool UnzipMember(const std::string& zipFile, const std::string& memberName, const std::string& folder,
                 const UnzipLimits& limits) {
  // Only a bare file name can match, so "a/b.txt" returns false before the archive is even opened.
  if (memberName.empty() || SafeMemberName(memberName) != memberName) return false;
  auto archive = OpenArchive(zipFile);
  const zip_int64_t count = Z().get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // The stored name is reduced to its last component before comparing, so "b.txt" also finds
    // "a/b.txt". Case matters, and the first match in archive order wins.
    if (SafeMemberName(StoredName(archive.get(), index, zipFile)) != memberName) continue;
    WriteMember(archive.get(), index, zipFile, WithSeparator(folder), memberName, limits);
    return true;
  }
  return false;
}

struct ZipWriter::Impl {
  std::string path;
  zip_t* archive = nullptr;
  // A list, because adding to it never moves the strings already there; a vector could move them
  // and leave libzip with stale pointers.
  std::list<std::string> buffers;  // AddBytes data must live until the archive is written

  // Takes over the source: libzip owns it once file_add succeeds, and after a failure it must be
  // freed here. ZIP_FL_OVERWRITE makes a second member of the same name replace the first.
  void Add(const std::string& memberName, zip_source_t* source, ZipMethod method) {
    if (source == nullptr) throw ZipError("cannot add " + memberName + " to " + path + ": " + Z().strerror(archive));
    zip_int64_t index = Z().file_add(archive, memberName.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      Z().source_free(source);
      throw ZipError("cannot add " + memberName + " to " + path + ": " + Z().strerror(archive));
    }
    Z().set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             method == ZipMethod::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
};

ZipWriter::ZipWriter(const std::string& zipFile) : impl_(std::make_unique<Impl>()) {
  impl_->path = zipFile;
  int code = 0;
  // ZIP_TRUNCATE ignores the contents of an existing archive, but the file on disk is not replaced
  // until Commit closes the archive.
  impl_->archive = Z().open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (impl_->archive == nullptr) throw ZipError("cannot create the archive " + zipFile + ": " + ErrorText(code));
}

// The archive is still set only when Commit has not run; the added members are then dropped and
// nothing is written.
ZipWriter::~ZipWriter() {
  if (impl_->archive != nullptr) Z().discard(impl_->archive);
}

void ZipWriter::AddFile(const std::string& memberName, const std::string& sourceFile, ZipMethod method) {
  // Length -1 means up to the end of the file. libzip reads it when the archive is closed, so the
  // source file must stay in place until Commit.
  impl_->Add(memberName, Z().source_file(impl_->archive, sourceFile.c_str(), 0, -1), method);
}

void ZipWriter::AddBytes(const std::string& memberName, std::string bytes, ZipMethod method) {
  impl_->buffers.push_back(std::move(bytes));
  // The reference is to the stored copy, as libzip keeps the pointer. The final 0 tells it not to
  // free the data.
  const std::string& kept = impl_->buffers.back();
  impl_->Add(memberName, Z().source_buffer(impl_->archive, kept.data(), kept.size(), 0), method);
}

void ZipWriter::Commit() {
  if (impl_->archive == nullptr) throw ZipError("the archive " + impl_->path + " is already written");
  // A failed close leaves the archive open, so it has to be discarded here, after its error text
  // is copied. Clearing the pointer in both outcomes keeps the destructor from releasing it again
  // and makes a second Commit throw.
  if (Z().close(impl_->archive) != 0) {
    std::string why = Z().strerror(impl_->archive);
    Z().discard(impl_->archive);
    impl_->archive = nullptr;
    throw ZipError("cannot write the archive " + impl_->path + ": " + why);
  }
  impl_->archive = nullptr;
}

}  // namespace morvel
