// Files in the current directory under names that ignore letter case, files
// replaced through a temporary file so that a failed write never costs the old
// one, and reads at an offset. Tests make reads and writes fail here.
#include "platform/files.h"

#include "platform/letter_case.h"

#include "platform/program_exit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::size_t early_writeback_size = 64 * 1024;

struct SplitName {
    std::string directory; // "." when the name has no directory part
    std::string prefix;    // what goes before an entry name to reach it
    std::string base;
};

SplitName split_name(const std::string& name) {
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {".", "", name};
    std::string prefix = name.substr(0, slash + 1);
    return {slash == 0 ? "/" : name.substr(0, slash), prefix, name.substr(slash + 1)};
}

bool equal_folded(const char* a, const char* b) {
    for (; *a && ascii_lower(*a) == ascii_lower(*b); ++a, ++b) {
    }
    return *a == *b;
}

// '*' is any run of characters, '?' exactly one; letter case is ignored.
bool wildcard_matches(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && ascii_lower(*pattern) == ascii_lower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Flags for open(2) from an fopen mode.
int open_flags(const char* mode) {
    int flags = std::strchr(mode, '+') ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
    return flags | O_CLOEXEC;
}

// True when the descriptor is a regular file, made blocking again for its reads.
bool regular_and_blocking(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return false;
    }
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Replacements under way: fixed buffers, so that a signal handler can remove the
// temporary files without allocating.
constexpr int pending_slots = 4;
constexpr std::size_t pending_path_size = 4096;
char pending_paths[pending_slots][pending_path_size];
volatile std::sig_atomic_t pending_in_use[pending_slots];

int claim_pending_slot(const std::string& path_template) {
    if (path_template.size() >= pending_path_size) return -1;
    for (int i = 0; i < pending_slots; ++i) {
        if (pending_in_use[i]) continue;
        std::memcpy(pending_paths[i], path_template.c_str(), path_template.size() + 1);
        pending_in_use[i] = 1;
        return i;
    }
    return -1;
}

void release_pending_slot(const std::string& path) {
    for (int i = 0; i < pending_slots; ++i) {
        if (pending_in_use[i] && path == pending_paths[i]) pending_in_use[i] = 0;
    }
}

int writes_before_failure = -1;

// True when the fault injection makes this write or close fail.
bool injected_failure() {
    if (writes_before_failure < 0) return false;
    if (writes_before_failure == 0) {
        errno = ENOSPC;
        return true;
    }
    --writes_before_failure;
    return false;
}

// Read faults: the reading thread and the main thread both read, so the count
// is shared between them. With no fault set a read costs one relaxed load more.
std::atomic<ReadFault> read_fault{ReadFault::none};
std::atomic<int> reads_before_fault{-1};

// True when the fault injection makes this read (or seek, for seek_error) fail.
bool read_fault_due(ReadFault kind) {
    if (read_fault.load(std::memory_order_relaxed) != kind) return false;
    int left = reads_before_fault.load();
    while (left > 0 && !reads_before_fault.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}

// pread, or the fault a test asked for.
ssize_t read_once(int descriptor, char* destination, std::int64_t size, std::int64_t offset) {
    if (read_fault.load(std::memory_order_relaxed) != ReadFault::none) {
        if (read_fault_due(ReadFault::read_error)) {
            errno = EIO;
            return -1;
        }
        if (read_fault_due(ReadFault::cut)) return 0;
        if (read_fault_due(ReadFault::short_reads)) size = std::max<std::int64_t>(size / 2, 1);
    }
    return ::pread(descriptor, destination, static_cast<std::size_t>(size), offset);
}

void close_keeping_errno(int fd) {
    int error = errno;
    ::close(fd);
    errno = error;
}

std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The most links one name may pass through, as the kernel counts them.
constexpr int max_link_hops = 40;

// True when a link with this owner may be followed: one of this user or of root.
// Another user's link could point a run of root, or of the board's sysop, at a
// file that user may not write (the kernel's rule for sticky directories).
bool link_owner_trusted(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

// Follows the symlinks from path to the file they end at (which may not exist
// yet), so that a link keeps pointing at the file that gets the new text. A link
// of another user refuses with EACCES, more than 40 links with ELOOP.
bool follow_links(std::string& path) {
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (hops == max_link_hops || !link_owner_trusted(st.st_uid)) {
            errno = hops == max_link_hops ? ELOOP : EACCES;
            return false;
        }
        char link[4096];
        ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) {
            if (length > 0) errno = ENAMETOOLONG;
            return false;
        }
        link[length] = '\0';
        path = link[0] == '/' ? std::string(link) : split_name(path).prefix + link;
    }
}

// False when the target exists but may not be replaced: not a regular file, or
// a file this user could not open for writing.
bool may_replace(const std::string& target, struct stat& old, bool& exists) {
    exists = ::stat(target.c_str(), &old) == 0;
    if (!exists) return errno == ENOENT;
    if (!S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : ENXIO;
        return false;
    }
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// An unnamed file in the directory, when the file system makes them and /proc
// can give it a name at the end; -1 otherwise. A killed run leaves nothing.
int open_unnamed(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::access(descriptor_path(fd).c_str(), F_OK) == 0) return fd;
    ::close(fd);
    return -1;
}

// A hidden file beside the target, registered so that an ending program removes it.
int open_named(const std::string& target, std::string& temp_path) {
    SplitName split = split_name(target);
    int slot = claim_pending_slot(split.prefix + "." + split.base + ".XXXXXX");
    if (slot < 0) return -1;
    int fd = ::mkstemp(pending_paths[slot]);
    if (fd < 0) {
        pending_in_use[slot] = 0;
        return -1;
    }
    temp_path = pending_paths[slot];
    return fd;
}

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Group permissions cut to what others may do: for a group that is not the old one.
mode_t group_as_others(mode_t mode) {
    return (mode & ~mode_t{070}) | (mode & 070 & ((mode & 07) << 3));
}

// Standard error is told which owner and group the new file has instead of the old.
void say_not_kept(const std::string& target, const struct stat& old, const struct stat& now,
                  mode_t mode, int reason) {
    char text[600];
    std::snprintf(text, sizeof text,
                  "%s: %.400s: owner and group %u:%u not kept (%s); written as %u:%u "
                  "with mode %04o",
                  program_invocation_short_name, target.c_str(), static_cast<unsigned>(old.st_uid),
                  static_cast<unsigned>(old.st_gid), std::strerror(reason),
                  static_cast<unsigned>(now.st_uid), static_cast<unsigned>(now.st_gid),
                  static_cast<unsigned>(mode));
    report_notice(text);
}

// The old file's owner, group and mode without set-ID bits. Where the owner or
// group cannot be kept, the new group may do no more than others, and standard
// error says so. False when the mode cannot be set.
bool keep_attributes(int fd, const struct stat& old, const std::string& target) {
    mode_t mode = old.st_mode & 01777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        int reason = errno;
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid); // the group alone, if allowed
        struct stat now;
        if (::fstat(fd, &now) != 0) return false;
        if (now.st_gid != old.st_gid) mode = group_as_others(mode);
        say_not_kept(target, old, now, mode, reason);
    }
    return ::fchmod(fd, mode) == 0;
}

