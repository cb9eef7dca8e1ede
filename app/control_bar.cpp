/*
 * Builds a bar of controls from tables and keeps it in step with the document. The constructor
 * places the controls, connects the loudness buttons straight to the document and sets up names
 * and Tab order. After that data flows two ways: SyncFields copies loudness, tempo and channel
 * from the document at every paint, while the controls' WM_COMMAND messages are posted on to the
 * frame. The pattern and beat fields and the play icon are not part of that copying and change
 * only through their own setters.
 */
#include "app/control_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include <span>

#include "platform/classic_look.h"
#include "platform/controls.h"
#include "platform/controls_accessible.h"
#include "platform/fonts.h"
#include "platform/pictures.h"
#include "platform/window_messages.h"

namespace kv {

namespace {

// The text of each picture button is its name for assistive tools and its hover tip.
const ControlRow kPictureButtons[] = {
    {"New Pattern", 30, "ZkCtrl", WS_TABSTOP, 5, 1, 32, 32},     {"Div/Beat", 32, "ZkCtrl", WS_TABSTOP, 22, 1, 32, 32},
    {"Midi Configure", 33, "ZkCtrl", WS_TABSTOP, 39, 1, 32, 32}, {"Tempo", 34, "ZkCtrl", WS_TABSTOP, 56, 1, 32, 32},
    {"Exit", 31, "ZkCtrl", WS_TABSTOP, 73, 1, 32, 32},
};

// Joined to the picture buttons by id, so the order here is free, but a new button needs a row in
// both tables.
struct ButtonDescription {
  int id;
  const char* text;
};
const ButtonDescription kButtonDescriptions[] = {
    {30, "Opens a new pattern window"},
    {32, "Sets the divisions per beat and the beats per measure"},
    {33, "Chooses the MIDI output and input devices"},
    {34, "Sets the tempo"},
    {31, "Ends the program"},
};

// Vertical places that depend on the bar's height; RowY turns them into pixels.
enum class Row { Top, Middle, Quarter };

struct FieldRow {
  ControlRow control;  // y is replaced by the row
  Row row;
};

const FieldRow kFields[] = {
    {{"Pattern:", 10001, "static", SS_RIGHT, 150, 0, 25, 7}, Row::Top},
    {{"Beat:", 10002, "static", SS_RIGHT, 150, 0, 25, 7}, Row::Middle},
    {{"", kPatternField, "static", SS_RIGHT, 175, 0, 12, 7}, Row::Top},
    {{"1", kBeatField, "static", SS_RIGHT, 175, 0, 12, 7}, Row::Middle},
    {{"Loudness:", 10000, "static", SS_CENTER, 210, 0, 40, 8}, Row::Quarter},
    {{"Tempo:", 11000, "static", SS_LEFT, 104, 0, 22, 7}, Row::Middle},
    {{"", kTempoField, "static", SS_LEFT | WS_BORDER, 130, 0, 20, 9}, Row::Middle},
    {{"Channel:", 11002, "static", SS_LEFT, 104, 0, 25, 7}, Row::Top},
    {{"", kChannelList, "combobox", CBS_DROPDOWNLIST, 130, 0, 20, 130}, Row::Top},
    {{"AA_1", kPlayIndicator, "static", SS_ICON, 195, 0, 18, 18}, Row::Top},
};

// The loudness choices, one group of radio buttons that starts at x = kLoudnessLeft.
constexpr int kLoudnessLeft = 250;
// Spans both columns of buttons: the right one starts at 275 and is 25 wide, so it ends at 300,
// which is 250 + 50.
constexpr int kLoudnessWidth = 50;
const FieldRow kLoudnessFields[] = {
    {{"30", 130, "button", BS_AUTORADIOBUTTON | WS_GROUP, 250, 0, 25, 7}, Row::Top},
    {{"60", 160, "button", BS_AUTORADIOBUTTON, 250, 0, 25, 7}, Row::Middle},
    {{"90", 190, "button", BS_AUTORADIOBUTTON, 275, 0, 25, 7}, Row::Top},
    {{"127", 127, "button", BS_AUTORADIOBUTTON, 275, 0, 25, 7}, Row::Middle},
};

// The id is the loudness plus 100 except for 127, whose id is 127 itself, so the pairs are listed
// and not computed.
struct LoudnessButton {
  int id;
  int loudness;
};
// In the order the pattern window asks them.
constexpr LoudnessButton kLoudnessButtons[] = {{130, 30}, {160, 60}, {190, 90}, {127, 127}};

// The result is in pixels, not layout units: a bar 40 high gives 1, 20 and 10 for Top, Middle and
// Quarter.
int RowY(Row row, int barHeight) {
  switch (row) {
    case Row::Top:
      return 1;
    case Row::Middle:
      return barHeight / 2;
    case Row::Quarter:
      return barHeight / 4;
  }
  return 1;
}

}  // namespace

ControlBar::ControlBar(Document& doc, LayoutUnits u, QWidget* frame, QWidget* parent)
    : QWidget(parent), doc_(doc), frame_(frame), height_(ControlBarHeight(u)) {
  SetWindowClass(this, "classControlBar");
  setObjectName("ControlBar");
  ApplyClassicLook(this);

  for (const auto& row : kPictureButtons) CreateControl(this, row, u.unitX, u.unitY);
  for (const auto& d : kButtonDescriptions)
    if (QWidget* button = FindControl(this, d.id)) button->setAccessibleDescription(QString::fromLatin1(d.text));
  // The old bold "Helv" of height 6 was the raster face's smallest; 5 units keeps its place in the
  // rows at every font.
  const QFont bold = OldPixelFont("Helv", 5 * u.unitY, true);
  // The tables give x from the bar's left edge, so for a group with its own origin `left` is taken
  // off first: x 275 in the loudness group at 250 becomes 25 units inside it. The y of the table
  // is ignored in favour of the row.
  const auto createFields = [&](QWidget* parent, std::span<const FieldRow> fields, int left) {
    for (const auto& f : fields) {
      const ControlRow& c = f.control;
      const QRect pixels((c.x - left) * u.unitX, RowY(f.row, height_), c.width * u.unitX, c.height * u.unitY);
      QWidget* w = CreateControlAt(parent, c, pixels);
      if (!w) continue;
      w->setFont(bold);
    }
  };
  createFields(this, kFields, 0);
  // The radio buttons become children of this group, which is why their x is reduced by the
  // group's own left edge below.
  QWidget* loudness =
      CreateControlGroup(this, "Loudness", QRect(kLoudnessLeft * u.unitX, 0, kLoudnessWidth * u.unitX, height_));
  createFields(loudness, kLoudnessFields, kLoudnessLeft);
  DescribeControls();
  // A choice is the document's loudness at once: the bar shows Loudness again whenever it paints,
  // and the next hit drawn takes it.
  for (const auto& b : kLoudnessButtons)
    if (auto* button = qobject_cast<QAbstractButton*>(FindControl(this, b.id)))
      connect(button, &QAbstractButton::toggled, this, [this, loudness = b.loudness](bool checked) {
        // A change of choice toggles two buttons, and the one being released must not write its
        // value.
        if (checked) doc_.loudness = static_cast<std::int16_t>(loudness);
      });
  // The list's box stands in the top row, clear of the tempo field's border below it.
  if (QWidget* list = FindControl(this, kChannelList))
    list->setFixedHeight(RowY(Row::Middle, height_) - RowY(Row::Top, height_) - 1);
  // Gives the indicator its picture and its "stopped" text before the first paint; SyncFields then
  // fills the fields from the document.
  ShowPlayIcon("AA_1");
  SyncFields();
}

void ControlBar::DescribeControls() {
  for (const auto& b : kLoudnessButtons) NameControl(this, b.id, QStringLiteral("Loudness %1").arg(b.loudness));
  LabelControl(this, 11002, kChannelList);
  MakeReadout(this, 10001, kPatternField);
  MakeReadout(this, 10002, kBeatField);
  MakeReadout(this, 11000, kTempoField);
  MakeReadout(this, kPlayIndicator, QStringLiteral("Play Indicator"));
  // Left to right, as the controls stand: the buttons, the channel, the loudness.
  QWidget* previous = nullptr;
  // Links each control to the last one found; a missing control is skipped without breaking the
  // chain.
  const auto chain = [&previous](QWidget* next) {
    if (!next) return;
    if (previous) setTabOrder(previous, next);
    previous = next;
  };
  for (const auto& row : kPictureButtons) chain(FindControl(this, row.id));
  chain(FindControl(this, kChannelList));
  for (const auto& b : kLoudnessButtons) chain(FindControl(this, b.id));
}

// Runs inside every paint, so a text is written only where it differs; an unconditional write
// could ask for another paint each time. A loudness that matches no button leaves the choice as it
// stands.
void ControlBar::SyncFields() {
  for (const auto& b : kLoudnessButtons)
    if (b.loudness == doc_.loudness && !IsChecked(this, b.id)) SetChecked(this, b.id, true);
  const QString tempo = QString::number(doc_.tempo);
  if (ControlText(this, kTempoField) != tempo) SetControlText(this, kTempoField, tempo);
  if (auto* list = qobject_cast<QComboBox*>(FindControl(this, kChannelList))) {
    // Fills the list on the first call. shownChannel_ starts at -1, so the document's channel is
    // selected right after; channel 10 is index 9.
    if (list->count() != 16) {
      list->clear();
      for (int c = 1; c <= 16; ++c) list->addItem(QString::number(c));
    }
    if (shownChannel_ != doc_.midiChannel) {
      list->setCurrentIndex(doc_.midiChannel - 1);
      shownChannel_ = doc_.midiChannel;
    }
  }
}

void ControlBar::SetPatternField(int number) {
  SetControlText(this, kPatternField, QString::number(number));
}

void ControlBar::SetBeatField(int beat) {
  SetControlText(this, kBeatField, QString::number(beat));
}

// Lasts only until the next paint if `tempo` differs from the document's, because SyncFields then
// writes the document's tempo back.
void ControlBar::SetTempoField(int tempo) {
  SetControlText(this, kTempoField, QString::number(tempo));
}

void ControlBar::ShowPlayIcon(const char* name) {
  SetStaticIcon(this, kPlayIndicator, LoadModuleIcon("kvpro", QString::fromLatin1(name)));
  if (QWidget* icon = FindControl(this, kPlayIndicator)) icon->setProperty("kvIcon", QString::fromLatin1(name));
  // The two playing pictures alternate with the beats; a reader is told only what goes on.
  const bool stopped = QLatin1String(name) == QLatin1String("AA_1");
  // Any name but "AA_1" counts as playing, and the recording flag is read at this moment, so a
  // later change of it shows with the next call.
  SetReadoutText(this, kPlayIndicator,
                 stopped          ? QStringLiteral("stopped")
                 : doc_.recording ? QStringLiteral("recording")
                                  : QStringLiteral("playing"));
}

// Ending the wait clears the tip and description but leaves the picture, so the caller sets the
// icon that follows.
void ControlBar::ShowClockWaiting(bool waiting) {
  if (waiting) ShowPlayIcon("PLAY1");
  if (QWidget* icon = FindControl(this, kPlayIndicator)) {
    const QString text = waiting ? QStringLiteral("Waiting for MIDI clock") : QString();
    icon->setToolTip(text);
    icon->setAccessibleDescription(text);
  }
}

// Answers `fallback` when no button is checked.
int ControlBar::CheckedLoudness(int fallback) const {
  int loudness = fallback;
  for (const auto& b : kLoudnessButtons)
    if (IsChecked(this, b.id)) loudness = b.loudness;
  return loudness;
}

int ControlBar::SelectedChannel() const {
  auto* list = qobject_cast<QComboBox*>(FindControl(this, kChannelList));
  // An empty selection has index -1 and so gives 0, which is no channel; the document's channel is
  // used only when there is no list.
  return list ? list->currentIndex() + 1 : doc_.midiChannel;
}

bool ControlBar::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    // The bar has no logic of its own: its controls' notifications become the frame's commands.
    if (m->message == WM_COMMAND) PostCommand(frame_, CommandId(*m));
    // Window messages of every kind end here, though only WM_COMMAND is passed on; ordinary Qt
    // events take the normal way.
    return true;
  }
  return QWidget::event(e);
}

void ControlBar::paintEvent(QPaintEvent*) {
  // Before the drawing, so that the fields agree with the document whenever the bar is shown
  // afresh.
  SyncFields();
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(rect(), kClassicGrey);
  p.setPen(Qt::black);
  p.drawLine(0, h - 1, w, h - 1);
  p.setPen(Qt::white);
  p.drawLine(0, h - 2, 0, 0);
  p.drawLine(0, 0, w, 0);
  p.setPen(kClassicGrey);
  p.drawLine(w, 0, w, h - 2);
  // Drawn after the white left edge, whose lowest pixel it covers.
  p.drawLine(w, h - 2, 0, h - 2);
}

}  // namespace kv
