/*
 * Writes a running test play to a text file and reads such files back. start() creates the file,
 * writes its header and starts a writer thread; write() turns a row into one line of text and
 * queues it; run() on that thread appends the lines until close() stops and joins it. The file
 * object belongs to the writer while it runs and to the calling thread before and after. A failure
 * in the writer is parked in m_error and thrown later by write() or finish(). Reading goes through
 * PlayFileReader, which checks the header, the column line and each row.
 */
#include "play/PlayLog.h"

#include "base/Error.h"
#include "base/ProgramInfo.h"
#include "journal/TakeFolder.h"
#include "stepdata/Lanes.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace zuvalo::play {
namespace {

constexpr int kMaxSameNames = 1000;
// How often the writer thread looks for rows: what a crash may lose at most. The UI thread only
// queues a row, with no call to the system.
constexpr std::chrono::milliseconds kPumpPeriod{5};
constexpr std::string_view kTitleSuffix = " test play";

std::string Quoted(const std::string& path) {
    return '"' + path + '"';
}

std::string Reason(int error) {
    return std::strerror(error);
}

// The header's values stand on one line each.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

std::string NumberText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The column line comes last, so a file that has it whole also has its full header. The chart and
// window set names go through OneLine() because a line end inside them would break the header
// apart.
std::string HeaderText(const PlayHeader& header) {
    std::string text = "# ";
    text += kProgramName;
    text += kTitleSuffix;
    text += "\n# started: " + header.started;
    text += "\n# chart: " + OneLine(header.chart);
    text += "\n# rate: " + NumberText(header.rate);
    text += "\n# offset_ms: " + std::to_string(header.offsetMs);
    text += "\n# windows: " + OneLine(header.windowSet);
    text += "\n# window_ms:";
    for (const double limit : header.limitsMs) {
        text += ' ' + NumberText(limit);
    }
    text += ' ' + NumberText(header.missBeyondMs);
    text += '\n';
    text += kPlayColumns;
    text += '\n';
    return text;
}

// True only when the whole text is one number: "12x", " 12", "+12", an empty field and a value too
// large for the type all fail.
template <typename Number> bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// Keeps empty fields, so n separators always give n + 1 fields and the result is never empty. A
// stray's line "\t\t2210\t\tStray" splits into "", "", "2210", "", "Stray". The fields are views
// into `line` and live no longer than its text.
std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t end = line.find(separator, at);
        fields.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) {
            return fields;
        }
        at = end + 1;
    }
}

// Reads one file's lines, naming the file and line in every refusal.
class PlayFileReader {
public:
    explicit PlayFileReader(const std::string& path)
        : m_path(path) {}

    PlayFile read(std::string_view text) {
        PlayFile file;
        bool columnsSeen = false;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) {
                break; // cut short while it was written
            }
            ++m_line;
            const std::string_view line = text.substr(at, end - at);
            at = end + 1;
            // A '#' marks a header line only before the column line; after it every line must be a
            // row.
            if (!columnsSeen && line.starts_with('#')) {
                header(line, file.header);
            } else if (!columnsSeen) {
                if (line != kPlayColumns) {
                    refuse("not a kept test play: the column line is missing");
                }
                columnsSeen = true;
            } else {
                file.rows.push_back(row(line));
            }
        }
        if (!columnsSeen) {
            refuse("not a kept test play: the column line is missing");
        }
        return file;
    }