// A random name for the unnamed file: six letters or digits.
std::string random_suffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(::getpid() + counter++ * 7);
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += letters[b % (sizeof letters - 1)];
    return suffix;
}

// Gives the unnamed file a hidden name beside the target, just before the rename:
// only a kill between the two can leave it behind.
bool name_unnamed_file(Replacement& r) {
    SplitName split = split_name(r.target);
    std::string source = descriptor_path(::fileno(r.file));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = split.prefix + "." + split.base + "." + random_suffix();
        int slot = claim_pending_slot(path);
        if (slot < 0) return false;
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            r.temp_path = path;
            return true;
        }
        pending_in_use[slot] = 0;
        if (errno != EEXIST) return false;
    }
    return false;
}

void sync_directory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Standard error is told that the file is rewritten where it stands.
void say_in_place(const std::string& target, int reason) {
    char text[600];
    std::snprintf(text, sizeof text,
                  "%s: %.400s: no new file can be made beside it (%s); rewritten in place, "
                  "not replaced atomically",
                  program_invocation_short_name, target.c_str(), std::strerror(reason));
    report_notice(text);
}

// A writable file in a directory that refuses new files (reason): truncated and
// rewritten through its own name, as a plain open for writing would, so that a
// failure on the way can leave it short.
bool begin_in_place(const std::string& target, const struct stat& old, Replacement& out) {
    const int reason = errno;
    int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat now;
    bool same = ::fstat(fd, &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino;
    if (!same) errno = ESTALE; // another file took the name since it was checked
    std::FILE* file =
        same && regular_and_blocking(fd) && ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        close_keeping_errno(fd);
        return false;
    }
    say_in_place(target, reason);
    out.file = file;
    out.target = target;
    out.in_place = true;
    return true;
}

} // namespace

std::string resolve_name(const char* name) {
    SplitName split = split_name(name);
    DIR* dir = ::opendir(split.directory.c_str());
    if (!dir) return name;
    std::string best;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (!equal_folded(entry->d_name, split.base.c_str())) continue;
        if (!found || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
        found = true;
    }
    ::closedir(dir);
    return found ? split.prefix + best : std::string(name);
}

std::FILE* open_file(const char* name, const char* mode) {
    return open_regular_file(resolve_name(name).c_str(), mode);
}

