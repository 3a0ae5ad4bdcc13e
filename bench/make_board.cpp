// Generates a board directory for the report benchmark: the polls message file
// "qorpolls.mcv", the template file "QORPLRPT.SPC", the responses file
// "qorprsps.txt" of about the requested size, and "board.txt", a summary with
// the counts that a correct report must show for every question.
//
// Two shapes of board, both with a fixed vocabulary of free-text answers drawn
// from the seed, and both written in time order, so that a smaller board is the
// beginning of a larger one made with the same seed:
// - fixed: a fixed population of users; the size only decides how many years of
//   visits the responses file holds. Every year each user answers each of the
//   questionnaires they follow 1 to 3 times, each time as a block of lines in
//   question order, at a random moment of the year.
// - growing (--growing): a new user joins for every 12 KB or so of the file and
//   answers every questionnaire 1 to 3 times soon after, so the population grows
//   with the file and about half the lines are the newest block of their user.

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "board_format.h"

namespace {

constexpr int user_count = 15000;
constexpr int vocabulary_size = 40000;
constexpr int questionnaire_count = 10;
constexpr int message_count = 14 + questionnaire_count * 20;

// wyrand: small and fast, good enough for test data.
struct Rng {
    uint64_t state;
    uint64_t next() {
        state += 0xa0761d6478bd642fULL;
        __uint128_t t = static_cast<__uint128_t>(state) * (state ^ 0xe7037ed1a0b428dbULL);
        return static_cast<uint64_t>(t >> 64) ^ static_cast<uint64_t>(t);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(((next() >> 32) * n) >> 32); }
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1p-53 < p; }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
};

