#include "tests/KavloApp/Support/RealInput.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTest>

#include <cstdlib>

// Xlib's macros (None, Bool, Status, KeyPress, ...) clash with Qt's names: it comes last, in this
// file only.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// The event types below are Qt's.
#undef KeyPress
#undef KeyRelease

namespace kavlo::test {

namespace {

Display *display(void *handle)
{
    return static_cast<Display *>(handle);
}

unsigned long keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Comma:
        return XK_comma;
    case Qt::Key_Period:
        return XK_period;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_PageUp:
        return XK_Page_Up;
    case Qt::Key_PageDown:
        return XK_Page_Down;
    case Qt::Key_Menu:
        return XK_Menu;
    case Qt::Key_F10:
        return XK_F10;
    default:
        return NoSymbol;
    }
}

// Counts the modifier keys' presses a window is handed.
class ModifierPresses final : public QObject {
public:
    ModifierPresses(int &count, QObject *parent)
        : QObject(parent)
        , m_count(count)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<const QKeyEvent *>(event)->key();
            if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
                ++m_count;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int &m_count;
};

} // namespace

RealInput::RealInput(QWindow *window)
    : m_display(XOpenDisplay(nullptr))
    , m_window(window)
{
    if (m_display) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display(m_display), &eventBase, &errorBase, &major, &minor)) {
            XCloseDisplay(display(m_display));
            m_display = nullptr;
        }
    }
    QCoreApplication::instance()->installEventFilter(this);
    // Behind every filter of the application (a screen reader's bridge among them): a key press it
    // holds back is counted when the bridge hands it on.
    if (m_window)
        m_window->installEventFilter(new ModifierPresses(m_modifierPresses, this));
}

RealInput::~RealInput()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

bool RealInput::eventFilter(QObject *watched, QEvent *event)
{
    // Counted where Qt hands the event to a window: everything in the window (popups and menus too)
    // is reached from there.
    if (qobject_cast<QWindow *>(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            ++m_mouseReleases;
            break;
        case QEvent::MouseMove:
            ++m_mouseMoves;
            break;
        case QEvent::KeyRelease:
            ++m_keyReleases;
            break;
        case QEvent::Wheel:
            ++m_wheels;
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool RealInput::waitFor(const int &counter, int target) const
{
    const QDeadlineTimer deadline(20000);
    while (counter < target && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return counter >= target;
}

bool RealInput::moveTo(QPointF scenePoint)
{
    if (!m_display || !m_window)
        return false;
    const QPoint global = m_window->mapToGlobal(scenePoint.toPoint());
    // No event comes for a pointer that is already there.
    if (QCursor::pos() == global)
        return true;
    const int before = m_mouseMoves;
    XTestFakeMotionEvent(display(m_display), -1, global.x(), global.y(), CurrentTime);
    XSync(display(m_display), False);
    return waitFor(m_mouseMoves, before + 1);
}

bool RealInput::click(QPointF scenePoint, int count, Qt::MouseButton button)
{
    if (!m_display || !m_window)
        return false;
    const QPoint global = m_window->mapToGlobal(scenePoint.toPoint());
    XTestFakeMotionEvent(display(m_display), -1, global.x(), global.y(), CurrentTime);
    const unsigned int xButton = button == Qt::RightButton ? 3 : 1;
    const int before = m_mouseReleases;
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display(m_display), xButton, True, CurrentTime);
        XTestFakeButtonEvent(display(m_display), xButton, False, CurrentTime);
    }
    XSync(display(m_display), False);
    return waitFor(m_mouseReleases, before + count);
}

bool RealInput::wheel(QPointF scenePoint, int notches)
{
    if (!moveTo(scenePoint))
        return false;
    // X reports a wheel notch as a click of button 4 (up) or 5 (down).
    const unsigned int xButton = notches > 0 ? 5 : 4;
    const int before = m_wheels;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(display(m_display), xButton, True, CurrentTime);
        XTestFakeButtonEvent(display(m_display), xButton, False, CurrentTime);
    }
    XSync(display(m_display), False);
    return waitFor(m_wheels, before + std::abs(notches));
}

bool RealInput::stroke(unsigned long keysym, Qt::KeyboardModifiers modifiers)
{
    if (!m_display || keysym == NoSymbol)
        return false;
    Display *x = display(m_display);
    const KeyCode code = XKeysymToKeycode(x, keysym);
    if (code == 0)
        return false;
    QList<KeyCode> held;
    if (modifiers & Qt::ControlModifier)
        held.append(XKeysymToKeycode(x, XK_Control_L));
    if (modifiers & Qt::ShiftModifier)
        held.append(XKeysymToKeycode(x, XK_Shift_L));
    if (modifiers & Qt::AltModifier)
        held.append(XKeysymToKeycode(x, XK_Alt_L));
    const int before = m_keyReleases;
    const int modifiersBefore = m_modifierPresses;
    for (const KeyCode modifier : held)
        XTestFakeKeyEvent(x, modifier, True, CurrentTime);
    // The modifiers are down, as the window's items see them, before the key goes down, as a
    // person's are. With a screen reader's bridge on, Qt holds each key back until the reader's
    // registry has seen it, while a shortcut acts at once: pressed back to back, Alt+F's mnemonic
    // would open its menu before the held-back Alt press reached the focus, and that late Alt
    // closed the menu again.
    if (!held.isEmpty()) {
        XSync(x, False);
        if (!waitFor(m_modifierPresses, modifiersBefore + int(held.size())))
            return false;
    }
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        XTestFakeKeyEvent(x, *it, False, CurrentTime);
    XSync(x, False);
    return waitFor(m_keyReleases, before + 1 + int(held.size()));
}

bool RealInput::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return stroke(keysymFor(key), modifiers);
}

bool RealInput::type(const QString &text)
{
    if (!m_display)
        return false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || unit > 0x7e)
            return false;
        // Printable ASCII keysyms are the characters' own codes.
        const KeySym keysym = unit;
        const KeyCode code = XKeysymToKeycode(display(m_display), keysym);
        if (code == 0)
            return false;
        const bool shifted = XkbKeycodeToKeysym(display(m_display), code, 0, 0) != keysym;
        if (!stroke(keysym, shifted ? Qt::ShiftModifier : Qt::NoModifier))
            return false;
    }
    return true;
}

} // namespace kavlo::test
