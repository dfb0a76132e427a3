// Writing: the text goes to a fresh temporary file in the target's folder, which is synced to
// disk and then renamed over the target in one atomic step. Until that rename the target is
// untouched, so a failure or a crash at any point leaves either the old or the new file whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "IniModel.h"
#include "IniText.h"

namespace {

using ini_detail::CommentBlock;
using ini_detail::IniItem;
using ini_detail::IniSection;

#ifdef _WIN32
// The file is written byte for byte (the text already holds its "\r\n"); Windows has no
// descriptor flags to keep a file from child processes or to open a folder, and no mode bits.
constexpr int kOpenFlags = O_BINARY | O_NOINHERIT;
constexpr int kTestOpenFlags = 0;
int SyncFile(int fd) {
    return ::_commit(fd);
}
void KeepMode(int, mode_t) {}
// rename() there refuses an existing target; MoveFileEx replaces it in one step.
bool ReplaceFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
constexpr int kOpenFlags = O_CLOEXEC;
constexpr int kTestOpenFlags = O_NONBLOCK;
int SyncFile(int fd) {
    return ::fsync(fd);
}
void KeepMode(int fd, mode_t mode) {
    (void)::fchmod(fd, mode);
}
bool ReplaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}
#endif

#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

constexpr int kMaxTempTries = 1000;
constexpr std::size_t kWriteBufferSize = 16384;

// Collects text in a fixed buffer and hands it to the file descriptor whenever it is full.
// After the first failed write every further call is a no-op and ok() stays false.
class OutBuffer {
  public:
    explicit OutBuffer(int fd) : fd_(fd) {}

    void Put(std::string_view text) {
        while (!text.empty() && ok_) {
            const std::size_t n = std::min(text.size(), kWriteBufferSize - used_);
            std::memcpy(buffer_ + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
            if (used_ == kWriteBufferSize) Flush();
        }
    }
    void Line(std::string_view text) {
        Put(text);
        Put("\r\n");
    }
    // Writes out what is buffered; false on any write error so far.
    bool Flush() {
        std::size_t done = 0;
        while (ok_ && done < used_) {
            const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok_ = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
        return ok_;
    }

  private:
    int fd_;
    bool ok_ = true;
    std::size_t used_ = 0;
    char buffer_[kWriteBufferSize];
};

void WriteComments(OutBuffer& out, const CommentBlock& comments) {
    for (const std::string& line : comments)
        out.Line(line);
}

// One item line, or for values over 80 characters one line per 80-character chunk under the
// names "<name> Line0001", "<name> Line0002", ...; each chunk of a quoted item has its quotes.
void WriteItem(OutBuffer& out, const IniItem& item) {
    if (item.comments) WriteComments(out, *item.comments);
    const std::string_view name =
        std::string_view(item.name).substr(0, ini_detail::kMaxItemNameLength);
    const std::string_view quote = item.quoted ? "\"" : "";
    const std::string_view value = item.value;
    if (value.size() <= ini_detail::kMaxValueLineLength) {
        out.Put(name);
        out.Put(" = ");
        out.Put(quote);
        out.Put(value);
        out.Put(quote);
        out.Put("\r\n");
        return;
    }
    int number = 1;
    for (std::size_t at = 0; at < value.size(); at += ini_detail::kMaxValueLineLength) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%s%04d", " Line", number++);
        out.Put(name);
        out.Put(suffix);
        out.Put(" = ");
        out.Put(quote);
        out.Put(value.substr(at, ini_detail::kMaxValueLineLength));
        out.Put(quote);
        out.Put("\r\n");
    }
}

void WriteDocument(OutBuffer& out, const IniText& ini) {
    if (!ini.leadingComments.empty()) {
        WriteComments(out, ini.leadingComments);
        out.Line("");
    }
    for (const auto& section : ini.sections) {
        WriteComments(out, section->comments);
        out.Put("[");
        out.Put(section->name);
        out.Line("]");
        for (const IniItem& item : section->items) {
            if (!item.removed) WriteItem(out, item);
        }
        out.Line("");
    }
    WriteComments(out, ini.trailingComments);
}

// Step 1: the target must be a writable regular file, or creatable when missing (created and
// removed again as the test). *mode receives an existing target's permissions.
bool TargetIsWritable(const std::string& path, bool* exists, mode_t* mode) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return false;
        const int fd = ::open(path.c_str(), O_WRONLY | kTestOpenFlags | kOpenFlags);
        if (fd < 0) return false;
        ::close(fd);
        *exists = true;
        *mode = info.st_mode & 07777;
        return true;
    }
    if (errno != ENOENT) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    *exists = false;
    return true;
}

// Step 2: creates "ini$$<n>.CVI" for the first n from 0 to 999 whose name is free.
int CreateTempFile(const std::string& folderPrefix, std::string* tempPath) {
    for (int n = 0; n < kMaxTempTries; ++n) {
        *tempPath = folderPrefix + "ini$$" + std::to_string(n) + ".CVI";
        const int fd = ::open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) return -1;
    }
    return -1;
}

// Makes the rename itself durable; the new text is already in place, so failures are moot.
void SyncFolder(const std::string& folder) {
#ifdef _WIN32
    // Windows makes the rename durable itself (MOVEFILE_WRITE_THROUGH) and opens no folders.
    (void)folder;
#else
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

}  // namespace

int Ini_WriteToFile(IniText* ini, const char* path) {
    if (!ini || !path || !*path) return kIniErrBadArgument;
    try {
        const std::string target(path);
        const std::size_t slash = target.find_last_of(kPathSeparators);
        const std::string folderPrefix =
            slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : target.substr(0, slash);

        bool exists = false;
        mode_t mode = 0;
        if (!TargetIsWritable(target, &exists, &mode)) return kIniErrTargetNotWritable;

        std::string tempPath;
        const int fd = CreateTempFile(folderPrefix, &tempPath);
        if (fd < 0) return kIniErrNoTempFile;
        // The replacement keeps the permissions the old file had.
        if (exists) KeepMode(fd, mode);

        bool written = false;
        try {
            auto out = std::make_unique<OutBuffer>(fd);
            WriteDocument(*out, *ini);
            written = out->Flush() && SyncFile(fd) == 0;
        } catch (const std::bad_alloc&) {
            ::close(fd);
            ::unlink(tempPath.c_str());
            return kIniErrOutOfMemory;
        }
        if (::close(fd) != 0) written = false;
        if (!written) {
            ::unlink(tempPath.c_str());
            return kIniErrWriteFailed;
        }
        if (!ReplaceFile(tempPath, target)) {
            ::unlink(tempPath.c_str());
            return kIniErrRenameFailed;
        }
        SyncFolder(folder);
        return 0;
    } catch (const std::bad_alloc&) {
        return kIniErrOutOfMemory;
    }
}
