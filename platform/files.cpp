// Files in the current directory under names that ignore letter case, and files
// replaced through a temporary file so that a failed write never costs the old one.
#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_folded(const char* a, const char* b) {
    for (; *a && fold(*a) == fold(*b); ++a, ++b) {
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
        } else if (*pattern == '?' || (*pattern && fold(*pattern) == fold(*name))) {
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

mode_t mode_for(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void sync_directory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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
    std::string binary_mode = mode;
    for (char& c : binary_mode) {
        if (c == 't') c = 'b';
    }
    return std::fopen(resolve_name(name).c_str(), binary_mode.c_str());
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
    SplitName split = split_name(target);
    int slot = claim_pending_slot(split.prefix + "." + split.base + ".XXXXXX");
    if (slot < 0) return false;
    int fd = ::mkstemp(pending_paths[slot]);
    if (fd < 0) {
        pending_in_use[slot] = 0;
        return false;
    }
    std::string temp_path = pending_paths[slot];
    std::FILE* file = ::fchmod(fd, mode_for(target)) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        ::close(fd);
        ::unlink(temp_path.c_str());
        pending_in_use[slot] = 0;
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
    bool closed = std::fclose(r.file) == 0;
    r.file = nullptr;
    ok = ok && closed && !injected_failure() &&
         std::rename(r.temp_path.c_str(), r.target.c_str()) == 0;
    if (ok) {
        sync_directory(split_name(r.target).directory);
    } else {
        ::unlink(r.temp_path.c_str());
    }
    release_pending_slot(r.temp_path);
    r.temp_path.clear();
    return ok;
}

void abandon_replacement(Replacement& r) {
    if (r.file) (void)std::fclose(r.file); // its contents are thrown away
    r.file = nullptr;
    if (r.temp_path.empty()) return;
    ::unlink(r.temp_path.c_str());
    release_pending_slot(r.temp_path);
    r.temp_path.clear();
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

} // namespace platform
