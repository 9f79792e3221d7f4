/*
 * Builds the recorder's window in code and ties it to recorder::Recorder. Clicks, text changes,
 * keys and two timers reach handlers that mostly forward to the recorder, which acts on the
 * controls through the nested View. Keys normally arrive through the event filter on Edit3, an
 * edit box that serves only to hold the focus. The text of Edit1 is where the music name lives:
 * the file picker and a drop both write it there, and its change signal tells the recorder. The
 * constructor builds the controls before anything that uses them.
 */
#include "gui/recorder/TForm1.h"

#include "AssetPaths.h"
#include "base/EventStamp.h"
#include "gui/base/Dialogs.h"
#include "gui/base/DisplayWiring.h"
#include "gui/base/Drops.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/base/KeyCodes.h"
#include "gui/base/Look.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/controls/TFlatSpeedButton.h"
#include "stepdata/Lanes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>

namespace zuvalo::gui {
namespace {

// Indicator and key label places, by lane (the order of the lane table).
struct IndicatorPlace {
    QPoint image;
    QSize size;
    QPoint label;
};
// Entry i belongs to kLanes[i], since buildLayout reads both tables with one index, so they must
// be reordered together. The first picture starts at y 228 and is 55 high, so it ends at 283, just
// above its label at 284.
constexpr std::array<IndicatorPlace, 6> kIndicators{{
    {{61, 228}, {58, 55}, {70, 284}},
    {{137, 228}, {52, 56}, {134, 284}},
    {{205, 228}, {56, 55}, {200, 284}},
    {{277, 228}, {56, 55}, {282, 284}},
    {{349, 228}, {53, 57}, {346, 284}},
    {{417, 228}, {59, 55}, {430, 284}},
}};

QLabel* MakeLabel(QWidget* parent, const QString& text, QPoint at, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setFont(WindowFont());
    QPalette look = label->palette();
    look.setColor(QPalette::WindowText, colour);
    label->setPalette(look);
    label->move(at);
    // No layout manages these labels, so each must size itself. This comes after the text and font
    // are set, because the size is worked out from both.
    label->adjustSize();
    return label;
}

TFlatSpeedButton* MakeButton(QWidget* parent, const char* caption, QRect at) {
    // The parent owns the button and deletes it, so callers keep a plain pointer.
    auto* button = new TFlatSpeedButton(QString::fromLatin1(caption), parent);
    button->setGeometry(at);
    return button;
}

} // namespace

// The recording's view of the window's controls.
class TForm1::View final : public recorder::RecorderView {
public:
    explicit View(TForm1& form)
        : m_form(form) {}