uint64_t mix(uint64_t a, uint64_t b) {
    uint64_t z = a * 0x9e3779b97f4a7c15ULL + b;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

template <size_t N> std::string_view pick(Rng& rng, const char* const (&list)[N]) {
    return list[rng.below(N)];
}

// Question kinds, one letter each in Questionnaire::kinds:
// Y yes/no, C choice a-d, E choice a-e, R rating 1-5, G age,
// T free text without template, P free text with a few patterns and no catch-all.
struct Questionnaire {
    const char* name;
    const char* title;
    const char* kinds;
    double followers; // share of the users who answer it every year
};

constexpr Questionnaire questionnaires[questionnaire_count] = {
    {"FAVFOOD", "Favourite food", "TYCRTPYCTRYT", 0.70},
    {"MOVIES", "Movies and TV", "TRRYTCERTYRTTCYRTGPT", 0.55},
    {"SYSOPPOL", "Rate your sysop", "YYCRTYET", 0.35},
    {"HARDWARE", "Your computer", "CYTTRYCETYPTRYG", 0.50},
    {"MODEMS", "Modems and speeds", "CYRTEY", 0.30},
    {"GAMES", "Door games", "TYRTCTRPYTETRYCTTRYG", 0.60},
    {"MUSIC", "Music", "TPRYCTTRYG", 0.45},
    {"BBSLIFE", "Life on the board", "YGTRCYT", 0.40},
    {"SPORTS", "Sports", "TYCRTTYERPTYRCTY", 0.35},
    {"ELECTION", "Board election", "CEYT", 0.25},
};

int question_count(int slot) {
    return static_cast<int>(std::strlen(questionnaires[slot].kinds));
}

const char* template_for(char kind) {
    switch (kind) {
    case 'Y':
        return "y* n* *";
    case 'C':
        return "a b c d *";
    case 'E':
        return "a b c d e *";
    case 'R':
        return "1 2 3 4 5 *";
    case 'G':
        return "1@ 2@ 3@ 4@ 5@ 6@ 7@ *";
    case 'P':
        return "*pizza* *modem* *amiga* *doom*";
    default:
        return nullptr;
    }
}

const char* prompt_for(char kind) {
    switch (kind) {
    case 'Y':
        return "Answer Y)es or N)o: ";
    case 'C':
        return "Pick one of a) b) c) d): ";
    case 'E':
        return "Pick one of a) b) c) d) e): ";
    case 'R':
        return "Rate it from 1 (awful) to 5 (great): ";
    case 'G':
        return "How old are you? ";
    default:
        return "Tell us in your own words: ";
    }
}

struct User {
    char id[24];
    char sex;         // 'M' or 'F'
    bool paid;        // changes now and then from one year to the next
    uint16_t follows; // bit s: answers questionnaire s every year
    int birth_age;    // age in the first year
    uint64_t taste;   // seed of the user's usual answers
};

// What the newest block of one user for one questionnaire holds, for the summary.
struct LatestBlock {
    uint8_t length = 0; // questions 1..length; 0 before the first block
    bool paid = false;
    uint32_t one_code_lines = 0; // bit q-1: the line of question q carried the payment code only
};

struct Board {
    Rng rng;
    std::vector<User> users;
    std::vector<std::string> vocabulary;
    std::vector<LatestBlock> latest; // user × questionnaire
    int year = 0;
};

constexpr const char* first_names[] = {
    "JOHN",  "MARY",   "DAVE",  "LINDA", "MIKE",  "SUSAN", "PAUL",   "KAREN", "MARK",   "LISA",
    "STEVE", "NANCY",  "BRIAN", "DONNA", "KEVIN", "SANDY", "GARY",   "JULIE", "TOM",    "ANNE",
    "RICK",  "DEBBIE", "JEFF",  "CAROL", "SCOTT", "ELLEN", "BILL",   "KATHY", "ERIC",   "LAURA",
    "DAN",   "AMY",    "JIM",   "TINA",  "ROB",   "HEIDI", "ALAN",   "JOAN",  "WAYNE",  "RUTH",
    "CHRIS", "PAM",    "FRANK", "DIANE", "GREG",  "BETH",  "TONY",   "ROSE",  "DOUG",   "JANET",
    "LARRY", "GAIL",   "KEITH", "IRENE", "ROGER", "EVE",   "CARL",   "JUNE",  "RANDY",  "NORA",
    "PETE",  "MEG",    "JERRY", "ALICE", "TERRY", "FRAN",  "DENNIS", "HOLLY", "WALTER", "IDA",
};
constexpr const char* last_names[] = {
    "SMITH",    "JONES",   "BROWN",    "MILLER",  "DAVIS",     "WILSON",   "MOORE",    "TAYLOR",
    "WHITE",    "HARRIS",  "MARTIN",   "CLARK",   "LEWIS",     "WALKER",   "HALL",     "ALLEN",
    "YOUNG",    "KING",    "WRIGHT",   "HILL",    "SCOTT",     "GREEN",    "ADAMS",    "BAKER",
    "NELSON",   "CARTER",  "MITCHELL", "ROBERTS", "TURNER",    "PHILLIPS", "CAMPBELL", "PARKER",
    "EVANS",    "EDWARDS", "COLLINS",  "STEWART", "MORRIS",    "ROGERS",   "REED",     "COOK",
    "MORGAN",   "BELL",    "MURPHY",   "BAILEY",  "COOPER",    "HOWARD",   "WARD",     "COX",
    "PETERSON", "GRAY",    "JAMES",    "WATSON",  "BROOKS",    "KELLY",    "SANDERS",  "PRICE",
    "BENNETT",  "WOOD",    "BARNES",   "ROSS",    "HENDERSON", "COLEMAN",  "JENKINS",
};
constexpr const char* handle_parts[] = {
    "DARK",  "STAR", "COOL",   "DUDE",   "ACID",   "BYTE",   "NIGHT", "HAWK",   "CYBER",  "PUNK",
    "ZERO",  "ROCK", "IRON",   "WOLF",   "SHADOW", "BLADE",  "ZAP",   "MASTER", "PHREAK", "DOOM",
    "RED",   "FOX",  "SILVER", "SURFER", "TURBO",  "PASCAL", "MEGA",  "BIT",    "NEON",   "GHOST",
    "LASER", "KID",  "VIPER",  "STORM",  "CODE",   "RIDER",  "MODEM", "MAGE",   "DRAGON", "LORD",
};

std::string make_user_id(Rng& rng) {
    std::string id;
    uint32_t form = rng.below(10);
    if (form < 5) {
        id = std::string(pick(rng, first_names)) + "_" + std::string(pick(rng, last_names));
    } else {
        id = std::string(pick(rng, handle_parts)) + std::string(pick(rng, handle_parts));
        if (form >= 8) id += std::to_string(rng.below(100));
    }
    return id;
}

void add_user(Board& board, const std::string& id) {
    User user{};
    std::memcpy(user.id, id.c_str(), id.size() + 1);
    user.sex = board.rng.chance(0.75) ? 'M' : 'F';
    user.paid = board.rng.chance(0.3);
    for (int s = 0; s < questionnaire_count; ++s) {
        if (board.rng.chance(questionnaires[s].followers)) user.follows |= 1u << s;
    }
    user.birth_age = 12 + static_cast<int>(board.rng.below(50));
    user.taste = board.rng.next();
    board.users.push_back(user);
}

void make_users(Board& board) {
    std::unordered_set<std::string> taken;
    while (static_cast<int>(board.users.size()) < user_count) {
        std::string id = make_user_id(board.rng);
        if (id.size() >= sizeof(User::id) || !taken.insert(id).second) continue;
        add_user(board, id);
    }
    board.latest.assign(static_cast<size_t>(user_count) * questionnaire_count, LatestBlock{});
}

constexpr const char* adjectives[] = {
    "cold",   "hot",    "old",     "new",    "cheap",    "fast",   "slow",    "big",
    "little", "spicy",  "sweet",   "greasy", "fresh",    "stale",  "real",    "fake",
    "great",  "lousy",  "awesome", "boring", "classic",  "modern", "shiny",   "rusty",
    "loud",   "quiet",  "used",    "broken", "homemade", "frozen", "italian", "french",
    "german", "texan",  "extra",   "double", "plain",    "fancy",  "smoky",   "crispy",
    "soggy",  "warm",   "dark",    "light",  "strong",   "weak",   "red",     "green",
    "blue",   "yellow", "golden",  "silver", "secret",   "famous", "weird",   "funny",
};
constexpr const char* nouns[] = {
    "pizza",    "burger",   "taco",    "salad",    "chili",   "pasta",    "steak",    "sushi",
    "noodles",  "soup",     "fries",   "donuts",   "coffee",  "cola",     "beer",     "tea",
    "pie",      "cake",     "cookies", "popcorn",  "nachos",  "hotdogs",  "bagels",   "waffles",
    "pancakes", "chicken",  "fish",    "shrimp",   "modem",   "amiga",    "atari",    "commodore",
    "doom",     "tetris",   "zork",    "keyboard", "monitor", "joystick", "printer",  "floppy",
    "harddisk", "mouse",    "sysop",   "board",    "door",    "ansi",     "netmail",  "echomail",
    "upload",   "download", "zmodem",  "kermit",   "xmodem",  "baud",     "phone",    "bill",
    "guitar",   "drums",    "piano",   "radio",    "tape",    "record",   "band",     "movie",
    "sequel",   "cartoon",  "western", "comedy",   "horror",  "musical",  "football", "baseball",
    "hockey",   "soccer",   "golf",    "tennis",   "bowling", "chess",    "poker",    "bridge",
    "garden",   "truck",    "car",     "bike",     "dog",     "cat",      "parrot",   "weekend",
    "summer",   "winter",   "holiday", "job",      "school",  "teacher",  "boss",     "wife",
    "husband",  "kids",     "mom",     "dad",      "grandma", "neighbor", "city",     "farm",
    "beach",
};

std::string make_phrase(Rng& rng) {
    std::string a(pick(rng, adjectives)), n(pick(rng, nouns)), m(pick(rng, nouns));
    switch (rng.below(7)) {
    case 0:
        return a + " " + n;
    case 1:
        return n + " and " + m;
    case 2:
        return n + " with " + m;
    case 3:
        return "my " + a + " " + n;
    case 4:
        return a + " " + n + " and " + m;
    case 5:
        return "no " + n + ", just " + m;
    default:
        return "I like " + a + " " + n;
    }
}

// Mixed letter case, and now and then a '*' or '@' that makes the stored answer
// act as a pattern for later answers.
std::string vary_phrase(Rng& rng, std::string text) {
    uint32_t c = rng.below(10);
    if (c < 3) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (c == 3) {
        for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    uint32_t special = rng.below(1000);
    if (special == 0) text = "*" + text + "*";
    if (special == 1) text += " @home";
    if (special == 2) text = "5* " + text;
    return text;
}

void make_vocabulary(Board& board) {
    std::unordered_set<std::string> taken;
    while (static_cast<int>(board.vocabulary.size()) < vocabulary_size) {
        std::string text = vary_phrase(board.rng, make_phrase(board.rng));
        if (text.size() > 34 || !taken.insert(text).second) continue;
        board.vocabulary.push_back(text);
    }
}

// A few answers are very common, most are rare.
const std::string& free_text(Board& board, const User& user, int slot, int q) {
    uint64_t r = board.rng.chance(0.4) ? mix(user.taste, slot * 20 + q) : board.rng.next();
    double u = static_cast<double>(r >> 11) * 0x1p-53;
    return board.vocabulary[static_cast<size_t>(u * u * u * vocabulary_size)];
}

constexpr const char* yes_words[] = {"y", "Y", "yes", "Yes", "YES", "yep", "Yeah"};
constexpr const char* no_words[] = {"n", "N", "no", "No", "NO", "nope", "Nah"};
constexpr const char* odd_words[] = {"maybe",     "dunno",    "?",
                                     "sometimes", "Not sure", "ask me later"};
constexpr const char* odd_ratings[] = {"5 stars", "10", "3/5", "*****", "0", "meh"};
constexpr const char* odd_choices[] = {"x", "none", "all of them", "a and b", "f", "?"};

// The user's usual choice among n, kept from year to year, with a change of mind now and then.
uint32_t usual_choice(Board& board, const User& user, int slot, int q, uint32_t n) {
    if (board.rng.chance(0.2)) return board.rng.below(n);
    return static_cast<uint32_t>(mix(user.taste, slot * 20 + q + 1000) % n);
}

std::string choice_answer(Board& board, const User& user, int slot, int q, uint32_t letters) {
    if (board.rng.chance(0.03)) return std::string(pick(board.rng, odd_choices));
    char letter = static_cast<char>('a' + usual_choice(board, user, slot, q, letters));
    if (board.rng.chance(0.5)) letter = static_cast<char>(std::toupper(letter));
    return std::string(1, letter);
}

std::string answer_for(Board& board, const User& user, int slot, int q) {
    Rng& rng = board.rng;
    switch (questionnaires[slot].kinds[q - 1]) {
    case 'Y':
        if (rng.chance(0.03)) return std::string(pick(rng, odd_words));
        return std::string(usual_choice(board, user, slot, q, 2) ? pick(rng, yes_words)
                                                                 : pick(rng, no_words));
    case 'C':
        return choice_answer(board, user, slot, q, 4);
    case 'E':
        return choice_answer(board, user, slot, q, 5);
    case 'R':
        if (rng.chance(0.03)) return std::string(pick(rng, odd_ratings));
        return std::to_string(1 + usual_choice(board, user, slot, q, 5));
    case 'G':
        return std::to_string(user.birth_age + board.year);
    default:
        return free_text(board, user, slot, q);
    }
}

// Buffered output of the responses file.
struct Output {
    FILE* file;
    std::vector<char> buffer = std::vector<char>(1 << 22);
    size_t used = 0;
    uint64_t bytes = 0;
    uint64_t lines = 0;

    void flush() {
        if (used && std::fwrite(buffer.data(), 1, used, file) != used) {
            std::perror("make_board: write");
            std::exit(1);
        }
        used = 0;
    }
    char* reserve(size_t n) {
        if (buffer.size() - used < n) flush();
        return buffer.data() + used;
    }
    void commit(int n) {
        used += static_cast<size_t>(n);
        bytes += static_cast<uint64_t>(n);
        ++lines;
    }
};

// One response line: name in columns 0-7, number, user-ID, sex code in column 41,
// payment code in column 43, answer from column 45. A question left unanswered
// gives a line without answer; now and then one with the payment code only.
bool write_line(Output& out, Board& board, const User& user, int slot, int q, bool paid) {
    char* p = out.reserve(256);
    const char* name = questionnaires[slot].name;
    char pay = paid ? 'P' : 'F';
    int n;
    bool one_code = false;
    uint32_t shape = board.rng.below(100);
    if (shape == 0) {
        n = std::snprintf(p, 256, "%-8s%02d %-30s  %c\r\n", name, q, user.id, pay);
        one_code = true;
    } else if (shape == 1) {
        n = std::snprintf(p, 256, "%-8s%02d %-30s%c %c\r\n", name, q, user.id, user.sex, pay);
    } else {
        std::string answer = answer_for(board, user, slot, q);
        n = std::snprintf(p, 256, "%-8s%02d %-30s%c %c %s\r\n", name, q, user.id, user.sex, pay,
                          answer.c_str());
    }
    out.commit(n);
    return one_code;
}

// One visit: questions 1 to k of the questionnaire, k short of the end when the
// user gave up half-way.
void write_block(Output& out, Board& board, int user_index, int slot) {
    const User& user = board.users[static_cast<size_t>(user_index)];
    int count = question_count(slot);
    int last = count;
    if (count > 1 && board.rng.chance(0.08))
        last = 1 + static_cast<int>(board.rng.below(count - 1));
    LatestBlock block;
    block.length = static_cast<uint8_t>(last);
    block.paid = user.paid;
    for (int q = 1; q <= last; ++q) {
        if (write_line(out, board, user, slot, q, user.paid)) block.one_code_lines |= 1u << (q - 1);
    }
    board.latest[static_cast<size_t>(user_index) * questionnaire_count + slot] = block;
}

struct Visit {
    int user;
    int slot;
};

std::vector<Visit> plan_year(Board& board) {
    std::vector<Visit> visits;
    for (int u = 0; u < user_count; ++u) {
        User& user = board.users[static_cast<size_t>(u)];
        if (board.year > 0 && board.rng.chance(0.05)) user.paid = !user.paid;
        for (int s = 0; s < questionnaire_count; ++s) {
            if (!(user.follows & (1u << s))) continue;
            uint32_t r = board.rng.below(10);
            int times = r < 6 ? 1 : r < 9 ? 2 : 3;
            for (int t = 0; t < times; ++t) visits.push_back({u, s});
        }
    }
    for (size_t i = visits.size(); i > 1; --i) std::swap(visits[i - 1], visits[board.rng.below(i)]);
    return visits;
}

// Writes years of visits until the file holds at least `target` bytes; returns
// the number of years written, the last one in part.
double write_responses(Output& out, Board& board, uint64_t target) {
    for (board.year = 0;; ++board.year) {
        std::vector<Visit> visits = plan_year(board);
        for (size_t i = 0; i < visits.size(); ++i) {
            if (out.bytes >= target)
                return board.year + static_cast<double>(i) / static_cast<double>(visits.size());
            write_block(out, board, visits[i].user, visits[i].slot);
        }
    }
}

// Growing boards: user n joins at step n and makes each of their visits (every
// questionnaire 1 to 3 times) at a random moment of the next visit_window steps.
// The names run out long before the users do: a name already taken gets the
// user's number after a dot, which no drawn name holds.
constexpr int visit_window = 100;

struct TimedVisit {
    double time;
    Visit visit;
    bool operator>(const TimedVisit& other) const { return time > other.time; }
};

using VisitQueue = std::priority_queue<TimedVisit, std::vector<TimedVisit>, std::greater<>>;

void join_user(Board& board, std::unordered_set<std::string>& taken, int step, VisitQueue& queue) {
    std::string id = make_user_id(board.rng);
    if (!taken.insert(id).second) {
        id.push_back('.');
        id += std::to_string(step);
    }
    if (id.size() >= sizeof(User::id)) {
        std::fprintf(stderr, "make_board: too many users for their IDs\n");
        std::exit(1);
    }
    add_user(board, id);
    board.latest.resize(board.users.size() * questionnaire_count);
    for (int s = 0; s < questionnaire_count; ++s) {
        int times = 1 + static_cast<int>(board.rng.below(3));
        for (int t = 0; t < times; ++t)
            queue.push({step + board.rng.unit() * visit_window, {step, s}});
    }
}

// Writes visits in time order until the file holds at least `target` bytes.
void write_growing_responses(Output& out, Board& board, uint64_t target) {
    std::unordered_set<std::string> taken;
    VisitQueue queue;
    for (int step = 0;; ++step) {
        join_user(board, taken, step, queue);
        for (; !queue.empty() && queue.top().time < step + 1; queue.pop()) {
            if (out.bytes >= target) return;
            write_block(out, board, queue.top().visit.user, queue.top().visit.slot);
        }
    }
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

std::vector<std::string> polls_messages() {
    std::vector<std::string> messages(message_count);
    messages[0] = "Polls and questionnaires";
    messages[1] = "Thank you for answering!";
    messages[2] = "Which questionnaire would you like to answer? ";
    messages[3] = "You have answered this one before; your new answers replace the old ones.";
    for (int s = 0; s < questionnaire_count; ++s) {
        const Questionnaire& qn = questionnaires[s];
        messages[static_cast<size_t>(4 + s)] = qn.name;
        for (int q = 1; q <= question_count(s); ++q) {
            messages[static_cast<size_t>(14 + s * 20 + q - 1)] =
                std::string("\x1b[1;36m") + qn.title + "\x1b[0m, question " + std::to_string(q) +
                "\r\n" + prompt_for(qn.kinds[q - 1]);
        }
    }
    return messages;
}

// The message file: the texts, each with its NUL; a length table; the pointer
// array of M + 1 positions; the language-name list; the 16-byte variables block.
std::string polls_message_file() {
    std::vector<std::string> messages = polls_messages();
    std::string file, lengths, pointers;
    for (const std::string& text : messages) {
        put32(pointers, static_cast<uint32_t>(file.size()));
        put16(lengths, static_cast<uint16_t>(text.size() + 1));
        file += text;
        file.push_back('\0');
    }
    put32(pointers, static_cast<uint32_t>(file.size()));
    uint32_t length_table = static_cast<uint32_t>(file.size());
    file += lengths;
    uint32_t pointer_array = static_cast<uint32_t>(file.size());
    file += pointers;
    uint32_t language_list = static_cast<uint32_t>(file.size());
    file += std::string("English", 8);
    put32(file, language_list);
    put32(file, length_table);
    put32(file, pointer_array);
    put16(file, 1);
    put16(file, static_cast<uint16_t>(message_count));
    return file;
}

std::string template_file() {
    std::string text;
    char line[128];
    for (int s = 0; s < questionnaire_count; ++s) {
        for (int q = 1; q <= question_count(s); ++q) {
            const char* patterns = template_for(questionnaires[s].kinds[q - 1]);
            if (!patterns) continue;
            std::snprintf(line, sizeof line, "%-8s%2.2d %s\r\n", questionnaires[s].name, q,
                          patterns);
            text += line;
        }
    }
    return text;
}

void write_file(const std::string& path, const std::string& contents) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(contents.data(), 1, contents.size(), f) != contents.size() ||
        std::fclose(f) != 0) {
        std::perror(("make_board: " + path).c_str());
        std::exit(1);
    }
}

// The counts a correct report shows for each question: one line per question
// with the overall, male and paid totals of the users' newest blocks.
// A growing board says so in place of the years that a fixed one spans (years < 0).
std::string summary(const Board& board, double size_mb, uint64_t seed, const Output& out,
                    double years) {
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line,
                  "version %d\nsize_mb %g\nseed %" PRIu64 "\nbytes %" PRIu64 "\nlines %" PRIu64
                  "\n",
                  board_format_version, size_mb, seed, out.bytes, out.lines);
    text += line;
    if (years < 0) {
        text += "shape growing\n";
    } else {
        std::snprintf(line, sizeof line, "years %.2f\n", years);
        text += line;
    }
    std::snprintf(line, sizeof line, "users %zu\nvocabulary %d\n", board.users.size(),
                  vocabulary_size);
    text += line;
    for (int s = 0; s < questionnaire_count; ++s) {
        for (int q = 1; q <= question_count(s); ++q) {
            long total = 0, male = 0, paid = 0;
            for (size_t u = 0; u < board.users.size(); ++u) {
                const LatestBlock& b = board.latest[u * questionnaire_count + s];
                if (b.length < q) continue;
                ++total;
                bool one_code = b.one_code_lines & (1u << (q - 1));
                if (one_code || board.users[u].sex != 'F') ++male;
                if (b.paid) ++paid;
            }
            std::snprintf(line, sizeof line, "expect %s %d %ld %ld %ld\n", questionnaires[s].name,
                          q, total, male, paid);
            text += line;
        }
    }
    return text;
}

