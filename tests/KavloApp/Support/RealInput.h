#pragma once
//! Real X input for window tests: the pointer and keyboard events go through the X server (the
//! XTEST extension), into Qt's xcb platform, as a person's clicks and keys do.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWindow>

namespace kavlo::test {

//! Sends real X events to `window` on the display of `$DISPLAY`. Each call returns once Qt has
//! delivered the last event to a window (so its handlers have run), or false when it never arrives
//! (no X server, the window lost the keyboard focus, ...).
class RealInput final : public QObject {
    Q_OBJECT

public:
    explicit RealInput(QWindow *window);
    ~RealInput() override;

    [[nodiscard]] bool isConnected() const { return m_display != nullptr; }

    //! Moves the pointer over the window's `scenePoint`.
    [[nodiscard]] bool moveTo(QPointF scenePoint);
    //! Clicks `button` (left or right) at `scenePoint`; `count` 2 is a double click.
    [[nodiscard]] bool click(QPointF scenePoint, int count = 1, Qt::MouseButton button = Qt::LeftButton);
    //! Turns the wheel by `notches` over `scenePoint`: positive scrolls towards the end (down).
    [[nodiscard]] bool wheel(QPointF scenePoint, int notches);
    //! Presses and releases `key` while holding `modifiers` (Control, Shift, Alt).
    [[nodiscard]] bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    //! Types printable ASCII text key by key, with Shift where the keyboard needs it.
    [[nodiscard]] bool type(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool stroke(unsigned long keysym, Qt::KeyboardModifiers modifiers);
    bool waitFor(const int &counter, int target) const;

    void *m_display = nullptr;
    QPointer<QWindow> m_window;
    int m_mouseReleases = 0;
    int m_mouseMoves = 0;
    int m_keyReleases = 0;
    int m_modifierPresses = 0;
    int m_wheels = 0;
};

} // namespace kavlo::test