    void setEnabled(recorder::Control control, bool enabled) override {
        using recorder::Control;
        QWidget* widget = nullptr;
        // There is no default case: a new Control value needs its own case here, because widget is
        // dereferenced after the switch and only a case sets it.
        switch (control) {
        case Control::Button1:
            widget = m_form.Button1;
            break;
        case Control::Button2:
            widget = m_form.Button2;
            break;
        case Control::Edit1:
            widget = m_form.Edit1;
            break;
        case Control::Edit2:
            widget = m_form.Edit2;
            break;
        case Control::FlatSpeedButton1:
            widget = m_form.FlatSpeedButton1;
            break;
        case Control::FlatSpeedButton2:
            widget = m_form.FlatSpeedButton2;
            break;
        }
        widget->setEnabled(enabled);
    }
    void setLabel10Text(std::string_view text) override {
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer.
        m_form.Label10->setText(
            QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
    // Both are set at every 1 ms progress tick: only a change is passed on.
    void setLabel10Visible(bool visible) override { show(*m_form.Label10, visible); }
    void setDXDraw1Visible(bool visible) override { show(*m_form.DXDraw1, visible); }
    void focusEdit3() override {
        // Another window of the program (the previewer) may be the active one.
        const QWidget* active = QApplication::activeWindow();
        // The active window is null when none of the program's windows is active. The form is then
        // not pulled in front of whatever the user is working in; only the focus within it is set.
        if (active != nullptr && active != &m_form) {
            m_form.activateWindow();
        }
        m_form.Edit3->setFocus(Qt::OtherFocusReason);
    }
    std::string musicFileName() const override {
        return QFile::encodeName(m_form.Edit1->text()).toStdString();
    }
    void showIndicator(int indicator, int picture) override {
        // Indicators count from 1 and the arrays from 0, so indicator 6 uses slot 5. A number
        // outside 1 to 6 makes at() throw; 0 does too, because -1 becomes a huge unsigned index.
        const auto i = static_cast<std::size_t>(indicator - 1);
        m_form.Images.at(i)->setPicture(m_form.ImageLists.at(i)->picture(picture));
    }
    void createNote(std::string_view picture, int x, display::StartRow row) override {
        display::CreateNoteSprite(m_form.noteWindow(), picture, x, row);
    }

private:
    void show(QWidget& widget, bool visible) const {
        // isVisibleTo asks whether the widget would show if the form did. isVisible would report
        // false for everything while the form itself is hidden, and the comparison would then go
        // wrong.
        if (widget.isVisibleTo(&m_form) != visible) {
            widget.setVisible(visible);
        }
    }

    TForm1& m_form;
};

TForm1::TForm1(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , MediaPlayer1(std::move(player))
    , m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Marvento (GP2X) - BETA 0.0.2.2"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(WindowFont());
    QPalette look = palette();
    look.setColor(QPalette::Window, colours::kBlack);
    setPalette(look);
    setAutoFillBackground(true);

    setAcceptDrops(true);
    // The order matters: the view's methods reach controls that buildLayout creates, the recorder
    // takes a reference to the view, and the handlers dereference the recorder. FormCreate comes
    // last because it starts both the strip and the recorder.
    buildLayout();
    m_view = std::make_unique<View>(*this);
    m_recorder = std::make_unique<recorder::Recorder>(*m_view, *MediaPlayer1, Timer1, Timer2);
    connectHandlers();
    ConnectDisplay(*this, assets::kRecorderBackgroundPath);
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    // The window goes: finalise the strip while its handler and parts still exist.
    Guarded([this] { DXDraw1->finalize(); });
    if (MediaPlayer1) {
        MediaPlayer1->close();
    }
}

void TForm1::buildLayout() {
    // Hidden: the step list, outside the client area.
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(388, 464, 121, 45);
    ListBox1->hide();

    Label2 = MakeLabel(this, QStringLiteral("Music File:"), {8, 12}, colours::kLime);
    Edit1 = new TFlatEdit(this);
    Edit1->setGeometry(64, 8, 437, 19);
    FlatSpeedButton1 = MakeButton(this, "...", {504, 8, 25, 19});
    FlatSpeedButton1->setAccessibleName(QStringLiteral("Choose music file"));

    Label3 = MakeLabel(this, QStringLiteral("Output File:"), {4, 36}, colours::kLime);
    Edit2 = new TFlatEdit(this);
    Edit2->setGeometry(64, 32, 437, 19);
    FlatSpeedButton2 = MakeButton(this, "...", {504, 32, 25, 19});
    FlatSpeedButton2->setAccessibleName(QStringLiteral("Choose output file"));
    // The flat edit boxes are named after their labels, as a screen reader would read them.
    Edit1->setAccessibleName(QStringLiteral("Music File"));
    Edit2->setAccessibleName(QStringLiteral("Output File"));
    Label2->setBuddy(Edit1);
    Label3->setBuddy(Edit2);

    Button1 = MakeButton(this, "Start Recording", {47, 56, 109, 19});
    // Starts disabled; the recorder switches it through View::setEnabled.
    Button1->setEnabled(false);
    Button2 = MakeButton(this, "Save Steps", {159, 56, 109, 19});
    FlatSpeedButton3 = MakeButton(this, "Step Previewer", {271, 56, 109, 19});
    FlatSpeedButton4 = MakeButton(this, "Pack Manager", {383, 56, 109, 19});
    FlatSpeedButton4->setEnabled(false);

    DXDraw1 = new display::TDXDraw(this);
    DXDraw1->setObjectName(QStringLiteral("DXDraw1"));
    DXDraw1->setGeometry(64, 76, 413, 153);
    // Without focus, a click on the strip cannot take the keyboard away from Edit3 in the middle
    // of a recording.
    DXDraw1->setFocusPolicy(Qt::NoFocus);
    DXDraw1->setAccessibleName(QStringLiteral("Recorded notes"));
    DXDraw1->hide();

    Label10 = new QLabel(QStringLiteral("5"), this);
    // The countdown lies over the strip: x 246 to 307 and y 92 to 134 fall within the strip's 64
    // to 477 and 76 to 229. It is drawn on top because it is created after DXDraw1, and later
    // siblings stack above earlier ones.
    Label10->setGeometry(246, 92, 61, 42);
    Label10->setFont(CountdownFont());
    Label10->setAlignment(Qt::AlignCenter);
    QPalette countdownLook = Label10->palette();
    countdownLook.setColor(QPalette::WindowText, colours::kBlue);
    Label10->setPalette(countdownLook);
    Label10->hide();

    for (std::size_t i = 0; i < kLanes.size(); ++i) {
        const Lane& lane = kLanes[i];
        const IndicatorPlace& place = kIndicators[i];
        // Names and picture paths use the indicator number, while the arrays use the lane's index.
        // View::showIndicator turns one into the other by subtracting 1, so the lane at index i
        // must carry indicator i + 1.
        const QString n = QString::number(lane.indicator);
        // Picture sizes differ by lane, so each image list gets its own, 58 by 55 for the first.
        // View::showIndicator later picks a picture from the list by number.
        ImageLists[i] = std::make_unique<TImageList>(assets::IndicatorStripPath(lane.indicator),
                                                     place.size.width(), place.size.height());
        Images[i] = new TImage(this);
        Images[i]->setObjectName(QStringLiteral("Image") + n);
        Images[i]->move(place.image);
        Images[i]->setPicture(KeyedPixmap(assets::IndicatorPicturePath(lane.indicator)));
        const QString keyLabel =
            QString::fromLatin1(lane.keyLabel.data(), static_cast<qsizetype>(lane.keyLabel.size()));
        Images[i]->setAccessibleName(
            QStringLiteral("%1 button %2").arg(QLatin1Char(lane.letter)).arg(keyLabel));
        keyLabels[i] = MakeLabel(this, keyLabel, place.label, colours::kLime);
    }

    // The key sink: a borderless black edit box that is practically invisible on the window.
    Edit3 = new QLineEdit(this);
    Edit3->setGeometry(494, 240, 19, 21);
    Edit3->setFrame(false);
    Edit3->setCursor(Qt::ArrowCursor);
    QPalette sinkLook = Edit3->palette();
    sinkLook.setColor(QPalette::Base, colours::kBlack);
    // The text is black as well, so a typed character does not show before Edit3Change clears it.
    sinkLook.setColor(QPalette::Text, colours::kBlack);
    Edit3->setPalette(sinkLook);
    Edit3->setAccessibleName(QStringLiteral("Lane keys"));

    Label11 =
        MakeLabel(this,
                  QStringLiteral("Press ESCAPE to stop recording at any time whilst recording. "
                                 "Your steps can be saved at the end."),
                  {38, 304}, colours::kLime);
    Label1 = MakeLabel(this, QString::fromLatin1(kFeedbackText), {63, 328}, colours::kYellow);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setGeometry(0, 358, 538, 19);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setAutoFillBackground(true);
    // Children inherit the form's black window colour; the standard palette gives the status bar
    // its ordinary look back.
    StatusBar1->setPalette(QWidget::style()->standardPalette());
    StatusBar1->showMessage(QString::fromLatin1(kRightsNotice));
    StatusBar1->setAccessibleName(QString::fromLatin1(kRightsNotice));

    // Tab order: the key sink, then the two file names; nothing else takes the focus.
    setTabOrder(Edit3, Edit1);
    setTabOrder(Edit1, Edit2);
    // The window is not shown yet. Qt remembers the focus widget and gives it the keyboard once
    // the window becomes active, so lane keys work without a click.
    Edit3->setFocus(Qt::OtherFocusReason);
}

void TForm1::connectHandlers() {
    connect(FlatSpeedButton1, &QAbstractButton::clicked, this,
            GuardedSlot([this] { FlatSpeedButton1Click(); }));
    connect(FlatSpeedButton2, &QAbstractButton::clicked, this,
            GuardedSlot([this] { FlatSpeedButton2Click(); }));
    // textChanged fires for setText as well as for typing, so the picker and a drop need no call
    // of their own to Edit1Change. Setting the same text again does not fire it.
    connect(Edit1, &QLineEdit::textChanged, this, GuardedSlot([this] { Edit1Change(); }));
    connect(Button2, &QAbstractButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
    connect(FlatSpeedButton3, &QAbstractButton::clicked, this,
            GuardedSlot([this] { FlatSpeedButton3Click(); }));
    connect(Edit3, &QLineEdit::textChanged, this, GuardedSlot([this] { Edit3Change(); }));
    connect(Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
    Timer1.OnTimer = [this] {
        Guarded([this] { Timer1Timer(); });
    };
    Timer2.OnTimer = [this] {
        Guarded([this] { Timer2Timer(); });
    };
    // The key sink and the hidden list pass their keys on to the window's key handlers, before
    // they handle them themselves.
    Edit3->installEventFilter(this);
    ListBox1->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Edit3 || watched == ListBox1) &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (event->type() == QEvent::KeyPress) {
            Guarded([&] { FormKeyDown(VirtualKeyCode(key), key.timestamp()); });
        } else {
            // A held key can produce auto-repeat releases on some platforms, so the flag goes
            // along to let the recorder tell them from a real release.
            Guarded([&] { FormKeyUp(key.isAutoRepeat()); });
        }
    }
    // The base filter returns false, so the key still reaches the watched control after the
    // handler has run. In Edit3 it may insert a character, which Edit3Change then removes.
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The recorder hears of the closing first, before the base class handles the event.
    Guarded([this] { FormClose(); });
    QWidget::closeEvent(event);
}

// The window's own key events: only while no control holds the focus. A key that a control
// did not take also arrives here; it has been handled already.
void TForm1::keyPressEvent(QKeyEvent* event) {
    if (WindowHasKeyFocus(*this)) {
        Guarded([&] { FormKeyDown(VirtualKeyCode(*event), event->timestamp()); });
    }
    QWidget::keyPressEvent(event);
}

void TForm1::keyReleaseEvent(QKeyEvent* event) {
    if (WindowHasKeyFocus(*this)) {
        Guarded([&] { FormKeyUp(event->isAutoRepeat()); });
    }
    QWidget::keyReleaseEvent(event);
}

// The single rule for drag, move and drop: a file counts only while Edit1 is enabled, so a drop
// cannot change the music name at a time when typing could not. An empty result means the drag is
// not accepted.
std::optional<QString> TForm1::droppedMusicFile(const QDropEvent& event) const {
    if (!Edit1->isEnabled()) {
        return std::nullopt;
    }
    return DroppedFile(event.mimeData(), MusicSuffixes());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedMusicFile(*event)) {
        event->acceptProposedAction();
    }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    // Checked again on each move, because Edit1 may be enabled or disabled while the drag is over
    // the window.
    if (droppedMusicFile(*event)) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    if (const auto file = droppedMusicFile(*event)) {
        event->acceptProposedAction();
        Edit1->setText(*file); // runs Edit1Change
    }
}

display::NoteWindow TForm1::noteWindow() {
    // Bundles the strip's surface, images, sprite engine, frame timer and last sprite, so that
    // View::createNote and DXTimer1Timer work on the same set.
    return {*DXDraw1, DXImageList1, DXSpriteEngine1, DXTimer1, LastSprite};
}

void TForm1::setShowPreviewer(std::function<void()> showPreviewer) {
    m_showPreviewer = std::move(showPreviewer);
}

void TForm1::FormCreate() {
    // The strip is initialised before the recorder's own start-up runs.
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
    // The stamp comes from the key event itself, so the recorder is given the time of the press
    // and not the later moment at which this handler runs.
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
        // The name is adjusted in its encoded form and decoded again for display. Nothing is
        // written here: Button2Click reads Edit2 when saving, so a name edited by hand afterwards
        // is the one used.
        const std::string name = StepFileNameFor(QFile::encodeName(*chosen).toStdString());
        Edit2->setText(QFile::decodeName(QByteArray::fromStdString(name)));
    }
}

void TForm1::Edit1Change() {
    m_recorder->Edit1Change();
}

void TForm1::Button2Click() {
    // The confirmation appears only when the recorder returns true; otherwise this handler shows
    // nothing.
    if (m_recorder->Button2Click(QFile::encodeName(Edit2->text()).toStdString())) {
        m_dialogs.message(this, QString::fromLatin1(kSavedMessage));
    }
}

void TForm1::FlatSpeedButton3Click() {
    // The function is empty until setShowPreviewer has been called, and calling an empty
    // std::function throws.
    if (m_showPreviewer) {
        m_showPreviewer();
    }
}

void TForm1::Edit3Change() {
    // clear() emits textChanged and so enters this handler a second time. The text is empty by
    // then, and the check ends the recursion: typing "a" runs it twice.
    if (!Edit3->text().isEmpty()) {
        Edit3->clear();
    }
}

void TForm1::DXTimer1Activate() {
    DXDraw1->initialize();
}

void TForm1::DXTimer1Timer(int LagCount) {
    // The lag count is ignored: each timer call makes one FrameTick, however late it comes.
    static_cast<void>(LagCount);
    display::FrameTick(noteWindow());
}

void TForm1::FormClose() {
    m_recorder->FormClose();
}

void TForm1::DXDraw1Finalize() {
    // Frames stop together with the surface, so the timer does not go on ticking for a finalised
    // strip.
    DXTimer1.SetEnabled(false);
}

} // namespace zuvalo::gui