// Hostile boards: the lines a few users with many accounts could write to slow
// the tally down, each with an ordinary twin of the same line count and line
// lengths. Every line is question 1 of FAVFOOD by a user of its own, so that
// every line is counted, except on the questionnaires board (13-byte lines, each
// naming a questionnaire of its own) and where the template file is the hostile
// part (wildcards).
struct HostileKind {
    const char* name;
    int lines; // unless --lines says otherwise
};

constexpr HostileKind hostile_kinds[] = {
    {"answers", 300000},        // answers that differ only in bit 5 of their bytes
    {"users", 80000},           // user-IDs that differ only in bit 5 or letter case
    {"patterns", 80000},        // answers like "*q@r@s@t*", each a pattern for later ones
    {"mixed", 105000},          // ordinary answers with one pattern answer in 21
    {"far", 16000},             // "*a@@@@@a@@@...a*" patterns, then answers mostly of 'a'
    {"gaps", 400000},           // "*a@{5..39}b@{5..39}c*", each a pattern for later ones
    {"five", 400000},           // "*q@r@s@t@u*", each a pattern for later ones
    {"wildcards", 400000},      // ordinary answers after 100 000 template entries "*@{38}*"
    {"questionnaires", 400000}, // 13-byte lines, each naming a new questionnaire
};

