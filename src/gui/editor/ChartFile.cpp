/*
 * Brings charts into the editor and writes them out again, with the dialogs and questions on the
 * way. Both load overloads settle unsaved changes before they replace the chart; startNew does not
 * ask. Each way in fills m_editor, sets or clears the other game's file name, its music and the
 * take name, and only then calls loaded(), so a listener sees one consistent chart. Saving ends in
 * saveTo, while an export builds its own SongChart from the editor's notes and map. Exceptions
 * from reading and writing end at the error box.
 */
#include "gui/editor/ChartFile.h"

#include "base/Error.h"
#include "charts/ChartFiles.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/editor/ChooseChartWindow.h"
#include "gui/recorder/TForm1.h"
#include "settings/SettingsStore.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace zuvalo::gui {
namespace {

ChartFile::UnsavedAnswer AskWithBox(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Chart Editor"),
                    QStringLiteral("The chart has unsaved changes. Save them?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return ChartFile::UnsavedAnswer::Save;
    case QMessageBox::Discard:
        return ChartFile::UnsavedAnswer::Discard;
    // Escape and the box's close button arrive here too, as Cancel, so leaving the box without a
    // choice keeps the chart.
    default:
        return ChartFile::UnsavedAnswer::Cancel;
    }
}

constexpr char kExportDialog[] = "exportChart";

} // namespace

std::string LocalName(const QString& name) {
    // saveTo and exportChart go back with QFile::decodeName; fromStdString would read the bytes as
    // UTF-8 whatever encoding the system uses for file names.
    return QFile::encodeName(name).toStdString();
}

ChartFile::ChartFile(editor::ChartEditor& editor, Dialogs& dialogs, QWidget& parent)
    : m_editor(editor)
    , m_dialogs(dialogs)
    , m_parent(parent)
    , m_askUnsaved(AskWithBox)
    , m_chooseChart(ChooseChart) {}

void ChartFile::loaded() {
    if (onLoaded) {
        onLoaded();
    }
}

void ChartFile::saved() {
    if (onSaved) {
        onSaved();
    }
}

