/*
 * Builds one row of buttons, slider, boxes and toggles and turns their Qt signals into calls of
 * whichever handlers are set. The frame comes in through Show, which moves the slider and frame
 * box under the updating_ flag; user moves go out through the scrub handler, which is held back
 * while that flag is set. Handlers are looked up when a signal fires, so SetHandlers can come
 * after construction and be repeated.
 */
#include "platform/ui/qt_timeline_bar.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

namespace tervalo {

QtTimelineBar::QtTimelineBar(QWidget* parent)
    : QWidget(parent),
      label_(new QLabel(this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      frameBox_(new QSpinBox(this)),
      speed_(new QDoubleSpinBox(this)),
      loop_(new QCheckBox(QStringLiteral("Loop"), this)),
      realTime_(new QCheckBox(QStringLiteral("Real time"), this)) {
  setObjectName(QStringLiteral("TimelineBar"));
  // Passing this installs the row as the bar's layout, which AddButton reaches through layout();
  // it has to exist before the first button is added.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  AddButton("|<", "First frame", [this] {
    if (handlers_.jump) handlers_.jump(false);
  });
  AddButton("<", "One frame back", [this] {
    if (handlers_.step) handlers_.step(-1);
  });
  play_ = AddButton("Play", "Play or pause", [this] {
    if (handlers_.playPause) handlers_.playPause();
  });
  AddButton(">", "One frame on", [this] {
    if (handlers_.step) handlers_.step(1);
  });
  AddButton(">|", "Last frame", [this] {
    if (handlers_.jump) handlers_.jump(true);
  });
  slider_->setFocusPolicy(Qt::NoFocus);
  slider_->setObjectName(QStringLiteral("TimelineSlider"));
  row->addWidget(slider_, 1);
  // The frame box takes the keyboard only while clicked into; Enter gives it back.
  frameBox_->setFocusPolicy(Qt::ClickFocus);
  // Without tracking, typing 120 reports 120 once, on Enter or loss of focus, instead of scrubbing
  // to 1, 12 and 120.
  frameBox_->setKeyboardTracking(false);
  row->addWidget(frameBox_);
  row->addWidget(label_);
  speed_->setRange(0.1, 4.0);
  speed_->setSingleStep(0.1);
  speed_->setDecimals(1);
  speed_->setValue(1.0);
  speed_->setSuffix(QStringLiteral("x"));
  speed_->setFocusPolicy(Qt::ClickFocus);
  speed_->setKeyboardTracking(false);
  row->addWidget(speed_);
  loop_->setChecked(true);
  loop_->setFocusPolicy(Qt::NoFocus);
  realTime_->setFocusPolicy(Qt::NoFocus);
  row->addWidget(loop_);
  row->addWidget(realTime_);

  // The slider and the frame box don't set each other: after a scrub from one, the other follows
  // at the next Show.
  QObject::connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!updating_ && handlers_.scrub) handlers_.scrub(value);
  });
  QObject::connect(frameBox_, &QSpinBox::valueChanged, this, [this](int value) {
    if (!updating_ && handlers_.scrub) handlers_.scrub(value);
  });
  // editingFinished belongs to the common base class; the casts give the list a single element
  // type.
  for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(frameBox_),
                                static_cast<QAbstractSpinBox*>(speed_)}) {
    QObject::connect(box, &QAbstractSpinBox::editingFinished, this, [this] {
      if (handlers_.editingDone) handlers_.editingDone();
    });
  }
  // Not guarded by updating_, since Show leaves the speed alone. A setValue through speedBox()
  // that changes the value does reach the handler.
  QObject::connect(speed_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    if (handlers_.speed) handlers_.speed(value);
  });
  QObject::connect(loop_, &QCheckBox::toggled, this, [this](bool on) {
    if (handlers_.loop) handlers_.loop(on);
  });
  QObject::connect(realTime_, &QCheckBox::toggled, this, [this](bool on) {
    if (handlers_.realTime) handlers_.realTime(on);
  });
}

// Appends to the row, so the order of calls is the order from left to right. The bar owns the
// button as its child.
QToolButton* QtTimelineBar::AddButton(const char* text, const char* tip,
                                      std::function<void()> action) {
  auto* button = new QToolButton(this);
  button->setText(QString::fromUtf8(text));
  button->setToolTip(QString::fromUtf8(tip));
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QToolButton::clicked, this, [action] { action(); });
  layout()->addWidget(button);
  return button;
}

void QtTimelineBar::Show(int first, int last, float frame, bool playing) {
  // Set before the ranges change: setRange can clamp the old value and emit valueChanged, which
  // would otherwise come back as a scrub.
  updating_ = true;
  // Rounds halves away from zero, as the cast alone cuts towards zero: 2.5 gives 3 and -2.5 gives
  // -3.
  const int whole = static_cast<int>(frame + (frame >= 0 ? 0.5f : -0.5f));
  slider_->setRange(first, last);
  slider_->setValue(whole);
  // While the user is typing, playback must not overwrite the number or clamp it to a new range.
  if (!frameBox_->hasFocus()) {
    frameBox_->setRange(first, last);
    frameBox_->setValue(whole);
  }
  label_->setText(QStringLiteral("%1 / %2-%3")
                      .arg(static_cast<double>(frame), 0, 'f', 1)
                      .arg(first)
                      .arg(last));
  play_->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  updating_ = false;
}

}  // namespace tervalo