const HostileKind* find_hostile_kind(const char* name) {
    for (const HostileKind& kind : hostile_kinds)
        if (std::strcmp(kind.name, name) == 0) return &kind;
    return nullptr;
}

// The text with bit 5 of its byte at place k flipped where bit k of bits is set.
std::string flip_bits(std::string text, uint32_t bits) {
    for (size_t k = 0; k < text.size() && k < 32; ++k)
        if (bits >> k & 1) text[k] = static_cast<char>(text[k] ^ 0x20);
    return text;
}

std::string random_letters(Rng& rng, size_t length) {
    std::string text;
    for (size_t k = 0; k < length; ++k) text += static_cast<char>('a' + rng.below(26));
    return text;
}

// The i-th of the distinct patterns with `letters` letters one '@' apart
// ("*q@r@s@t*"), in a scrambled order.
std::string pattern_answer(uint32_t i, int letters = 4) {
    uint64_t count = 1;
    for (int k = 0; k < letters; ++k) count *= 26;
    uint64_t n = static_cast<uint64_t>(i) * 7919 % count;
    std::string text = "*";
    for (int k = 0; k < letters; ++k, n /= 26) {
        if (k > 0) text += '@';
        text += static_cast<char>('a' + n % 26);
    }
    return text + "*";
}