std::FILE* open_regular_file(const char* path, const char* mode) {
    std::string target = path;
    int flags = open_flags(mode);
    if ((flags & (O_WRONLY | O_RDWR)) != 0) {
        if (!follow_links(target)) return nullptr;
        flags |= O_NOFOLLOW; // a link put in place since is not followed
    }
    std::string binary_mode = mode;
    for (char& c : binary_mode) {
        if (c == 't') c = 'b';
    }
    int fd = ::open(target.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = regular_and_blocking(fd) ? ::fdopen(fd, binary_mode.c_str()) : nullptr;
    if (!file) close_keeping_errno(fd);
    return file;
}

bool read_file_at(int descriptor, char* destination, std::int64_t size, std::int64_t offset) {
    while (size > 0) {
        ssize_t got = read_once(descriptor, destination, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = 0;
            return false;
        }
        destination += got;
        offset += got;
        size -= got;
    }
    return true;
}

std::int64_t file_end(int descriptor) {
    if (read_fault_due(ReadFault::seek_error)) {
        errno = EIO;
        return -1;
    }
    return ::lseek(descriptor, 0, SEEK_END);
}

const char* file_error_text(int error) {
    return error == ENXIO ? "Not a regular file" : std::strerror(error);
}

bool delete_file(const char* name) {
    return ::unlink(resolve_name(name).c_str()) == 0;
}

bool regular_file_matches(const char* pattern) {
    SplitName split = split_name(pattern);
    DIR* dir = ::opendir(split.directory.c_str());
    if (!dir) return false;
    bool matched = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || !wildcard_matches(split.base.c_str(), entry->d_name)) {
            continue;
        }
        if (is_regular_file(split.prefix + entry->d_name)) {
            matched = true;
            break;
        }
    }
    ::closedir(dir);
    return matched;
}

bool begin_replacement(const char* name, Replacement& out) {
    out = Replacement{};
    std::string target = resolve_name(name);
    struct stat old;
    bool exists = false;
    if (!follow_links(target) || !may_replace(target, old, exists)) return false;
    std::string temp_path;
    int fd = open_unnamed(split_name(target).directory);
    if (fd < 0) fd = open_named(target, temp_path);
    if (fd < 0)
        return exists && (errno == EACCES || errno == EPERM) && begin_in_place(target, old, out);
    bool kept = exists ? keep_attributes(fd, old, target) : ::fchmod(fd, new_file_mode()) == 0;
    std::FILE* file = kept ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        close_keeping_errno(fd);
        if (!temp_path.empty()) ::unlink(temp_path.c_str());
        release_pending_slot(temp_path);
        return false;
    }
    out.file = file;
    out.temp_path = temp_path;
    out.target = target;
    return true;
}

bool write_replacement(Replacement& r, const void* data, std::size_t size) {
    if (!r.file || injected_failure()) return false;
    if (std::fwrite(data, 1, size, r.file) != size) return false;
    // Large writes start going to the disk now, so that the sync at the commit
    // has less left to wait for.
    if (size >= early_writeback_size && std::fflush(r.file) == 0)
        ::sync_file_range(::fileno(r.file), 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

bool commit_replacement(Replacement& r) {
    if (!r.file) return false;
    bool ok = !std::ferror(r.file) && !injected_failure() && std::fflush(r.file) == 0 &&
              ::fsync(::fileno(r.file)) == 0;
    if (ok && r.temp_path.empty() && !r.in_place) ok = name_unnamed_file(r);
    ok = std::fclose(r.file) == 0 && ok;
    r.file = nullptr;
    ok = ok && !injected_failure();
    if (ok && !r.in_place) ok = std::rename(r.temp_path.c_str(), r.target.c_str()) == 0;
    const int error = errno; // the reason of a failure, for the caller
    if (ok && !r.in_place) {
        sync_directory(split_name(r.target).directory);
    } else if (!r.temp_path.empty()) {
        ::unlink(r.temp_path.c_str());
    }
    release_pending_slot(r.temp_path);
    r.temp_path.clear();
    errno = error;
    return ok;
}

void abandon_replacement(Replacement& r) {
    int error = errno;                     // the caller reports the failure that led here
    if (r.file) (void)std::fclose(r.file); // its contents are thrown away
    r.file = nullptr;
    if (!r.temp_path.empty()) {
        ::unlink(r.temp_path.c_str());
        release_pending_slot(r.temp_path);
        r.temp_path.clear();
    }
    errno = error;
}

void remove_pending_temporary_files() {
    for (int i = 0; i < pending_slots; ++i) {
        if (!pending_in_use[i]) continue;
        ::unlink(pending_paths[i]);
        pending_in_use[i] = 0;
    }
}

void fail_file_writes_after(int n) {
    writes_before_failure = n;
}

void fail_file_reads_after(int n, ReadFault fault) {
    reads_before_fault = n;
    read_fault = n < 0 ? ReadFault::none : fault;
}

} // namespace platform
