// libzip behind the project's ZIP interface.
#include "platform/sys/Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <list>
#include <optional>

#include "platform/sys/Files.h"

namespace morvel {
namespace {

std::string ErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Owns a temporary file until it is renamed into place.
class TempFile {
 public:
  explicit TempFile(const std::string& folder) : path_(folder + ".unzip-XXXXXX") {
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) throw ZipError("cannot create a file in " + folder + ": " + std::strerror(errno));
    fchmod(fd_, 0644);
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  void Write(const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw ZipError("cannot write " + path_ + ": " + std::strerror(errno));
      data += n;
      size -= static_cast<size_t>(n);
    }
  }
  void RenameTo(const std::string& target) {
    int rc = close(fd_);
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

std::string WithSeparator(const std::string& folder) {
  return folder.empty() || folder.back() != '/' ? folder + '/' : folder;
}

std::unique_ptr<zip_t, ArchiveCloser> OpenArchive(const std::string& zipFile) {
  int code = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) throw ZipError("cannot read the archive " + zipFile + ": " + ErrorText(code));
  return archive;
}

const char* StoredName(zip_t* archive, zip_uint64_t index, const std::string& zipFile) {
  const char* stored = zip_get_name(archive, index, 0);
  if (stored == nullptr) throw ZipError("damaged archive " + zipFile + ": " + zip_strerror(archive));
  return stored;
}

constexpr uint64_t kMaxUint64 = ~uint64_t{0};

uint64_t SaturatingProduct(uint64_t a, uint64_t b) { return b != 0 && a > kMaxUint64 / b ? kMaxUint64 : a * b; }

// Refuses to go on when writing `stillToWrite` more bytes into `dir` would leave
// less free space than the reserve. A file system that cannot tell is not checked.
void CheckRoom(const std::string& dir, uint64_t stillToWrite, const UnzipLimits& limits, const std::string& what) {
  if (limits.freeSpaceReserve == 0) return;
  const std::optional<DiskSpace> space = QueryDiskSpace(dir);
  if (!space) return;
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
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0)
    throw ZipError("cannot read " + what + ": " + zip_strerror(archive));
  uint64_t cap = limits.maxSize;
  if ((st.valid & ZIP_STAT_COMP_SIZE) != 0)
    cap = std::min(cap, std::max(limits.ratioFreeSize, SaturatingProduct(st.comp_size, limits.maxRatio)));
  if ((st.valid & ZIP_STAT_SIZE) != 0) {
    if (st.size > limits.maxSize)
      throw ZipLimitError(what + " declares " + std::to_string(st.size) + " bytes, more than the " +
                          std::to_string(limits.maxSize) + " allowed");
    if (st.size > cap)
      throw ZipLimitError(what + " declares " + std::to_string(st.size) + " bytes from " +
                          std::to_string(st.comp_size) + " compressed");
    cap = st.size;
  }
  CheckRoom(dir, cap, limits, what);

  std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(archive, index, 0));
  if (!member) throw ZipError("cannot read " + what + ": " + zip_strerror(archive));
  TempFile out(dir);
  std::vector<char> buffer(64 * 1024);
  uint64_t written = 0, nextRoomCheck = kRoomCheckInterval;
  for (;;) {
    const zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
    if (n < 0) throw ZipError("damaged member " + what + ": " + zip_file_strerror(member.get()));
    if (n == 0) break;
    const auto size = static_cast<uint64_t>(n);
    if (size > cap - written) throw ZipLimitError(what + " inflates past " + std::to_string(cap) + " bytes");
    if (written + size >= nextRoomCheck) {
      CheckRoom(dir, cap - written, limits, what);
      nextRoomCheck = written + size + kRoomCheckInterval;
    }
    out.Write(buffer.data(), static_cast<size_t>(n));
    written += size;
  }
  out.RenameTo(dir + name);
}

}  // namespace

std::string SafeMemberName(std::string_view storedName) {
  size_t cut = storedName.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? storedName : storedName.substr(cut + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
    return {};
  return std::string(name);
}

std::vector<std::string> UnzipAll(const std::string& zipFile, const std::string& folder, const UnzipLimits& limits) {
  const std::string dir = WithSeparator(folder);
  auto archive = OpenArchive(zipFile);
  std::vector<std::string> written;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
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
  if (memberName.empty() || SafeMemberName(memberName) != memberName) return false;
  auto archive = OpenArchive(zipFile);
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    if (SafeMemberName(StoredName(archive.get(), index, zipFile)) != memberName) continue;
    WriteMember(archive.get(), index, zipFile, WithSeparator(folder), memberName, limits);
    return true;
  }
  return false;
}

struct ZipWriter::Impl {
  std::string path;
  zip_t* archive = nullptr;
  std::list<std::string> buffers;  // AddBytes data must live until the archive is written

  void Add(const std::string& memberName, zip_source_t* source, ZipMethod method) {
    if (source == nullptr) throw ZipError("cannot add " + memberName + " to " + path + ": " + zip_strerror(archive));
    zip_int64_t index = zip_file_add(archive, memberName.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      throw ZipError("cannot add " + memberName + " to " + path + ": " + zip_strerror(archive));
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             method == ZipMethod::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
};

ZipWriter::ZipWriter(const std::string& zipFile) : impl_(std::make_unique<Impl>()) {
  impl_->path = zipFile;
  int code = 0;
  impl_->archive = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (impl_->archive == nullptr) throw ZipError("cannot create the archive " + zipFile + ": " + ErrorText(code));
}

ZipWriter::~ZipWriter() {
  if (impl_->archive != nullptr) zip_discard(impl_->archive);
}

void ZipWriter::AddFile(const std::string& memberName, const std::string& sourceFile, ZipMethod method) {
  impl_->Add(memberName, zip_source_file(impl_->archive, sourceFile.c_str(), 0, -1), method);
}

void ZipWriter::AddBytes(const std::string& memberName, std::string bytes, ZipMethod method) {
  impl_->buffers.push_back(std::move(bytes));
  const std::string& kept = impl_->buffers.back();
  impl_->Add(memberName, zip_source_buffer(impl_->archive, kept.data(), kept.size(), 0), method);
}

void ZipWriter::Commit() {
  if (impl_->archive == nullptr) throw ZipError("the archive " + impl_->path + " is already written");
  if (zip_close(impl_->archive) != 0) {
    std::string why = zip_strerror(impl_->archive);
    zip_discard(impl_->archive);
    impl_->archive = nullptr;
    throw ZipError("cannot write the archive " + impl_->path + ": " + why);
  }
  impl_->archive = nullptr;
}

}  // namespace morvel
