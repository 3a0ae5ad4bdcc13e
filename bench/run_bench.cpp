// Times the batch report ("qorplrpt -R") against `wc -l` on the same responses
// file, for boards of two shapes (a fixed population of users, and one that
// grows with the file) and several sizes made by make_board, and prints the
// medians, the throughput, the ratio to `wc -l`, the peak resident memory of the
// report and that memory per distinct answer entry in the report. Every report run is checked: exit
// status 0, a fresh QORPLRPT.TXT, and (on the first run of each size) the totals of every question
// as make_board predicted them, so that the figures are those of real, correct reports.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board_format.h"

namespace {

struct Options {
    std::string qorplrpt;
    std::string data;
    std::string make_board;
    std::vector<double> sizes;
    std::vector<std::string> shapes = {"fixed", "growing"};
    int runs = 5;
    int large_runs = 3; // for boards of 1000 MB and more
    unsigned long seed = 1;
    double timeout = 900;
    bool check = false;
    bool terminal = false;                  // also time the report on a pseudo-terminal
    bool hostile = false;                   // time the hostile boards against their ordinary twins
    std::vector<std::string> hostile_kinds; // all when empty
    std::vector<long> hostile_lines = {400000, 4000000}; // of the sized hostile kinds
};

struct RunResult {
    double seconds = 0;
    double cpu_seconds = 0;
    double main_cpu_seconds = 0;  // the main thread's: the total less the others'
    double other_cpu_seconds = 0; // the busiest other thread's, as last sampled
    long max_rss_kb = 0;
    bool ok = false;
    std::string failure;
};

struct SizeResult {
    std::string shape;
    double size_mb = 0;
    long long bytes = 0;
    long long lines = 0;
    long long counted = 0; // lines of the newest block of their user, as make_board tells
    long long entries = 0; // distinct answer entries in the report
    double report_seconds = 0;
    double report_cpu_seconds = 0;
    double main_cpu_seconds = 0;
    double other_cpu_seconds = 0;
    long long pairs = 0;         // users counted in a questionnaire, over all of them
    double terminal_seconds = 0; // 0 when not measured
    double wc_seconds = 0;
    long max_rss_kb = 0;
};

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "run_bench: %s\n", message.c_str());
    std::exit(1);
}

std::string absolute_path(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) die(path + ": " + std::strerror(errno));
    return resolved;
}

std::string own_directory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string s = path;
    return s.substr(0, s.rfind('/'));
}

std::string size_label(double size_mb) {
    char text[32];
    if (size_mb >= 1000)
        std::snprintf(text, sizeof text, "%g GB", size_mb / 1000);
    else
        std::snprintf(text, sizeof text, "%g MB", size_mb);
    return text;
}

// Fixed boards keep the directory names they had before growing ones came.
std::string board_dir(const Options& options, const std::string& shape, double size_mb) {
    char name[64];
    std::snprintf(name, sizeof name, "/%s-%gmb-seed%lu", shape == "fixed" ? "board" : shape.c_str(),
                  size_mb, options.seed);
    return options.data + name;
}

std::string board_label(const std::string& shape, double size_mb) {
    return shape + " " + size_label(size_mb);
}

enum class Console { none, terminal };

struct Child {
    pid_t pid;
    int terminal; // the pseudo-terminal's master side, or -1
};

[[noreturn]] void exec_in(const std::vector<std::string>& argv, const std::string& dir) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Starts a program in `dir`: without a terminal (standard input from /dev/null,
// output into `log`), or on a fresh 80 x 25 pseudo-terminal.
Child start_child(const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& log, Console console) {
    if (console == Console::terminal) {
        int master = -1;
        winsize size{25, 80, 0, 0};
        pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) die(std::string("forkpty: ") + std::strerror(errno));
        if (pid == 0) {
            const char* term = std::getenv("TERM");
            if (!term || !*term || std::strcmp(term, "dumb") == 0) setenv("TERM", "xterm", 1);
            exec_in(argv, dir);
        }
        return {pid, master};
    }
    pid_t pid = fork();
    if (pid < 0) die(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        exec_in(argv, dir);
    }
    return {pid, -1};
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads and drops what the child writes to its terminal, as a terminal would,
// until the child has closed it (read fails with EIO) or the time is up.
void drain_terminal(int fd, Clock::time_point start, double timeout) {
    char buffer[65536];
    for (;;) {
        int left_ms = static_cast<int>((timeout - seconds_since(start)) * 1000);
        if (left_ms <= 0) return;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left_ms) <= 0) continue;
        if (read(fd, buffer, sizeof buffer) <= 0 && errno != EINTR && errno != EAGAIN) return;
    }
}

