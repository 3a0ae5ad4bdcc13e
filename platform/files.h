// Files in the current directory, named as on a file system that ignores case.
//
// Every spelling of a name reaches the same file: the first entry of the
// directory, in byte order of the names, that equals the name with ASCII letters
// folded. A name that matches no entry keeps the spelling it was given.
//
// The responses file is read here and replaced files are written here, so that
// tests can make those reads and writes fail as a disk or a shrinking file does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// The spelling on disk of the file this name stands for, or the name itself.
std::string resolve_name(const char* name);

// fopen on the resolved name. "rt" and "wt" open in binary mode: the callers do
// their own CR LF handling. Only a regular file opens: a FIFO, socket, device or
// directory under the name gives null at once, without waiting for a writer.
// A mode that writes follows only the symlinks of this user or of root, at
// most 40 of them (errno EACCES or ELOOP otherwise). On failure errno says why.
std::FILE* open_file(const char* name, const char* mode);

// open_file on a path taken as it is, without matching its letter case.
std::FILE* open_regular_file(const char* path, const char* mode);

// Reads size bytes of the open file at offset with pread, retrying interrupted
// and short reads; false when reading fails (errno says why) or meets the end of
// the file first (errno 0).
bool read_file_at(int descriptor, char* destination, std::int64_t size, std::int64_t offset);

// The open file's size, found by seeking to its end; -1 when it cannot be sought
// (errno says why).
std::int64_t file_end(int descriptor);

// The system's text for an errno of the functions here; ENXIO, which they give
// for a FIFO, socket or device, reads "Not a regular file".
const char* file_error_text(int error);

// Deletes the file this name stands for; false when that fails.
bool delete_file(const char* name);

// True when a regular file matches the name; '?' and '*' are wildcards as on DOS,
// letter case is ignored, hidden (dot) files and non-regular entries never match.
bool regular_file_matches(const char* pattern);

// A file written beside its target and renamed over it only when complete, so
// that a failed write never leaves a truncated file in place of the old one.
// The new file gets the old one's owner, group and mode (set-ID bits dropped); a
// symlink of this user or of root is followed (another user's link refuses, as
// more than 40 links do) and its target replaced in the target's own directory. The
// file is unnamed (O_TMPFILE) until the commit where the file system allows it,
// so that a killed run leaves nothing; otherwise it is a hidden file beside the
// target. A hard link to the old file keeps the old text: the rename splits it.
// Where the directory refuses new files but the old file may be written, that
// file is truncated and rewritten in place instead, and standard error says so.
struct Replacement {
    std::FILE* file = nullptr;
    bool in_place = false; // the old file itself is being rewritten
    std::string temp_path; // the hidden name, or empty while the file has none
    std::string target;    // spelling on disk of the existing file, or the given
                           // name; symlinks followed
};

// Creates the temporary file; false (nothing left behind, errno saying why) when
// it cannot, and when the target is not a regular file or is one this user may
// not write.
bool begin_replacement(const char* name, Replacement& out);

// Writes bytes; false when the write fails.
bool write_replacement(Replacement& r, const void* data, std::size_t size);

// Flushes, syncs, closes and renames over the target; on any failure removes the
// temporary file, leaves the target untouched and returns false with errno set.
bool commit_replacement(Replacement& r);

// Closes and removes the temporary file; errno stays as it was.
void abandon_replacement(Replacement& r);

// Removes the temporary files of replacements still under way (on every way out
// of the program, signals included).
void remove_pending_temporary_files();

// Fault injection for tests: after n more successful write or close operations on
// replacement files, every further one fails with ENOSPC (a full disk); -1 turns
// the failures off.
void fail_file_writes_after(int n);

// Fault injection for tests, on read_file_at and file_end: after n more reads
// (system calls, on any thread) that go well, every further read fails with EIO
// (read_error), delivers at most half of what it asks for (short_reads: the
// reads still complete) or finds the end of the file (cut: a file cut short
// while it is read); seek_error makes file_end fail with EIO after n more seeks.
// none, or a negative n, turns the faults off.
enum class ReadFault { none, read_error, short_reads, cut, seek_error };
void fail_file_reads_after(int n, ReadFault fault);

} // namespace platform