private:
    [[noreturn]] void refuse(const std::string& why) const {
        throw Error(Quoted(m_path) + " line " + std::to_string(m_line) + ": " + why);
    }

    // Splits at the first ": ", so a value may contain that text itself: in "# chart: a: b" the
    // colon is at 7, the key is the 5 characters from 2, and the value is "a: b". Unknown keys are
    // passed over, and a key that is absent leaves its field at the default.
    void header(std::string_view line, PlayHeader& header) const {
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) {
            return; // the title, or a remark
        }
        const std::string_view key = line.substr(2, colon - 2);
        const std::string_view value = line.substr(colon + 2);
        if (key == "started") {
            header.started = value;
        } else if (key == "chart") {
            header.chart = value;
        } else if (key == "windows") {
            header.windowSet = value;
        } else if (key == "rate") {
            if (!ParseNumber(value, header.rate)) {
                refuse("the rate \"" + std::string(value) + "\" is not a number");
            }
        } else if (key == "offset_ms") {
            if (!ParseNumber(value, header.offsetMs)) {
                refuse("the offset \"" + std::string(value) + "\" is not a whole number of ms");
            }
        } else if (key == "window_ms") {
            const auto figures = Split(value, ' ');
            // The count is checked first, so the loop cannot index past `figures`; it also stops
            // at the first bad number.
            bool good = figures.size() == header.limitsMs.size() + 1;
            for (std::size_t i = 0; good && i < header.limitsMs.size(); ++i) {
                good = ParseNumber(figures[i], header.limitsMs[i]);
            }
            if (!good || !ParseNumber(figures.back(), header.missBeyondMs)) {
                refuse("the windows \"" + std::string(value) + "\" are not five numbers");
            }
        }
    }

    // An empty field is a legal blank and gives no value; only text that is not a 32-bit whole
    // number is refused.
    std::optional<std::int32_t> number(std::string_view field, const char* what) const {
        if (field.empty()) {
            return std::nullopt;
        }
        std::int32_t value = 0;
        if (!ParseNumber(field, value)) {
            refuse(std::string(what) + " \"" + std::string(field) + "\" is not a whole number");
        }
        return value;
    }

    PlayRow row(std::string_view line) const {
        const auto fields = Split(line, '\t');
        if (fields.size() != 5) {
            refuse("a row has " + std::to_string(fields.size()) + " fields, not 5");
        }
        PlayRow row;
        row.noteMs = number(fields[0], "note_ms");
        if (!fields[1].empty()) {
            const Lane* lane = LaneForLetter(fields[1]);
            if (lane == nullptr) {
                refuse("the lane \"" + std::string(fields[1]) + "\" is not a step letter");
            }
            // The distance from the start of kLanes is the lane index that PlayRow holds.
            row.lane = static_cast<int>(lane - kLanes.data());
        }
        row.pressMs = number(fields[2], "press_ms");
        row.errorMs = number(fields[3], "error_ms");
        const auto judgement = JudgementNamed(fields[4]);
        if (!judgement) {
            refuse("\"" + std::string(fields[4]) + "\" is not a judgement");
        }
        row.judgement = *judgement;
        const bool stray = *judgement == Judgement::Stray;
        // Note time and lane must both be there or both be blank. A stray must have neither but
        // needs a press time; any other judgement must name its note, while its press may be blank
        // for a note never pressed.
        if (row.noteMs.has_value() != row.lane.has_value() || row.noteMs.has_value() == stray ||
            (stray && !row.pressMs)) {
            refuse(stray ? "a stray row names a note or no press" : "a note row names no note");
        }
        return row;
    }

    // A reference, so the path given to the constructor must outlive the reader.
    const std::string& m_path;
    std::size_t m_line = 0;
};

} // namespace

// An index outside its list leaves those columns blank. The error is filled in only when both note
// and press are known, so the 0 that an unpressed Miss carries is not written as if it were a
// perfectly timed hit.
PlayRow RowOf(const Outcome& outcome, const std::vector<PlayNote>& notes,
              const std::vector<PlayPress>& presses) {
    PlayRow row;
    row.judgement = outcome.judgement;
    if (outcome.note && *outcome.note < notes.size()) {
        row.noteMs = notes[*outcome.note].timeMs;
        row.lane = notes[*outcome.note].lane;
    }
    if (outcome.press && *outcome.press < presses.size()) {
        row.pressMs = presses[*outcome.press].songMs;
    }
    if (row.noteMs && row.pressMs) {
        row.errorMs = outcome.errorMs;
    }
    return row;
}