bool ChartFile::load(const QString& fileName) {
    const auto format = charts::ChartFormatOf(LocalName(fileName));
    // A name whose ending is not known counts as a step file. Other games' files leave before
    // settleUnsaved, since loadOtherGames asks by itself and the user would be asked twice.
    if (format && format != charts::ChartFormat::Zvl) {
        return loadOtherGames(fileName);
    }
    if (!settleUnsaved()) {
        return false;
    }
    try {
        // Read into a local list first: a file that cannot be read throws before m_editor is
        // touched, and the old chart stays with its names.
        StepList lines;
        LoadStepFile(LocalName(fileName), lines);
        m_editor.load(editor::Chart::fromLines(lines), LocalName(fileName));
        m_takeName.clear();
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    addRecent(fileName);
    m_otherName.clear();
    m_chartMusic.clear();
    // Comes before loaded(), so whoever listens finds the tempo map in place.
    loadTempo();
    loaded();
    return true;
}

bool ChartFile::loadOtherGames(const QString& fileName) {
    const std::string name = LocalName(fileName);
    charts::ReadChart read;
    try {
        // Listed before the question, so a file that cannot be listed is reported without making
        // the user settle the old chart's changes first.
        const std::vector<charts::ChartEntry> entries = charts::ListChartFile(name);
        if (!settleUnsaved()) {
            return false;
        }
        std::size_t index = 0;
        // A single chart opens without a choice. Cancelling the choice keeps the old chart, though
        // a Save answered just before has already been written.
        if (entries.size() > 1) {
            const auto chosen = m_chooseChart(&m_parent, entries);
            if (!chosen) {
                return false;
            }
            index = *chosen;
        }
        read = charts::LoadChartFile(name, index);
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    StepList lines;
    lines.reserve(read.chart.notes.size());
    for (const charts::ChartNote& note : read.chart.notes) {
        lines.push_back(FormatStepLine(kLanes.at(note.lane), note.timeMs));
    }
    // The empty file name makes save() go to saveAs(), so step lines are not written over the
    // other game's file.
    m_editor.load(editor::Chart::fromLines(lines), std::string());
    m_editor.takeTempoMap(read.chart.map);
    const QFileInfo file(fileName);
    m_otherName = LocalName(file.fileName());
    m_takeName.clear();
    const QString music = read.chart.musicFile.empty()
                              ? QString()
                              : file.dir().filePath(QString::fromStdString(read.chart.musicFile));
    // A chart in the folder "songs" that names "a.ogg" gives "songs/a.ogg", kept only when a file
    // is there; otherwise the name is dropped.
    m_chartMusic = !music.isEmpty() && QFileInfo(music).isFile() ? music : QString();
    addRecent(fileName);
    loaded();
    // Sent after loaded(), because a notice lasts only until another chart comes in.
    const std::string counts = charts::DescribeCounts(read.counts);
    if (!counts.empty() && onNotice) {
        onNotice(QString::fromStdString(counts));
    }
    return true;
}

bool ChartFile::load(const StepList& steps, const QString& takeName) {
    if (!settleUnsaved()) {
        return false;
    }
    m_editor.load(editor::Chart::fromLines(steps), std::string());
    m_otherName.clear();
    m_chartMusic.clear();
    m_takeName = takeName;
    loaded();
    return true;
}

std::string ChartFile::titleName() const {
    // Once the chart is saved its own file wins, even though m_otherName still holds the imported
    // file's name.
    return m_editor.fileName().empty() ? m_otherName : m_editor.fileName();
}

bool ChartFile::exportChart(const std::string& musicFile, const QString& findTempoKeys) {
    const auto chosen = choose(kExportDialog, ExportFilter(), true);
    if (!chosen) {
        return false;
    }
    const std::string name = LocalName(*chosen);
    try {
        const auto format = charts::ChartFormatOf(name);
        // Thrown rather than reported here, so a wrong ending takes the same way to the error box
        // as a failed write.
        if (!format || format == charts::ChartFormat::Zvl) {
            throw Error("Export writes .sm, .ssc, .osu or .qua (by the name's ending); Save As "
                        "writes a step file");
        }
        charts::SongChart chart;
        chart.map = m_editor.tempoMap();
        if (chart.map.empty() && charts::NeedsTempoMap(*format)) {
            throw Error("A tempo map is needed for " + charts::FormatEnding(*format) + ": " +
                        findTempoKeys.toStdString() + " finds one");
        }
        for (const editor::Note& note : m_editor.notes()) {
            chart.notes.push_back({note.timeMs, note.lane});
        }
        charts::SortNotes(chart.notes);
        const std::string title = titleName();
        chart.title = title.empty() ? std::string() : charts::ChartNameOf(title);
        // Just the name, without its folder; no music gives an empty name.
        chart.musicFile = LocalName(QFileInfo(QFile::decodeName(musicFile.c_str())).fileName());
        const charts::MoveReport moves = charts::SaveChartFile(chart, name);
        if (onNotice) {
            const std::string moved = charts::DescribeMoves(moves, charts::FormatEnding(*format));
            onNotice(QStringLiteral("Exported to %1%2")
                         .arg(QFileInfo(*chosen).fileName(),
                              moved.empty()
                                  ? QString()
                                  : QStringLiteral("; ") + QString::fromStdString(moved)));
        }
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    return true;
}

void ChartFile::startNew(const QString& fileName) {
    m_otherName.clear();
    m_chartMusic.clear();
    // No notes but a name, so the first save() writes there without a dialog.
    m_editor.load(editor::Chart{}, LocalName(fileName));
    m_takeName.clear();
    loadTempo();
    loaded();
}

// A tempo file that cannot be read is reported; the chart stays open without a map.
void ChartFile::loadTempo() {
    try {
        m_editor.loadTempoBeside();
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

bool ChartFile::settleUnsaved() {
    if (!m_editor.dirty()) {
        return true;
    }
    switch (m_askUnsaved(&m_parent)) {
    case UnsavedAnswer::Save:
        // A save that fails or is cancelled in its dialog returns false, which keeps the chart
        // from being replaced or closed.
        return save();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        return false;
    }
    // Reached only by a value outside the enum; the chart is then kept.
    return false;
}

bool ChartFile::save() {
    if (m_editor.fileName().empty()) {
        return saveAs();
    }
    return saveTo(m_editor.fileName());
}

bool ChartFile::saveAs() {
    const auto chosen = choose(settings::kSaveChartDialog, StepFileFilter(kStepFileCaption), true);
    if (!chosen) {
        return false;
    }
    return saveTo(editor::SaveAsName(LocalName(*chosen)));
}

bool ChartFile::saveTo(const std::string& fileName) {
    try {
        m_editor.save(fileName);
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    addRecent(QFile::decodeName(m_editor.fileName().c_str()));
    saved();
    return true;
}

std::optional<QString> ChartFile::chooseChart() {
    return choose(settings::kOpenChartDialog, ChartFileFilter(), false);
}

std::optional<QString> ChartFile::chooseMusic() {
    return choose(settings::kOpenMusicDialog, MusicFilter(), false);
}

std::optional<QString> ChartFile::choose(const char* dialog, const QString& filter, bool save) {
    const QString name = QString::fromLatin1(dialog);
    QString folder;
    // Without a store or a remembered folder the dialog gets an empty folder name. A cancelled
    // dialog leaves the remembered folder as it was.
    if (m_settings != nullptr) {
        folder = m_settings->lastFolder(name).value_or(QString());
    }
    auto chosen = save ? m_dialogs.saveFileIn(&m_parent, filter, folder)
                       : m_dialogs.openFileIn(&m_parent, filter, folder);
    if (chosen && m_settings != nullptr) {
        m_settings->setLastFolder(name, QFileInfo(*chosen).absolutePath());
    }
    return chosen;
}

void ChartFile::addRecent(const QString& fileName) {
    if (m_settings != nullptr) {
        // Made absolute so the entry still finds its file when the program next starts in another
        // working directory.
        m_settings->addRecentChart(QFileInfo(fileName).absoluteFilePath());
    }
}

} // namespace zuvalo::gui
