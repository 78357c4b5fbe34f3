// The main window: twenty controls placed by the control table, scaled to the screen.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "app/controls.h"
#include "app/events.h"
#include "app/layout.h"

class QLabel;
class QSlider;
class QAbstractButton;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace lumipad {

class CanvasWidget;
class Lumipad;
class QtUi;
class SwatchButton;
enum class ShortcutAction;

class MainWindow : public QWidget {
  public:
    // Builds the window and its controls and brings the program into its first state.
    explicit MainWindow(ScreenDpi dpi);
    ~MainWindow() override;

    // Shows the window centred on the primary screen, never off its top-left edge.
    void showCentred();

    QWidget* control(int number) const { return controls_[static_cast<std::size_t>(number)]; }
    CanvasWidget* canvas() const;
    SwatchButton* swatch(int number) const;
    QLabel* label(int number) const;
    QSlider* slider(int number) const;
    QAbstractButton* button(int number) const;
    Lumipad& lumipad() { return *lumipad_; }

    // A control's caption has changed: fitted to the control at once while the window is shown,
    // else with all the others when it is next shown.
    void captionChanged(QWidget* control);

    void setVisible(bool visible) override;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildControls();
    QWidget* makeControl(const ControlSpec& entry);
    void dispatch(const ControlEvent& event);
    // Describes the canvas with the tool that now draws; after every action that may change it.
    void showToolInUse();
    // A keyboard shortcut; none does anything while a stroke is in progress.
    void runShortcut(ShortcutAction action);
    void fitCaptions();

    Layout layout_;
    bool captionsFitted_ = false;
    std::array<QWidget*, kControlCount> controls_{};
    std::unique_ptr<QtUi> ui_;
    std::unique_ptr<Lumipad> lumipad_;
};

}  // namespace lumipad