PlayHeader HeaderFor(std::string chart, const JudgeSettings& settings) {
    PlayHeader header;
    header.chart = std::move(chart);
    header.rate = settings.rate;
    header.offsetMs = settings.offsetMs;
    header.windowSet = settings.windows.name;
    header.limitsMs = settings.windows.limitsMs;
    header.missBeyondMs = settings.windows.missBeyondMs;
    return header;
}

std::string PlaysFolder(const char* xdgStateHome, const char* home) {
    return journal::StateFolder(xdgStateHome, home, "plays");
}

PlayLog::PlayLog(Options options)
    : m_options(std::move(options)) {}

// Joins the writer, since destroying a running std::thread ends the program. close() returns its
// error instead of throwing, so it can be dropped here.
PlayLog::~PlayLog() {
    close();
}

// The order matters: the previous writer is joined before the shared members are reset, and the
// file, its header and the flags are ready before the new thread starts. m_open is set last, so
// after any throw the log counts as closed and write() does nothing.
const std::string& PlayLog::start(const PlayHeader& header) {
    close();
    m_file.reset();
    m_path.clear();
    const std::string& folder = m_options.folder;
    if (folder.empty()) {
        throw Error("cannot keep the test play: neither XDG_STATE_HOME nor HOME is set");
    }
    if (const int error = journal::MakeTakesFolder(folder)) {
        throw Error("cannot keep the test play in the folder " + Quoted(folder) + ": " +
                    Reason(error));
    }
    // Read once, so the file name and the started line show the same instant.
    const auto started = m_options.wallClock();
    PlayHeader kept = header;
    kept.started = journal::TakeStartText(started);
    const std::string stamp = journal::TakeTimeStamp(started);
    const std::string base = journal::TakeBaseName(header.chart, "play");
    int error = 0;
    std::string path;
    // Only EEXIST moves on to the next name; any other error ends the search at once. If all the
    // names are taken, the last EEXIST is what gets reported.
    for (int n = 1; n <= kMaxSameNames && !m_file; ++n) {
        path = folder + '/' + journal::TakeFileName(stamp, base, n, kPlayExtension);
        m_file = m_options.openFile(path, error);
        if (!m_file && error != EEXIST) {
            break;
        }
    }
    if (!m_file) {
        throw Error("cannot keep the test play: cannot create " + Quoted(path) + ": " +
                    Reason(error));
    }
    if (const int failed = m_file->append(HeaderText(kept))) {
        m_file.reset();
        ::unlink(path.c_str()); // not a play file: no column line
        throw Error("cannot keep the test play: cannot write " + Quoted(path) + ": " +
                    Reason(failed));
    }
    m_path = path;
    // Comes after m_path is set, because prune() spares that path.
    prune();
    m_error.store(0, std::memory_order_relaxed);
    m_stopping = false;
    try {
        m_thread = std::thread([this] { run(); }); // sees everything above
    } catch (const std::system_error& e) {
        m_file.reset();
        throw Error("cannot keep the test play: cannot start its writer: " + std::string(e.what()));
    }
    m_open = true;
    return m_path;
}

// Formats the row on the calling thread and queues it as one string with its line end. A row that
// was cut short in the file therefore lacks the line end, and the reader leaves it out.
void PlayLog::write(const PlayRow& row) {
    if (!m_open) {
        return;
    }
    // A failure seen here came from an earlier row. close() runs before the throw, so the writer
    // is joined and later calls return at the top; the row in hand is dropped.
    if (const int error = m_error.load(std::memory_order_acquire)) {
        close();
        fail(error);
    }
    std::string line;
    if (row.noteMs) {
        line += std::to_string(*row.noteMs);
    }
    line += '\t';
    if (row.lane && *row.lane >= 0 && static_cast<std::size_t>(*row.lane) < kLanes.size()) {
        line += kLanes[static_cast<std::size_t>(*row.lane)].letter;
    }
    line += '\t';
    if (row.pressMs) {
        line += std::to_string(*row.pressMs);
    }
    line += '\t';
    if (row.errorMs) {
        line += std::to_string(*row.errorMs);
    }
    line += '\t';
    line += JudgementName(row.judgement);
    line += '\n';
    m_rows.push(std::move(line));
    // Never reset between plays, and neither is m_written: each writer empties the queue before it
    // ends, so the two counts meet again.
    ++m_handed;
}