// The processor time of each thread of a process so far (from
// /proc/PID/task/TID/schedstat, in nanoseconds), by thread ID.
void sample_thread_times(pid_t pid, std::map<long, double>& seconds) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        double nanoseconds = 0;
        if (in >> nanoseconds) seconds[std::atol(entry->d_name)] = nanoseconds / 1e9;
    }
    closedir(dir);
}

// The main thread's time (the total less the others' last samples, so it takes
// what the others did after their last sample: up to one sampling interval
// each) and the busiest other thread's.
void split_thread_times(pid_t pid, const std::map<long, double>& seconds, RunResult& result) {
    double others = 0;
    for (const auto& [thread, time] : seconds) {
        if (thread == pid) continue;
        others += time;
        result.other_cpu_seconds = std::max(result.other_cpu_seconds, time);
    }
    result.main_cpu_seconds = result.cpu_seconds - others;
}

// Waits for the child, or kills it at the time limit, sampling its threads'
// processor times every 2 ms. SIGCHLD is blocked in this process, so
// sigtimedwait wakes as soon as the child ends.
RunResult wait_child(pid_t pid, Clock::time_point start, double timeout) {
    RunResult result;
    sigset_t child_signal;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    int status = 0;
    struct rusage usage {};
    std::map<long, double> thread_seconds;
    for (;;) {
        sample_thread_times(pid, thread_seconds);
        double left = timeout - seconds_since(start);
        if (left <= 0) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            result.failure = "timed out";
            return result;
        }
        left = std::min(left, 0.002);
        timespec wait_time{static_cast<time_t>(left),
                           static_cast<long>(std::fmod(left, 1.0) * 1e9)};
        sigtimedwait(&child_signal, nullptr, &wait_time);
        if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
    }
    result.seconds = seconds_since(start);
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.max_rss_kb = usage.ru_maxrss;
    split_thread_times(pid, thread_seconds, result);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.ok = true;
    else if (WIFEXITED(status))
        result.failure = "exit status " + std::to_string(WEXITSTATUS(status));
    else
        result.failure = "killed by signal " + std::to_string(WTERMSIG(status));
    return result;
}

// Runs a program and measures its wall time, processor time and peak memory.
RunResult run_child(const std::vector<std::string>& argv, const std::string& dir,
                    const std::string& log, double timeout, Console console = Console::none) {
    Clock::time_point start = Clock::now();
    Child child = start_child(argv, dir, log, console);
    if (child.terminal >= 0) drain_terminal(child.terminal, start, timeout);
    RunResult result = wait_child(child.pid, start, timeout);
    if (child.terminal >= 0) close(child.terminal);
    return result;
}

std::map<std::string, std::string> read_summary_fields(const std::string& dir) {
    std::map<std::string, std::string> fields;
    std::ifstream in(dir + "/" + board_summary_name);
    std::string key, value;
    while (in >> key && std::getline(in, value)) {
        if (key != "expect") fields[key] = value.substr(value.find_first_not_of(' '));
    }
    return fields;
}

// A growing board's summary says "shape growing"; a fixed one's names no shape.
bool board_is_current(const Options& options, const std::string& dir, const std::string& shape,
                      double size_mb) {
    std::map<std::string, std::string> f = read_summary_fields(dir);
    return f["version"] == std::to_string(board_format_version) && f.count("size_mb") &&
           std::stod(f["size_mb"]) == size_mb && f["seed"] == std::to_string(options.seed) &&
           f["shape"] == (shape == "fixed" ? "" : shape);
}

void ensure_board(const Options& options, const std::string& dir, const std::string& shape,
                  double size_mb) {
    if (board_is_current(options, dir, shape, size_mb)) return;
    std::printf("generating %s board in %s\n", board_label(shape, size_mb).c_str(), dir.c_str());
    mkdir(dir.c_str(), 0755);
    char size[32];
    std::snprintf(size, sizeof size, "%g", size_mb);
    std::vector<std::string> argv = {options.make_board, dir, size};
    if (shape != "fixed") argv.push_back("--" + shape);
    argv.insert(argv.end(), {"--seed", std::to_string(options.seed)});
    RunResult made = run_child(argv, dir, dir + "/make_board.log", 3600);
    if (!made.ok || !board_is_current(options, dir, shape, size_mb))
        die("make_board failed for " + dir + " (" + made.failure + "), see make_board.log there");
}