// "*a" and more 'a' after 5 to 20 '@' each, "*" after the last: 200 characters at
// most. The 'a' fall on every place modulo 5, so that no answer with a 'b' on
// every fifth place matches.
std::string far_pattern(Rng& rng) {
    for (;;) {
        std::string segment = "a";
        unsigned places = 1;
        for (;;) {
            size_t gap = 5 + rng.below(16);
            if (segment.size() + gap + 1 > 198) break;
            segment += std::string(gap, '@') + "a";
            places |= 1u << (segment.size() - 1) % 5;
        }
        if (places == 31) return "*" + segment + "*";
    }
}

// 200 characters of 'a' but a 'b' on every fifth place, from place i % 5, and the
// number i in letters c to z on the first places without one.
std::string mostly_a(uint32_t i) {
    std::string text(200, 'a');
    for (size_t k = i % 5; k < text.size(); k += 5) text[k] = 'b';
    for (size_t k = 0; i > 0; ++k) {
        if (text[k] == 'b') continue;
        text[k] = static_cast<char>('c' + i % 24);
        i /= 24;
    }
    return text;
}

// "*" and three random letters 5 to 39 '@' apart, "*" after.
std::string gapped_letters(Rng& rng) {
    std::string text = "*";
    for (int k = 0; k < 3; ++k) {
        if (k > 0) text += std::string(5 + rng.below(35), '@');
        text += static_cast<char>('a' + rng.below(26));
    }
    return text + "*";
}

