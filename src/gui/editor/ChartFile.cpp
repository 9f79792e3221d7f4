#include "gui/editor/ChartFile.h"

#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/recorder/TForm1.h"
#include "settings/SettingsStore.h"
#include "stepdata/StepFile.h"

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
    default:
        return ChartFile::UnsavedAnswer::Cancel;
    }
}

} // namespace

std::string LocalName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

ChartFile::ChartFile(editor::ChartEditor& editor, Dialogs& dialogs, QWidget& parent)
    : m_editor(editor)
    , m_dialogs(dialogs)
    , m_parent(parent)
    , m_askUnsaved(AskWithBox) {}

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
    if (!settleUnsaved()) {
        return false;
    }
    try {
        StepList lines;
        LoadStepFile(LocalName(fileName), lines);
        m_editor.load(editor::Chart::fromLines(lines), LocalName(fileName));
        m_takeName.clear();
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    addRecent(fileName);
    loadTempo();
    loaded();
    return true;
}

bool ChartFile::load(const StepList& steps, const QString& takeName) {
    if (!settleUnsaved()) {
        return false;
    }
    m_editor.load(editor::Chart::fromLines(steps), std::string());
    m_takeName = takeName;
    loaded();
    return true;
}

void ChartFile::startNew(const QString& fileName) {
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
        return save();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        return false;
    }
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
    return choose(settings::kOpenChartDialog, StepFileFilter(kStepFileCaption), false);
}

std::optional<QString> ChartFile::chooseMusic() {
    return choose(settings::kOpenMusicDialog, MusicFilter(), false);
}

std::optional<QString> ChartFile::choose(const char* dialog, const QString& filter, bool save) {
    const QString name = QString::fromLatin1(dialog);
    QString folder;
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
        m_settings->addRecentChart(QFileInfo(fileName).absoluteFilePath());
    }
}

} // namespace zuvalo::gui
