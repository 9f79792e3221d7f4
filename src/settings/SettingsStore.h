#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zuvalo::settings {

// The file dialogs whose last folder is kept, by the name the store files it under.
inline constexpr char kOpenChartDialog[] = "openChart";
inline constexpr char kOpenMusicDialog[] = "openMusic";
inline constexpr char kSaveChartDialog[] = "saveChart";
inline constexpr char kOpenTakeDialog[] = "openTake";

// How many recent charts are kept.
inline constexpr int kMaxRecentCharts = 10;

// The settings file in the user's config folder: $XDG_CONFIG_HOME (~/.config when not set) /
// zuvalo-stepgen / zuvalo-stepgen.conf. Empty when neither that variable nor HOME is set.
QString DefaultSettingsPath();

// What the program keeps between runs: the chart editor's window, zoom, rate and ticks, the
// last folder of each file dialog, the recent charts and the author's calibrated offset. Reads
// the whole file when made and checks every value: a value that is not what its key holds is
// ignored (its getter answers nothing), and a file that cannot be read or is not a settings
// file is ignored as a whole; either way `report` hears one line for the whole file. Setters
// write the file at once. UI thread; never throws.
class SettingsStore {
public:
    using Report = std::function<void(const QString& line)>;

    // `path`: the settings file (DefaultSettingsPath() in the program). `report`: where the one
    // line about an unreadable file or junk values goes; standard error when not given.
    explicit SettingsStore(const QString& path, Report report = {});
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const QString& path() const { return m_path; }

    // The chart editor's window size and place, as QWidget::saveGeometry() gives it.
    std::optional<QByteArray> editorGeometry() const;
    bool setEditorGeometry(const QByteArray& geometry);

    // The timeline's zoom in ms per pixel, 1 to 100.
    std::optional<int> zoomMsPerPixel() const;
    bool setZoomMsPerPixel(int msPerPixel);

    // The playback rate in quarters of the music's speed (1 = 0.25x ... 4 = 1x).
    std::optional<int> rateQuarters() const;
    bool setRateQuarters(int quarters);

    // Slowed playback keeps the pitch (true) or follows the rate as tape does (false).
    std::optional<bool> keepPitch() const;
    bool setKeepPitch(bool keep);

    // Assist ticks on or off.
    std::optional<bool> ticksEnabled() const;
    bool setTicksEnabled(bool enabled);

    // The folder a file dialog (kOpenChartDialog, ...) showed last: an absolute path, answered
    // only while it is still a folder.
    std::optional<QString> lastFolder(const QString& dialog) const;
    bool setLastFolder(const QString& dialog, const QString& folder);

    // The recent charts, newest first, at most kMaxRecentCharts, each an absolute path. Charts
    // whose files are gone are left out and dropped from the file; `dropped`, when given, gets
    // them.
    QStringList recentCharts(QStringList* dropped = nullptr);
    // Puts `chart` first (moved there when it is in the list), keeping the newest ten.
    bool addRecentChart(const QString& chart);
    // Takes `chart` out of the list (a chart that would not open).
    bool removeRecentChart(const QString& chart);

    // The author's calibrated lateness in ms (positive: presses come after the sound), within
    // ±kMaxOffsetMs; none until one is kept.
    static constexpr double kMaxOffsetMs = 150;
    std::optional<double> offsetMs() const;
    bool setOffsetMs(double offsetMs);

private:
    void load();
    bool write(const QString& key, const QVariant& value);
    bool writeRecent(const QStringList& charts);

    QString m_path;
    Report m_report;
    std::unique_ptr<QSettings> m_file; // null while the file is ignored
    bool m_replaceJunk = false;        // the file is junk, replaced on the first write
    QVariantMap m_values;              // every key whose value passed its check
    QStringList m_junk;                // the keys whose values did not, until the first write
};

// An offset in whole ms, rounded half away from zero, as the program shows and applies it.
int WholeMs(double ms);

} // namespace zuvalo::settings