// The answer of line i of a board whose lines are question 1 of FAVFOOD.
std::string hostile_answer(Rng& rng, std::string_view name, uint32_t i, int lines) {
    if (name == "answers") return flip_bits("[\\]^[\\]^[\\]^[\\]^[\\]^", i);
    if (name == "patterns") return pattern_answer(i);
    if (name == "mixed") return i % 21 == 0 ? pattern_answer(i / 21) : random_letters(rng, 9);
    if (name == "far") return i < static_cast<uint32_t>(lines) / 2 ? far_pattern(rng) : mostly_a(i);
    if (name == "gaps") return gapped_letters(rng);
    if (name == "five") return pattern_answer(i, 5);
    if (name == "users") return "yes";
    return random_letters(rng, 9); // wildcards: the template is the hostile part
}

std::string favfood_line(const std::string& user_id, char sex, char pay,
                         const std::string& answer) {
    return "FAVFOOD 01 " + user_id + std::string(30 - std::min<size_t>(30, user_id.size()), ' ') +
           sex + ' ' + pay + ' ' + answer + "\r\n";
}

// The questionnaire name of line i: eight letters, a new one for every line.
std::string questionnaire_name(uint32_t i) {
    std::string name = "QQQQQQQQ";
    for (size_t k = 0; k < 8; ++k, i /= 26) name[7 - k] = static_cast<char>('A' + i % 26);
    return name;
}

