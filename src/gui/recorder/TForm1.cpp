#include "gui/recorder/TForm1.h"

#include "AssetPaths.h"
#include "base/EventStamp.h"
#include "gui/base/Dialogs.h"
#include "gui/base/Drops.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/base/Forms.h"
#include "gui/base/KeyCodes.h"
#include "gui/base/Look.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <utility>

namespace zuvalo::gui {

// The recording's view of the window's controls.
class TForm1::View final : public recorder::RecorderView {
public:
    explicit View(TForm1& form)
        : m_form(form) {}

    void setEnabled(recorder::Control control, bool enabled) override {
        using recorder::Control;
        const std::array<std::pair<Control, QWidget*>, 6> controls{{
            {Control::Button1, m_form.Button1},
            {Control::Button2, m_form.Button2},
            {Control::Edit1, m_form.Edit1},
            {Control::Edit2, m_form.Edit2},
            {Control::FlatSpeedButton1, m_form.FlatSpeedButton1},
            {Control::FlatSpeedButton2, m_form.FlatSpeedButton2},
        }};
        std::find_if(controls.begin(), controls.end(), [control](const auto& entry) {
            return entry.first == control;
        })->second->setEnabled(enabled);
    }
    void setLabel10Text(std::string_view text) override {
        m_form.Label10->setText(
            QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
    // Both are set at every 1 ms progress tick: only a change is passed on.
    void setLabel10Visible(bool visible) override { show(*m_form.Label10, visible); }
    void setDXDraw1Visible(bool visible) override { show(*m_form.DXDraw1, visible); }
    void focusEdit3() override {
        // Another window of the program (the previewer) may be the active one.
        const QWidget* active = QApplication::activeWindow();
        if (active != nullptr && active != &m_form) {
            m_form.activateWindow();
        }
        m_form.Edit3->setFocus(Qt::OtherFocusReason);
    }
    std::string musicFileName() const override {
        return QFile::encodeName(m_form.Edit1->text()).toStdString();
    }
    void showIndicator(int indicator, int picture) override {
        const auto i = static_cast<std::size_t>(indicator - 1);
        m_form.Images.at(i)->setPicture(m_form.ImageLists.at(i)->picture(picture));
    }
    void createNote(std::string_view picture, int x, display::StartRow row) override {
        display::CreateNoteSprite(m_form.noteWindow(), picture, x, row);
    }

private:
    void show(QWidget& widget, bool visible) const {
        if (widget.isVisibleTo(&m_form) != visible) {
            widget.setVisible(visible);
        }
    }

    TForm1& m_form;
};

TForm1::TForm1(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs, QWidget* parent)
    : StageWindow(std::move(player), parent)
    , m_dialogs(dialogs) {
    setupUi(this);
    Label10->setFont(CountdownFont());
    Label1->setText(QString::fromLatin1(kFeedbackText));
    StatusBar1->setPalette(QWidget::style()->standardPalette());
    StatusBar1->showMessage(QString::fromLatin1(kRightsNotice));
    StatusBar1->setAccessibleName(QString::fromLatin1(kRightsNotice));
    // Each lane's indicator, its pictures and the caption of its key, from the lane table.
    keyLabels = WidgetsByLane<QLabel>(*this);
    Images = WidgetsByLane<TImage>(*this);
    for (std::size_t i = 0; i < kLanes.size(); ++i) {
        const Lane& lane = kLanes[i];
        const QString key =
            QString::fromLatin1(lane.keyLabel.data(), static_cast<qsizetype>(lane.keyLabel.size()));
        ImageLists[i] = std::make_unique<TImageList>(assets::IndicatorStripPath(lane.indicator),
                                                     Images[i]->width(), Images[i]->height());
        Images[i]->setPicture(KeyedPixmap(assets::IndicatorPicturePath(lane.indicator)));
        Images[i]->setAccessibleName(
            QStringLiteral("%1 button %2").arg(QLatin1Char(lane.letter)).arg(key));
        keyLabels[i]->setText(key);
    }
    SizeLabelsToCaptions(*this);
    Edit3->setFocus(Qt::OtherFocusReason);

    m_view = std::make_unique<View>(*this);
    m_recorder = std::make_unique<recorder::Recorder>(*m_view, *MediaPlayer1, Timer1, Timer2);
    connect(FlatSpeedButton1, &QAbstractButton::clicked, this,
            GuardedSlot([this] { FlatSpeedButton1Click(); }));
    connect(FlatSpeedButton2, &QAbstractButton::clicked, this,
            GuardedSlot([this] { FlatSpeedButton2Click(); }));
    connect(Edit1, &QLineEdit::textChanged, this, GuardedSlot([this] { Edit1Change(); }));
    connect(Button2, &QAbstractButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
    connect(FlatSpeedButton3, &QAbstractButton::clicked, this,
            GuardedSlot([this] { FlatSpeedButton3Click(); }));
    connect(Edit3, &QLineEdit::textChanged, this, GuardedSlot([this] { Edit3Change(); }));
    connect(Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
    Timer1.OnTimer = GuardedSlot([this] { Timer1Timer(); });
    Timer2.OnTimer = GuardedSlot([this] { Timer2Timer(); });
    // The key sink and the hidden list pass their keys on before they handle them themselves.
    forwardKeys(
        {Edit3, ListBox1},
        [this](const QKeyEvent& key) { FormKeyDown(VirtualKeyCode(key), key.timestamp()); },
        [this](const QKeyEvent& key) { FormKeyUp(key.isAutoRepeat()); });
    // A music file dropped on the window fills Music File, as if typed (not while capturing).
    new FileDropFilter(
        *this, MusicSuffixes(), [this](const QString& file) { Edit1->setText(file); },
        [this] { return Edit1->isEnabled(); });
    attachStage(*DXDraw1, assets::kRecorderBackgroundPath);
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    closeStage();
}

void TForm1::setShowPreviewer(std::function<void()> showPreviewer) {
    m_showPreviewer = std::move(showPreviewer);
}

void TForm1::FormCreate() {
    DXDraw1->initialize();
    m_recorder->FormCreate();
}

void TForm1::Button1Click() {
    m_recorder->Button1Click();
}

void TForm1::Timer1Timer() {
    m_recorder->Timer1Timer();
}

void TForm1::Timer2Timer() {
    m_recorder->Timer2Timer();
}

void TForm1::FormKeyDown(int keyCode, std::uint64_t eventStamp) {
    m_recorder->FormKeyDown(keyCode, EventInstantNow(eventStamp));
}

void TForm1::FormKeyUp(bool autoRepeat) {
    m_recorder->FormKeyUp(autoRepeat);
}

void TForm1::FlatSpeedButton1Click() {
    if (const auto chosen = m_dialogs.openFile(this, MusicFilter())) {
        Edit1->setText(*chosen);
    }
}

void TForm1::FlatSpeedButton2Click() {
    if (const auto chosen = m_dialogs.saveFile(this, StepFileFilter(kStepFileCaption))) {
        const std::string name = StepFileNameFor(QFile::encodeName(*chosen).toStdString());
        Edit2->setText(QFile::decodeName(QByteArray::fromStdString(name)));
    }
}

void TForm1::Edit1Change() {
    m_recorder->Edit1Change();
}

void TForm1::Button2Click() {
    if (m_recorder->Button2Click(QFile::encodeName(Edit2->text()).toStdString())) {
        m_dialogs.message(this, QString::fromLatin1(kSavedMessage));
    }
}

void TForm1::FlatSpeedButton3Click() {
    if (m_showPreviewer) {
        m_showPreviewer();
    }
}

void TForm1::Edit3Change() {
    if (!Edit3->text().isEmpty()) {
        Edit3->clear();
    }
}

void TForm1::FormClose() {
    m_recorder->FormClose();
}

} // namespace zuvalo::gui
