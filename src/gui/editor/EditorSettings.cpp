/*
 * Carries the window's state to and from the settings store and runs the recent charts menu.
 * restore applies each value only if the store has it, going through the same toggles and steps
 * the playback offers, and keep writes the present values back. The menu's entries lead to
 * openRecent, which looks at the file again before the window opens it.
 */
#include "gui/editor/EditorSettings.h"

#include "editor/Playback.h"
#include "editor/PlaybackRate.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/editor/EditorContext.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace zuvalo::gui {
namespace {

using editor::PlaybackRate;

// The rate as whole quarters, the form the store holds: 3/4 gives 3 and 1/1 gives 4. Integer
// division drops any remainder.
int RateQuarters(const PlaybackRate& rate) {
    return static_cast<int>(rate.num() * 4 / rate.den());
}

QString GoneMessage(const QString& chart) {
    return QStringLiteral("%1 is gone: removed from Open Recent")
        .arg(QDir::toNativeSeparators(chart));
}

} // namespace

EditorSettings::EditorSettings(settings::SettingsStore& store, EditorContext& window,
                               Dialogs& dialogs)
    : m_store(store)
    , m_window(window)
    , m_dialogs(dialogs) {}

void EditorSettings::restore() {
    if (const auto geometry = m_store.editorGeometry()) {
        m_window.widget().restoreGeometry(*geometry);
    }
    if (const auto zoom = m_store.zoomMsPerPixel()) {
        m_window.timeline().setMsPerPixel(*zoom, m_window.timeline().viewHeight() / 2.0);
    }
    editor::Playback& playback = m_window.playback();
    if (const auto quarters = m_store.rateQuarters()) {
        // Steps down only, one call for each quarter: from 4 to a kept 2 makes two calls. A kept
        // value at or above the present rate changes nothing.
        for (int rung = RateQuarters(playback.rate()); rung > *quarters; --rung) {
            playback.changeRate([](PlaybackRate& r) { return r.slower(); });
        }
    }
    // The pitch and the ticks can only be toggled, so each is compared first; toggling without a
    // difference would turn the kept choice round.
    if (const auto keep = m_store.keepPitch(); keep && *keep != playback.rate().keepPitch()) {
        playback.changeRate([](PlaybackRate& r) {
            r.togglePitch();
            return true;
        });
    }
    if (const auto ticks = m_store.ticksEnabled(); ticks && *ticks != playback.ticksOn()) {
        playback.toggleTicks();
    }
    m_window.changed();
}

void EditorSettings::keep() {
    m_store.setEditorGeometry(m_window.widget().saveGeometry());
    m_store.setZoomMsPerPixel(m_window.timeline().msPerPixel());
    const editor::Playback& playback = m_window.playback();
    // Without rates the store's rate and pitch stay untouched, so a run on such a player does not
    // overwrite the earlier choice.
    if (playback.hasRates()) {
        m_store.setRateQuarters(RateQuarters(playback.rate()));
        m_store.setKeepPitch(playback.rate().keepPitch());
    }
    m_store.setTicksEnabled(playback.ticksOn());
}

void EditorSettings::fillRecentMenu(QMenu& menu) {
    menu.clear();
    QStringList dropped;
    const QStringList charts = m_store.recentCharts(&dropped);
    for (const QString& chart : charts) {
        QAction* entry = menu.addAction(QFileInfo(chart).fileName());
        entry->setToolTip(QDir::toNativeSeparators(chart));
        entry->setData(chart);
        // The lambda holds its own copy of the path, as the list is local to this call and the
        // entry is triggered later.
        QObject::connect(entry, &QAction::triggered, &m_window.widget(),
                         GuardedSlot([this, chart] { openRecent(chart); }));
    }
    if (charts.isEmpty()) {
        menu.addAction(QStringLiteral("No recent charts"))->setEnabled(false);
    }
    for (const QString& chart : std::as_const(dropped)) {
        menu.addAction(GoneMessage(chart))->setEnabled(false);
    }
}

void EditorSettings::openRecent(const QString& chart) {
    // The file may have gone after the menu was filled, so the list made then is not relied on.
    if (!QFileInfo::exists(chart)) {
        m_store.removeRecentChart(chart);
        m_dialogs.message(&m_window.widget(), GoneMessage(chart));
        return;
    }
    m_window.openChart(chart);
}

} // namespace zuvalo::gui