// Line i of the board: hostile or its ordinary twin. Lines of FAVFOOD count
// themselves (with male and paid) into the expected totals.
std::string hostile_line(Rng& rng, const HostileKind& kind, uint32_t i, int lines, bool hostile,
                         long& male, long& paid) {
    std::string_view name = kind.name;
    if (name == "questionnaires")
        return hostile ? questionnaire_name(i) + "1 u M\r\n"
                       : std::string("FAVFOOD 1 ") + static_cast<char>('a' + i % 26) + " M\r\n";
    char id[16];
    std::snprintf(id, sizeof id, "U%07u", i);
    std::string user_id = id;
    std::string answer = hostile_answer(rng, name, i, lines);
    if (name == "users") {
        user_id = flip_bits("SysOp[\\]^SysOp[\\]^Ab", i);
        if (!hostile) user_id = random_letters(rng, user_id.size());
    } else if (!hostile && name != "wildcards") {
        // The same length in random letters.
        answer = random_letters(rng, answer.size());
    }
    char sex = rng.chance(0.75) ? 'M' : 'F';
    char pay = rng.chance(0.3) ? 'P' : 'F';
    male += sex != 'F';
    paid += pay == 'P';
    return favfood_line(user_id, sex, pay, answer);
}

// The template file: the ordinary one, and for a hostile wildcards board 20 000
// lines more of five entries each for FAVFOOD question 1, all 38 '@' and a '*' or
// two: the same text twice, then the stars moved.
std::string hostile_template(const HostileKind& kind, bool hostile) {
    std::string text = template_file();
    if (!hostile || std::string_view(kind.name) != "wildcards") return text;
    const std::string ats(38, '@');
    const std::string words[] = {"*" + ats + "*", "*" + ats + "*", "@*" + ats.substr(1) + "*",
                                 "*" + ats.substr(1) + "*@",
                                 "*" + ats.substr(19) + "*" + ats.substr(19)};
    for (int line = 0; line < 20000; ++line) {
        text += "FAVFOOD 01";
        for (const std::string& word : words) text += " " + word;
        text += "\r\n";
    }
    return text;
}

