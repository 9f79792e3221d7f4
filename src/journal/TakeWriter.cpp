/*
 * Carries a take from its start event to its files: start opens a step file and writes a first
 * sidecar, step lines collect in a buffer that flush appends, and end syncs the steps before it
 * rewrites the sidecar. Write failures on the step file go through fail, which closes it, so a
 * null m_file makes later steps of that take fall away. m_haveTake outlives the file, which lets
 * end and saved still update the sidecar.
 */
#include "journal/TakeWriter.h"

#include "journal/TakeFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace zuvalo::journal {
namespace {

constexpr int kMaxSameNames = 1000;

std::string ErrorText(int error) {
    return std::strerror(error);
}

} // namespace

TakeWriter::TakeWriter(Options options)
    : m_options(std::move(options)) {}

TakeWriter::~TakeWriter() {
    if (m_file) {
        flush();
        // flush may have failed just now and closed the file through fail.
        if (m_file) {
            m_file->sync();
        }
    }
}

void TakeWriter::handle(TakeEvent event, Clock::time_point now) {
    switch (event.kind) {
    case TakeEvent::Kind::Start:
        start(event.text);
        break;
    case TakeEvent::Kind::Step:
        if (m_file) {
            // Times the oldest waiting line; later ones leave it alone, so with a 50 ms interval
            // lines added at 0 and 30 ms both fall due at 50.
            if (m_buffer.empty()) {
                m_bufferedSince = now;
            }
            m_buffer += event.text;
            m_buffer += "\r\n";
        }
        break;
    case TakeEvent::Kind::End:
        end(event.end);
        break;
    case TakeEvent::Kind::Saved:
        saved(event.text);
        break;
    }
}

void TakeWriter::flushIfDue(Clock::time_point now) {
    if (!m_buffer.empty() && now - m_bufferedSince >= m_options.flushInterval) {
        flush();
    }
}

void TakeWriter::start(const std::string& musicFile) {
    if (m_file) {
        end(TakeEnd::NotEnded); // a start without an end: close the last one as it stands
    }
    // Cleared before anything below can fail: m_sidecar is about to describe the new take while
    // m_sidecarPath still names the last one's file, and fail would otherwise write the one over
    // the other.
    m_haveTake = false;
    m_buffer.clear();
    const auto started = m_options.wallClock();
    m_sidecar = TakeSidecar{musicFile, TakeStartText(started), TakeEnd::NotEnded, {}, {}};
    const std::string& folder = m_options.folder;
    if (folder.empty()) {
        fail("the takes folder (neither XDG_STATE_HOME nor HOME is set)", ENOENT);
        return;
    }
    if (!m_folderMade) {
        if (const int error = MakeTakesFolder(folder)) {
            fail("the takes folder \"" + folder + "\"", error);
            return;
        }
        m_folderMade = true;
    }
    const std::string stamp = TakeTimeStamp(started);
    const std::string base = TakeBaseName(musicFile);
    int error = 0;
    for (int n = 1; n <= kMaxSameNames && !m_file; ++n) {
        m_stepsPath = folder + '/' + TakeFileName(stamp, base, n, kStepsExtension);
        m_file = m_options.openFile(m_stepsPath, error);
        // A name already in use leads on to the next number; any other error ends the search. If
        // all 1000 names are in use, EEXIST is what gets reported.
        if (!m_file && error != EEXIST) {
            break;
        }
    }
    if (!m_file) {
        fail("\"" + m_stepsPath + "\"", error);
        return;
    }
    m_haveTake = true;
    m_sidecarPath = m_stepsPath.substr(0, m_stepsPath.size() - kStepsExtension.size()) +
                    std::string(kSidecarExtension);
    // Written at once with "not ended", which is what a reader finds if the program dies during
    // the take.
    writeSidecar(false);
    prune();
}

void TakeWriter::end(TakeEnd how) {
    if (!m_haveTake) {
        return;
    }
    flush();
    // The file is already gone if an append failed, in flush or earlier; the ending is recorded
    // all the same.
    if (m_file) {
        if (const int error = m_file->sync()) {
            fail("\"" + m_stepsPath + "\"", error);
        }
    }
    m_file.reset();
    m_sidecar.ended = how;
    writeSidecar(true);
}

void TakeWriter::saved(const std::string& fileName) {
    if (!m_haveTake) {
        return;
    }
    m_sidecar.saved = fileName;
    writeSidecar(true);
}

void TakeWriter::flush() {
    if (m_buffer.empty() || !m_file) {
        return;
    }
    const int error = m_file->append(m_buffer);
    m_buffer.clear();
    if (error != 0) {
        fail("\"" + m_stepsPath + "\"", error);
    }
}

void TakeWriter::fail(const std::string& what, int error) {
    const std::string reason = ErrorText(error);
    m_file.reset(); // this take writes no more; the next one tries again
    m_buffer.clear();
    // The first reason stands. When no step file could be opened there is no sidecar to mark, and
    // the report is all that remains.
    if (m_haveTake && m_sidecar.failed.empty()) {
        m_sidecar.failed = reason;
        writeSidecar(true);
    }
    if (!m_reported) {
        m_reported = true;
        if (m_options.report) {
            m_options.report("takes are not kept in full: cannot write " + what + ": " + reason);
        }
    }
}

void TakeWriter::writeSidecar(bool durable) {
    // Shares m_reported with fail, so one message is passed on in the writer's lifetime, not one
    // per take.
    if (const int error = WriteTakeSidecar(m_sidecarPath, m_sidecar, durable)) {
        // The take's steps may still be written; only the report is due.
        if (!m_reported) {
            m_reported = true;
            if (m_options.report) {
                m_options.report("takes are not kept in full: cannot write \"" + m_sidecarPath +
                                 "\": " + ErrorText(error));
            }
        }
    }
}

void TakeWriter::prune() {
    std::vector<std::string> names;
    if (TakeStepFileNames(m_options.folder, names) != 0 || names.size() <= m_options.keep) {
        return;
    }
    // Relies on the names coming newest first: with keep at 200 and 203 names, indexes 200 to 202
    // are candidates.
    for (std::size_t i = m_options.keep; i < names.size(); ++i) {
        const std::string steps = m_options.folder + '/' + names[i];
        // The take just started is spared even if its name sorts among the old ones, as it can
        // after the wall clock was set back.
        if (steps == m_stepsPath || TakeIsBeingWritten(steps)) {
            continue;
        }
        const std::string stem = steps.substr(0, steps.size() - kStepsExtension.size());
        ::unlink(steps.c_str());
        ::unlink((stem + std::string(kSidecarExtension)).c_str());
    }
}

} // namespace zuvalo::journal