struct Expectation {
    std::string key; // "%-8s %02d", as the report's key text
    long total, male, paid;
};

std::vector<Expectation> read_expectations(const std::string& dir) {
    std::vector<Expectation> list;
    std::ifstream in(dir + "/" + board_summary_name);
    std::string word, name;
    int question;
    Expectation e;
    while (in >> word) {
        if (word != "expect") {
            std::getline(in, word);
            continue;
        }
        in >> name >> question >> e.total >> e.male >> e.paid;
        char key[32];
        std::snprintf(key, sizeof key, "%-8s %02d", name.c_str(), question);
        e.key = key;
        list.push_back(e);
    }
    return list;
}

// The first answer line of a block starts with the key: name, blank, two digits, three blanks.
bool is_key_line(const std::string& line) {
    return line.size() > 14 && line[0] != ' ' && line[0] != '\f' && line[8] == ' ' &&
           std::isdigit(static_cast<unsigned char>(line[9])) &&
           std::isdigit(static_cast<unsigned char>(line[10])) && line.compare(11, 3, "   ") == 0;
}

// Column totals of every question block of the report, by key text: the line
// after the dash line that closes each block.
std::map<std::string, std::vector<long>> report_totals(const std::string& path) {
    std::map<std::string, std::vector<long>> totals;
    std::ifstream in(path, std::ios::binary);
    std::string line, key;
    bool after_dashes = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (after_dashes) {
            std::istringstream numbers(line);
            std::vector<long> five;
            long n;
            while (numbers >> n) five.push_back(n);
            totals[key] = five;
            after_dashes = false;
        } else if (line.find("----") != std::string::npos &&
                   line.find("-------") == std::string::npos) {
            after_dashes = true;
        } else if (is_key_line(line)) {
            key = line.substr(0, 11);
        }
    }
    return totals;
}

std::string number_list(const std::vector<long>& numbers) {
    std::ostringstream text;
    for (long n : numbers) text << ' ' << n;
    return text.str();
}

// Compares the report with make_board's prediction; returns the first mismatch, or "".
std::string check_report(const std::string& dir) {
    std::map<std::string, std::vector<long>> totals = report_totals(dir + "/QORPLRPT.TXT");
    for (const Expectation& e : read_expectations(dir)) {
        auto found = totals.find(e.key);
        if (found == totals.end()) return "no block for '" + e.key + "' in QORPLRPT.TXT";
        std::vector<long> want = {e.male, e.total - e.male, e.paid, e.total - e.paid, e.total};
        if (found->second != want)
            return "'" + e.key + "' totals are" + number_list(found->second) + ", expected" +
                   number_list(want);
    }
    return "";
}

// The distinct answer entries of the report: its lines with a percentage (the
// column totals under each block have none).
long long report_entries(const std::string& dir) {
    std::ifstream in(dir + "/QORPLRPT.TXT", std::ios::binary);
    long long entries = 0;
    std::string line;
    while (std::getline(in, line)) entries += line.find("%)") != std::string::npos;
    return entries;
}