void PlayLog::finish() {
    if (const int error = close()) {
        fail(error);
    }
}

void PlayLog::waitWritten() const {
    for (std::uint64_t written = m_written.load(std::memory_order_acquire); written < m_handed;
         written = m_written.load(std::memory_order_acquire)) {
        // Blocks only while the count still equals `written`, so a row taken between the load and
        // this call is not missed.
        m_written.wait(written, std::memory_order_acquire);
    }
}

// Each pass empties the queue, then sleeps for up to kPumpPeriod. The lock is held except during
// that sleep, so close() can set m_stopping only between passes, and the pass that sees it drains
// the queue a last time before returning.
void PlayLog::run() {
    std::unique_lock lock(m_stopLock);
    for (;;) {
        // Read before draining, so that no row handed over before the stop is left behind.
        const bool stopping = m_stopping;
        while (auto line = m_rows.pop()) {
            // After the first failure rows are still popped and counted but no longer written.
            // That keeps the first error and lets waitWritten() return.
            if (m_error.load(std::memory_order_relaxed) == 0) {
                if (const int error = m_file->append(*line)) {
                    m_error.store(error, std::memory_order_release);
                }
            }
            m_written.fetch_add(1, std::memory_order_release);
            m_written.notify_all();
        }
        if (stopping) {
            return;
        }
        m_stopped.wait_for(lock, kPumpPeriod, [this] { return m_stopping; });
    }
}

// Clearing m_open first makes a second call return 0, so a failure is handed out once. m_file is
// touched only after the join, when the writer can no longer use it, and a sync is tried only if
// every append succeeded.
int PlayLog::close() {
    if (!m_open) {
        return 0;
    }
    m_open = false;
    {
        const std::lock_guard lock(m_stopLock);
        m_stopping = true;
    }
    // Ends the writer's sleep at once instead of letting the period run out.
    m_stopped.notify_one();
    m_thread.join();
    int error = m_error.load(std::memory_order_acquire);
    if (error == 0) {
        error = m_file->sync();
    }
    m_file.reset();
    return error;
}

void PlayLog::fail(int error) {
    throw Error("the test play is not kept in full: cannot write " + Quoted(m_path) + ": " +
                Reason(error));
}

// The names come newest first, so those from index `keep` on are the oldest: with keep = 200 and
// 203 files, indexes 200 to 202 are considered. Files still being written are skipped, so more
// than `keep` may remain. A folder that cannot be listed is left as it is, without stopping the
// play.
void PlayLog::prune() {
    std::vector<std::string> names;
    if (journal::FileNamesEndingIn(m_options.folder, kPlayExtension, names) != 0 ||
        names.size() <= m_options.keep) {
        return;
    }
    for (std::size_t i = m_options.keep; i < names.size(); ++i) {
        const std::string path = m_options.folder + '/' + names[i];
        if (path != m_path && !journal::TakeIsBeingWritten(path)) {
            ::unlink(path.c_str());
        }
    }
}

std::vector<std::string> PlayFileNames(const std::string& folder) {
    std::vector<std::string> names;
    const int error = journal::FileNamesEndingIn(folder, kPlayExtension, names);
    // A folder that does not exist yet just means that no play has been kept.
    if (error == ENOENT) {
        return {};
    }
    if (error != 0) {
        throw Error("cannot read the plays folder " + Quoted(folder) + ": " + Reason(error));
    }
    return names;
}

// Loads the whole file before parsing, as the reader works on views into one text; the PlayFile it
// returns holds its own copies. An empty file passes the stream checks and is refused by the
// reader for its missing column line.
PlayFile ReadPlayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Error("cannot read the test play " + Quoted(path) + ": " + Reason(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw Error("cannot read the test play " + Quoted(path) + ": " + Reason(errno));
    }
    return PlayFileReader(path).read(text.str());
}

} // namespace zuvalo::play
