// The timeline bar of both programs' Qt fronts: the current frame and range as text, a slider
// to scrub, a frame box, play/pause, step back and on, first and last, a speed box (0.1× to 4×),
// and the loop and "real time" toggles. It only shows state and reports what the user did; the
// program decides what happens. Its controls never keep the keyboard, so the picture's keys
// still work while it is shown.
#pragma once

#include <functional>

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;
class QToolButton;

namespace tervalo {

class QtTimelineBar final : public QWidget {
 public:
  // What the user asked for. Unset callbacks do nothing.
  struct Handlers {
    std::function<void(int frame)> scrub;      // the slider or the frame box
    std::function<void()> playPause;
    std::function<void(int delta)> step;       // -1 back, +1 on
    std::function<void(bool last)> jump;       // first (false) or last (true) frame
    std::function<void(double speed)> speed;
    std::function<void(bool on)> loop;
    std::function<void(bool on)> realTime;
    // Editing in the frame or speed box ended (Enter, or it lost the keyboard): the front
    // gives the keyboard back to the picture.
    std::function<void()> editingDone;
  };

  explicit QtTimelineBar(QWidget* parent = nullptr);
  void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
  // Shows a range of whole frames first..last with frame (shown with one decimal) and the
  // play state; does not call any handler.
  void Show(int first, int last, float frame, bool playing);

  QSlider* slider() const { return slider_; }
  QSpinBox* frameBox() const { return frameBox_; }
  QLabel* label() const { return label_; }
  QDoubleSpinBox* speedBox() const { return speed_; }
  QCheckBox* loopBox() const { return loop_; }
  QCheckBox* realTimeBox() const { return realTime_; }
  QToolButton* playButton() const { return play_; }

 private:
  QToolButton* AddButton(const char* text, const char* tip, std::function<void()> action);

  Handlers handlers_;
  QLabel* label_;
  QSlider* slider_;
  QSpinBox* frameBox_;
  QToolButton* play_ = nullptr;
  QDoubleSpinBox* speed_;
  QCheckBox* loop_;
  QCheckBox* realTime_;
  bool updating_ = false;
};

}  // namespace tervalo