// The (questionnaire, user) pairs counted: every counted user has one line of
// question 1 counted, so they are the overall totals under the blocks of
// question 1 (a block's first line has its key, "NAME     01", in columns 0 to
// 10; its totals are the line after the row of dashes).
long long report_pairs(const std::string& dir) {
    std::ifstream in(dir + "/QORPLRPT.TXT", std::ios::binary);
    long long pairs = 0;
    const std::string dash_row =
        std::string(30, ' ') + "----      ----      ----      ----      -----";
    bool first_question = false, totals_next = false;
    std::string line;
    while (std::getline(in, line)) {
        if (totals_next && first_question) {
            std::size_t last = line.find_last_of("0123456789");
            std::size_t begin = line.find_last_not_of("0123456789", last);
            if (last != std::string::npos) pairs += std::stoll(line.substr(begin + 1));
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        totals_next = line == dash_row;
        if (line.size() > 11 && line.find("%)") != std::string::npos && line[0] != ' ')
            first_question = line.compare(9, 2, "01") == 0;
    }
    return pairs;
}

// The lines that a correct report counts: one for each question of the newest
// block of every user and questionnaire.
long long counted_lines(const std::string& dir) {
    long long counted = 0;
    for (const Expectation& e : read_expectations(dir)) counted += e.total;
    return counted;
}

RunResult run_report(const Options& options, const std::string& dir, Console console) {
    std::string report = dir + "/QORPLRPT.TXT";
    std::remove(report.c_str());
    RunResult r =
        run_child({options.qorplrpt, "-R"}, dir, dir + "/qorplrpt.log", options.timeout, console);
    struct stat st {};
    if (r.ok && (stat(report.c_str(), &st) != 0 || st.st_size == 0)) {
        r.ok = false;
        r.failure = "no QORPLRPT.TXT written (see qorplrpt.log)";
    }
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long long summary_number(const std::string& dir, const char* key) {
    return std::stoll(read_summary_fields(dir)[key]);
}

// One report run, the report checked; ends the bench on failure.
RunResult checked_report_run(const Options& options, const std::string& dir, bool verify,
                             Console console = Console::none) {
    RunResult r = run_report(options, dir, console);
    if (!r.ok) die("qorplrpt -R in " + dir + ": " + r.failure);
    if (verify) {
        std::string mismatch = check_report(dir);
        if (!mismatch.empty()) die("wrong report in " + dir + ": " + mismatch);
    }
    return r;
}

SizeResult bench_size(const Options& options, const std::string& shape, double size_mb) {
    std::string dir = board_dir(options, shape, size_mb);
    ensure_board(options, dir, shape, size_mb);
    SizeResult result{shape, size_mb, summary_number(dir, "bytes"), summary_number(dir, "lines"),
                      counted_lines(dir)};
    int runs = size_mb >= 1000 ? options.large_runs : options.runs;
    std::vector<double> report_times, cpu_times, main_times, other_times, terminal_times, wc_times;
    std::vector<std::string> wc = {"wc", "-l", "qorprsps.txt"};
    run_child(wc, dir, "/dev/null", options.timeout); // brings the file into the page cache
    for (int i = 0; i < runs; ++i) {
        RunResult r = checked_report_run(options, dir, i == 0);
        if (i == 0) result.entries = report_entries(dir);
        if (i == 0) result.pairs = report_pairs(dir);
        main_times.push_back(r.main_cpu_seconds);
        other_times.push_back(r.other_cpu_seconds);
        report_times.push_back(r.seconds);
        cpu_times.push_back(r.cpu_seconds);
        result.max_rss_kb = std::max(result.max_rss_kb, r.max_rss_kb);
        RunResult w = run_child(wc, dir, "/dev/null", options.timeout);
        if (!w.ok) die("wc -l in " + dir + ": " + w.failure);
        wc_times.push_back(w.seconds);
        std::printf("  %s run %d/%d: qorplrpt %.3f s, wc -l %.3f s",
                    board_label(shape, size_mb).c_str(), i + 1, runs, r.seconds, w.seconds);
        if (options.terminal) {
            terminal_times.push_back(
                checked_report_run(options, dir, i == 0, Console::terminal).seconds);
            std::printf(", qorplrpt on a terminal %.3f s", terminal_times.back());
        }
        std::printf("\n");
    }
    result.report_seconds = median(report_times);
    result.report_cpu_seconds = median(cpu_times);
    result.main_cpu_seconds = median(main_times);
    result.other_cpu_seconds = median(other_times);
    if (options.terminal) result.terminal_seconds = median(terminal_times);
    result.wc_seconds = median(wc_times);
    return result;
}

void print_table(const Options& options, const std::vector<SizeResult>& results) {
    std::printf("\nqorplrpt -R against wc -l on the same file, median of %d runs (%d for 1 GB), "
                "nproc %ld\n\n",
                options.runs, options.large_runs, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-14s %10s %7s  %10s %8s %7s %7s %8s  %9s %8s  %7s  %9s %9s %7s %8s %6s", "board",
                "lines", "counted", "qorplrpt", "cpu", "main", "other", "MB/s", "wc -l", "MB/s",
                "ratio", "peak RSS", "entries", "B/entry", "pairs", "B/pair");
    std::printf(options.terminal ? "  %10s\n" : "\n", "terminal");
    for (const SizeResult& r : results) {
        double mb = static_cast<double>(r.bytes) / 1e6;
        double rss = static_cast<double>(r.max_rss_kb) * 1024;
        std::printf("%-14s %10lld %6.1f%%  %8.3f s %6.3f s %7.3f %7.3f %8.1f  %7.3f s %8.1f  "
                    "%6.1fx  %5.1f MiB %9lld %7.0f %8lld %6.0f",
                    board_label(r.shape, r.size_mb).c_str(), r.lines,
                    100.0 * static_cast<double>(r.counted) / static_cast<double>(r.lines),
                    r.report_seconds, r.report_cpu_seconds, r.main_cpu_seconds, r.other_cpu_seconds,
                    mb / r.report_seconds, r.wc_seconds, mb / r.wc_seconds,
                    r.report_seconds / r.wc_seconds, rss / 1048576, r.entries,
                    rss / static_cast<double>(r.entries), r.pairs,
                    rss / static_cast<double>(r.pairs));
        if (options.terminal) std::printf("  %8.3f s", r.terminal_seconds);
        std::printf("\n");
    }
    std::printf("\ncounted: lines of the newest block of their user; cpu: processor time of the\n"
                "report, main: of its main thread, other: of its busiest other thread (sampled\n"
                "every 2 ms); entries: distinct answer entries in the report; B/entry: peak\n"
                "RSS / entries; pairs: users counted in each questionnaire, summed; B/pair:\n"
                "peak RSS / pairs\n");
}

// What each entry costs beyond the fixed buffers: the growth of the peak RSS from
// one size to the next of the same shape over the growth of the entries, where
// the entries grew by a tenth at least (fewer tell only the noise of the RSS).
void print_added_entry_cost(const std::vector<SizeResult>& results) {
    for (size_t i = 1; i < results.size(); ++i) {
        const SizeResult& a = results[i - 1];
        const SizeResult& b = results[i];
        if (a.shape != b.shape || b.entries * 10 < a.entries * 11) continue;
        std::printf("  %s, %s to %s: %.0f bytes of peak RSS per added entry\n", b.shape.c_str(),
                    size_label(a.size_mb).c_str(), size_label(b.size_mb).c_str(),
                    static_cast<double>(b.max_rss_kb - a.max_rss_kb) * 1024 /
                        static_cast<double>(b.entries - a.entries));
    }
}

const SizeResult* find_size(const std::vector<SizeResult>& results, double size_mb) {
    for (const SizeResult& r : results)
        if (r.shape == "fixed" && r.size_mb == size_mb) return &r;
    return nullptr;
}

void print_target(const char* what, double value, const char* unit, double limit) {
    std::printf("  %-40s %7.2f%-4s (limit %g) %s\n", what, value, unit, limit,
                value <= limit ? "met" : "MISSED");
}

// The targets compare the fixed 100 MB and 1 GB boards; shown when both were run.
void print_targets(const std::vector<SizeResult>& results) {
    const SizeResult* mid = find_size(results, 100);
    const SizeResult* big = find_size(results, 1000);
    std::printf("\ntargets:\n");
    if (mid)
        print_target("100 MB: time / wc -l time", mid->report_seconds / mid->wc_seconds, "x", 5);
    if (big) print_target("1 GB: time / wc -l time", big->report_seconds / big->wc_seconds, "x", 5);
    if (mid && big) {
        print_target("1 GB time / 100 MB time", big->report_seconds / mid->report_seconds, "x", 12);
        print_target("1 GB peak RSS / 100 MB peak RSS",
                     static_cast<double>(big->max_rss_kb) / static_cast<double>(mid->max_rss_kb),
                     "x", 1.5);
    }
    if (big)
        print_target("1 GB peak RSS", static_cast<double>(big->max_rss_kb) / 1024, " MiB", 128);
    // On a terminal the two windows of a report run grow in six steps each, with
    // a 10 ms pause after every step; without one there is nothing to show.
    constexpr double window_pauses = 12 * 0.010;
    for (const SizeResult& r : results) {
        if (r.terminal_seconds == 0) continue;
        std::string what = board_label(r.shape, r.size_mb) + ": terminal time / headless time";
        print_target(what.c_str(), r.terminal_seconds / r.report_seconds, "x", 1.1);
        what = board_label(r.shape, r.size_mb) + ":   the same less the window pauses";
        print_target(what.c_str(), (r.terminal_seconds - window_pauses) / r.report_seconds, "x",
                     1.1);
    }
}

// Time against size on logarithmic axes: q the report on fixed boards, g on
// growing ones, w wc -l, '.' the line of linear growth from the first board.
void print_plot(const std::vector<SizeResult>& results) {
    if (results.empty()) return;
    auto [smallest, largest] = std::minmax_element(
        results.begin(), results.end(),
        [](const SizeResult& a, const SizeResult& b) { return a.size_mb < b.size_mb; });
    if (smallest->size_mb == largest->size_mb) return;
    constexpr int width = 60, height = 14;
    double x0 = std::log10(smallest->size_mb), x1 = std::log10(largest->size_mb);
    double y0 = 1e300, y1 = -1e300;
    for (const SizeResult& r : results) {
        y0 = std::min({y0, std::log10(r.wc_seconds), std::log10(r.report_seconds)});
        y1 = std::max({y1, std::log10(r.wc_seconds), std::log10(r.report_seconds)});
    }
    y0 = std::floor(y0);
    y1 = std::ceil(std::max(y1, y0 + 1));
    std::vector<std::string> grid(height, std::string(width, ' '));
    auto put = [&](double size_mb, double seconds, char mark) {
        int col =
            static_cast<int>(std::lround((std::log10(size_mb) - x0) / (x1 - x0) * (width - 1)));
        int row =
            static_cast<int>(std::lround((std::log10(seconds) - y0) / (y1 - y0) * (height - 1)));
        if (row < 0 || row >= height || col < 0 || col >= width) return;
        char& cell = grid[static_cast<size_t>(height - 1 - row)][static_cast<size_t>(col)];
        cell = (cell == ' ' || cell == '.' || cell == mark) ? mark : '*';
    };
    const SizeResult& first = results.front();
    for (int i = 0; i < width; ++i) {
        double size = std::pow(10, x0 + (x1 - x0) * i / (width - 1));
        put(size, first.report_seconds * size / first.size_mb, '.');
    }
    for (const SizeResult& r : results) {
        put(r.size_mb, r.report_seconds, r.shape == "fixed" ? 'q' : 'g');
        put(r.size_mb, r.wc_seconds, 'w');
    }
    std::printf("\ntime against size (log-log): q qorplrpt -R on fixed boards, g on growing "
                "ones,\nw wc -l, * more than one, . linear from the first board\n");
    for (int row = 0; row < height; ++row) {
        double label = std::pow(10, y1 - (y1 - y0) * row / (height - 1));
        std::string& line = grid[static_cast<size_t>(row)];
        line.erase(line.find_last_not_of(' ') + 1);
        std::printf("%9.3g s |%s\n", label, line.c_str());
    }
    std::printf("%11s+%s\n%12s%-*s%s\n", "", std::string(width, '-').c_str(), "", width - 8,
                size_label(smallest->size_mb).c_str(), size_label(largest->size_mb).c_str());
}

// Check mode: one report per shape and size, each verified; no timing.
int run_check(const Options& options) {
    for (const std::string& shape : options.shapes) {
        for (double size_mb : options.sizes) {
            std::string dir = board_dir(options, shape, size_mb);
            ensure_board(options, dir, shape, size_mb);
            RunResult r = checked_report_run(options, dir, true);
            std::printf("ok: %s board, report verified (%.3f s, %.1f MiB)\n",
                        board_label(shape, size_mb).c_str(), r.seconds,
                        static_cast<double>(r.max_rss_kb) / 1024);
        }
    }
    return 0;
}

// The hostile boards of make_board, each with its ordinary twin: the same line
// count and line lengths, ordinary texts. The first four at the line counts they
// were made for; the others at every count of --hostile-lines.
struct HostileBoard {
    std::string kind;
    long lines; // 0: make_board's own count
};

constexpr const char* fixed_count_kinds[] = {"answers", "users", "patterns", "mixed"};
constexpr const char* sized_kinds[] = {"far", "gaps", "five", "wildcards", "questionnaires"};

std::vector<HostileBoard> hostile_boards(const Options& options) {
    std::vector<HostileBoard> boards;
    auto wanted = [&](const std::string& kind) {
        return options.hostile_kinds.empty() ||
               std::find(options.hostile_kinds.begin(), options.hostile_kinds.end(), kind) !=
                   options.hostile_kinds.end();
    };
    for (const char* kind : fixed_count_kinds)
        if (wanted(kind)) boards.push_back({kind, 0});
    for (const char* kind : sized_kinds)
        for (long lines : options.hostile_lines)
            if (wanted(kind)) boards.push_back({kind, lines});
    return boards;
}

std::string twin_dir(const Options& options, const HostileBoard& board, bool hostile) {
    return options.data + "/" + (hostile ? "hostile-" : "ordinary-") + board.kind +
           (board.lines > 0 ? "-" + std::to_string(board.lines) : "") + "-seed" +
           std::to_string(options.seed);
}

void ensure_twin(const Options& options, const std::string& dir, const HostileBoard& board,
                 bool hostile) {
    std::map<std::string, std::string> f = read_summary_fields(dir);
    if (f["version"] == std::to_string(board_format_version) && f["layout"] == "2" &&
        f["hostile"] == board.kind && f["ordinary"] == (hostile ? "0" : "1") &&
        f["seed"] == std::to_string(options.seed) &&
        (board.lines == 0 || f["lines"] == std::to_string(board.lines)))
        return;
    std::printf("generating %s %s board in %s\n", hostile ? "hostile" : "ordinary",
                board.kind.c_str(), dir.c_str());
    mkdir(dir.c_str(), 0755);
    std::vector<std::string> argv = {options.make_board, dir, hostile ? "--hostile" : "--ordinary",
                                     board.kind};
    if (board.lines > 0) argv.insert(argv.end(), {"--lines", std::to_string(board.lines)});
    argv.insert(argv.end(), {"--seed", std::to_string(options.seed)});
    RunResult made = run_child(argv, dir, dir + "/make_board.log", 3600);
    if (!made.ok) die("make_board failed for " + dir + " (" + made.failure + ")");
}

// Medians of a board's report runs; a run past --timeout ends its board's runs.
struct TwinResult {
    double seconds = 0;
    double cpu_seconds = 0;
    long max_rss_kb = 0;
    bool timed_out = false;
};

TwinResult time_twin(const Options& options, const std::string& dir) {
    std::vector<double> wall, cpu;
    TwinResult result;
    for (int i = 0; i < options.runs; ++i) {
        RunResult r = run_report(options, dir, Console::none);
        if (!r.ok && r.failure == "timed out") {
            result.timed_out = true;
            return result;
        }
        if (!r.ok) die("qorplrpt -R in " + dir + ": " + r.failure);
        if (i == 0) {
            std::string mismatch = check_report(dir);
            if (!mismatch.empty()) die("wrong report in " + dir + ": " + mismatch);
        }
        wall.push_back(r.seconds);
        cpu.push_back(r.cpu_seconds);
        result.max_rss_kb = std::max(result.max_rss_kb, r.max_rss_kb);
    }
    result.seconds = median(wall);
    result.cpu_seconds = median(cpu);
    return result;
}

std::string seconds_text(const Options& options, const TwinResult& r, double seconds) {
    char text[32];
    if (r.timed_out)
        std::snprintf(text, sizeof text, ">%g s", options.timeout);
    else
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

// Times each hostile board and its twin; the hostile one is to take at most five
// times the twin's processor time and three times its peak memory.
int run_hostile(const Options& options) {
    std::printf("%-15s %8s %10s  %9s %9s  %9s %9s %7s  %9s %9s %6s\n", "board", "lines", "bytes",
                "hostile", "cpu", "ordinary", "cpu", "cpu x", "RSS", "twin RSS", "RSS x");
    bool all_met = true;
    for (const HostileBoard& board : hostile_boards(options)) {
        std::string dirs[2] = {twin_dir(options, board, true), twin_dir(options, board, false)};
        for (int t = 0; t < 2; ++t) ensure_twin(options, dirs[t], board, t == 0);
        TwinResult hostile = time_twin(options, dirs[0]);
        TwinResult ordinary = time_twin(options, dirs[1]);
        double cpu_ratio = hostile.cpu_seconds / ordinary.cpu_seconds;
        double rss_ratio =
            static_cast<double>(hostile.max_rss_kb) / static_cast<double>(ordinary.max_rss_kb);
        bool met = !hostile.timed_out && cpu_ratio <= 5 && rss_ratio <= 3;
        all_met = all_met && met;
        std::printf("%-15s %8lld %10lld  %9s %9s  %9s %9s", board.kind.c_str(),
                    summary_number(dirs[0], "lines"), summary_number(dirs[0], "bytes"),
                    seconds_text(options, hostile, hostile.seconds).c_str(),
                    seconds_text(options, hostile, hostile.cpu_seconds).c_str(),
                    seconds_text(options, ordinary, ordinary.seconds).c_str(),
                    seconds_text(options, ordinary, ordinary.cpu_seconds).c_str());
        if (hostile.timed_out)
            std::printf(" %7s  %9s %6.1fM %6s  MISSED\n", "-", "-",
                        static_cast<double>(ordinary.max_rss_kb) / 1024, "-");
        else
            std::printf(" %6.2fx  %8.1fM %8.1fM %5.2fx  %s\n", cpu_ratio,
                        static_cast<double>(hostile.max_rss_kb) / 1024,
                        static_cast<double>(ordinary.max_rss_kb) / 1024, rss_ratio,
                        met ? "met" : "MISSED");
    }
    std::printf("\nlimits: hostile cpu within 5x the twin's, peak RSS within 3x\n");
    return all_met ? 0 : 1;
}

[[noreturn]] void usage() {
    std::fprintf(
        stderr, "usage: run_bench --qorplrpt PATH --data DIR [--sizes 10,100,1000] [--runs 5]\n"
                "                 [--shapes fixed,growing] [--large-runs 3] [--seed 1]\n"
                "                 [--timeout SECONDS] [--check] [--terminal] [--hostile]\n"
                "                 [--hostile-kinds far,gaps,...] [--hostile-lines 400000,4000000]\n"
                "                 [--make-board PATH]\n"
                "  --shapes    boards of a fixed population of users, of one that grows\n"
                "              with the file, or both\n"
                "  --check     one verified report per shape and size (default sizes 1,10),\n"
                "              no timing\n"
                "  --terminal  also time the report on an 80x25 pseudo-terminal\n"
                "  --hostile   time boards written to slow the tally down against ordinary\n"
                "              boards of the same size and line count (--hostile-kinds:\n"
                "              of these kinds only; --hostile-lines: the line counts of\n"
                "              far, gaps, five, wildcards and questionnaires)\n");
    std::exit(2);
}

std::vector<std::string> parse_shapes(const std::string& list) {
    std::vector<std::string> shapes;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item != "fixed" && item != "growing") usage();
        shapes.push_back(item);
    }
    if (shapes.empty()) usage();
    return shapes;
}

std::vector<double> parse_sizes(const std::string& list) {
    std::vector<double> sizes;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        double size = std::atof(item.c_str());
        if (!(size > 0)) usage();
        sizes.push_back(size);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}

std::vector<long> parse_lines(const std::string& list) {
    std::vector<long> lines;
    for (const std::string& item : split_list(list)) {
        long count = std::atol(item.c_str());
        if (count <= 0) usage();
        lines.push_back(count);
    }
    return lines;
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--check" || arg == "--terminal" || arg == "--hostile") {
            (arg == "--check"      ? options.check
             : arg == "--terminal" ? options.terminal
                                   : options.hostile) = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        std::string value = argv[++i];
        if (arg == "--qorplrpt")
            options.qorplrpt = value;
        else if (arg == "--data")
            options.data = value;
        else if (arg == "--make-board")
            options.make_board = value;
        else if (arg == "--sizes")
            options.sizes = parse_sizes(value);
        else if (arg == "--shapes")
            options.shapes = parse_shapes(value);
        else if (arg == "--runs")
            options.runs = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--large-runs")
            options.large_runs = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--seed")
            options.seed = std::strtoul(value.c_str(), nullptr, 10);
        else if (arg == "--hostile-kinds")
            options.hostile_kinds = split_list(value);
        else if (arg == "--hostile-lines")
            options.hostile_lines = parse_lines(value);
        else if (arg == "--timeout")
            options.timeout = std::atof(value.c_str());
        else
            usage();
    }
    if (options.qorplrpt.empty() || options.data.empty()) usage();
    if (options.sizes.empty())
        options.sizes =
            options.check ? std::vector<double>{1, 10} : std::vector<double>{10, 100, 1000};
    if (options.make_board.empty()) options.make_board = own_directory() + "/make_board";
    mkdir(options.data.c_str(), 0755);
    options.data = absolute_path(options.data);
    options.qorplrpt = absolute_path(options.qorplrpt);
    options.make_board = absolute_path(options.make_board);
    return options;
}

} // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    sigset_t child_signal;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child_signal, nullptr);
    if (options.check) return run_check(options);
    if (options.hostile) return run_hostile(options);

    std::vector<SizeResult> results;
    for (const std::string& shape : options.shapes)
        for (double size_mb : options.sizes) results.push_back(bench_size(options, shape, size_mb));
    print_table(options, results);
    print_added_entry_cost(results);
    print_targets(results);
    print_plot(results);
    return 0;
}