int make_hostile_board(const std::string& dir, const HostileKind& kind, int lines, bool hostile,
                       uint64_t seed) {
    std::remove((dir + "/" + board_summary_name).c_str());
    std::remove((dir + "/QORPLRPT.TXT").c_str());
    write_file(dir + "/qorpolls.mcv", polls_message_file());
    write_file(dir + "/QORPLRPT.SPC", hostile_template(kind, hostile));
    std::string responses = dir + "/qorprsps.txt";
    Output out{std::fopen(responses.c_str(), "wb")};
    if (!out.file) {
        std::perror(("make_board: " + responses).c_str());
        return 1;
    }
    long male = 0, paid = 0;
    for (int i = 0; i < lines; ++i) {
        // The twin draws the hostile line's numbers first, so its lines have the
        // same lengths.
        Rng line_rng{mix(seed, static_cast<uint64_t>(i))};
        std::string line =
            hostile_line(line_rng, kind, static_cast<uint32_t>(i), lines, hostile, male, paid);
        std::memcpy(out.reserve(line.size()), line.data(), line.size());
        out.commit(static_cast<int>(line.size()));
    }
    out.flush();
    if (std::fclose(out.file) != 0) {
        std::perror(("make_board: " + responses).c_str());
        return 1;
    }
    std::string summary = "version " + std::to_string(board_format_version) + "\nhostile " +
                          kind.name + "\nordinary " + (hostile ? "0" : "1") + "\nseed " +
                          std::to_string(seed) + "\nbytes " + std::to_string(out.bytes) +
                          "\nlines " + std::to_string(lines) + "\nlayout 2\n";
    if (std::string_view(kind.name) != "questionnaires")
        summary += "expect FAVFOOD 1 " + std::to_string(lines) + " " + std::to_string(male) + " " +
                   std::to_string(paid) + "\n";
    else if (!hostile)
        summary += "expect FAVFOOD 1 " + std::to_string(std::min(lines, 26)) + " " +
                   std::to_string(std::min(lines, 26)) + " 0\n";
    write_file(dir + "/" + board_summary_name, summary);
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: make_board DIR SIZE_MB [--growing] [--seed N]\n"
                 "       make_board DIR --hostile|--ordinary KIND [--lines N] [--seed N]\n"
                 "  writes qorpolls.mcv, QORPLRPT.SPC, qorprsps.txt (SIZE_MB x 10^6 bytes)\n"
                 "  and board.txt into DIR, which must exist; --growing: a population that\n"
                 "  grows with the file instead of a fixed one; KIND is answers, users,\n"
                 "  patterns, mixed, far, gaps, five, wildcards or questionnaires: a\n"
                 "  hostile board or its ordinary twin, of N lines with --lines N\n");
    return 2;
}

int make_responses_board(const std::string& dir, double size_mb, uint64_t seed, bool growing) {
    Board board{Rng{mix(seed, growing ? 0x6e0f : 0x51ed)}, {}, {}, {}, 0};
    if (!growing) make_users(board);
    make_vocabulary(board);

    std::remove((dir + "/" + board_summary_name).c_str());
    std::remove((dir + "/QORPLRPT.TXT").c_str());
    write_file(dir + "/qorpolls.mcv", polls_message_file());
    write_file(dir + "/QORPLRPT.SPC", template_file());

    std::string responses = dir + "/qorprsps.txt";
    Output out{std::fopen((responses + ".part").c_str(), "wb")};
    if (!out.file) {
        std::perror(("make_board: " + responses).c_str());
        return 1;
    }
    auto target = static_cast<uint64_t>(size_mb * 1e6);
    double years = -1;
    if (growing)
        write_growing_responses(out, board, target);
    else
        years = write_responses(out, board, target);
    out.flush();
    if (std::fclose(out.file) != 0 ||
        std::rename((responses + ".part").c_str(), responses.c_str()) != 0) {
        std::perror(("make_board: " + responses).c_str());
        return 1;
    }
    write_file(dir + "/" + board_summary_name, summary(board, size_mb, seed, out, years));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    uint64_t seed = 1;
    if (args.size() >= 3 && args[args.size() - 2] == "--seed") {
        seed = std::strtoull(args.back().c_str(), nullptr, 10);
        args.resize(args.size() - 2);
    }
    int lines = 0;
    if (args.size() >= 5 && args[args.size() - 2] == "--lines") {
        lines = std::atoi(args.back().c_str());
        if (lines <= 0) return usage();
        args.resize(args.size() - 2);
    }
    if (args.size() == 3 && (args[1] == "--hostile" || args[1] == "--ordinary")) {
        const HostileKind* kind = find_hostile_kind(args[2].c_str());
        if (kind == nullptr) return usage();
        return make_hostile_board(args[0], *kind, lines > 0 ? lines : kind->lines,
                                  args[1] == "--hostile", seed);
    }
    bool growing = args.size() == 3 && args[2] == "--growing";
    if (args.size() != 2 && !growing) return usage();
    char* end = nullptr;
    double size_mb = std::strtod(args[1].c_str(), &end);
    if (*end || !(size_mb > 0)) return usage();
    return make_responses_board(args[0], size_mb, seed, growing);
}
