#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "tests/KavloApp/Support/FrontOverlay.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QFile>
#include <QKeySequence>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace WindowRandomWalkSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// The walk's seed; KAVLO_WALK_SEED replays another one.
constexpr quint32 defaultSeed = 20261212;
constexpr int steps = 200;

// Controls the walk leaves alone: quitting or signing out would end the walk on its first steps.
bool isLeftAlone(const QQuickItem *item)
{
    static const QStringList names { QStringLiteral("menu-quit"), QStringLiteral("settingsSignOut"),
        QStringLiteral("signOutButton"), QStringLiteral("gateSignOut"), QStringLiteral("setupSignOutButton"),
        QStringLiteral("leaveWorkspaceButton"), QStringLiteral("archiveWorkspaceButton") };
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (names.contains(it->objectName()))
            return true;
    }
    return false;
}

// Every control a person could click now: shown items that take the left button, with their centre
// inside the window.
void collectTargets(QQuickItem *item, const QRectF &window, QList<QQuickItem *> &targets)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    if ((item->acceptedMouseButtons() & Qt::LeftButton) && item->isEnabled() && item->width() > 2 && item->height() > 2
        && !isLeftAlone(item)) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (window.contains(centre))
            targets.append(item);
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectTargets(child, window, targets);
}

struct Keystroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// The keys a person presses around the window: navigation (Tab, Shift+Tab and Space more often, as
// someone working a sheet from the keyboard does), the menu's shortcuts (but Quit), and plain typing.
const std::array<Keystroke, 26> keystrokes { {
    { Qt::Key_Tab, {} },
    { Qt::Key_Tab, {} },
    { Qt::Key_Tab, Qt::ShiftModifier },
    { Qt::Key_Space, {} },
    { Qt::Key_Escape, {} },
    { Qt::Key_Return, {} },
    { Qt::Key_Tab, {} },
    { Qt::Key_Tab, Qt::ShiftModifier },
    { Qt::Key_Down, {} },
    { Qt::Key_Up, {} },
    { Qt::Key_Space, {} },
    { Qt::Key_Backspace, {} },
    { Qt::Key_A, {} },
    { Qt::Key_K, {} },
    { Qt::Key_1, {} },
    { Qt::Key_Return, Qt::ControlModifier },
    { Qt::Key_K, Qt::ControlModifier },
    { Qt::Key_1, Qt::ControlModifier },
    { Qt::Key_2, Qt::ControlModifier },
    { Qt::Key_0, Qt::ControlModifier },
    { Qt::Key_Comma, Qt::ControlModifier },
    { Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier },
    { Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier },
    { Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier },
    { Qt::Key_Escape, {} },
    { Qt::Key_Right, {} },
} };

const std::array<QString, 3> phrases { QStringLiteral("Ship it"), QStringLiteral("Review @lenna"),
    QStringLiteral("Q3 plan") };

} // namespace

// A seeded random walk over the visible controls of the real window (OpenGL on the render thread,
// sanitizers, real X input): clicks, double clicks, right clicks, keys and typing, with virtual
// time passing between steps. A crash, a sanitizer report or a QML warning fails it, and so does
// the focus, a key, a shortcut or a click reaching an item outside the frontmost overlay while one is
// up; the step and seed are printed so a failure replays.
class WindowRandomWalkTest final : public RealWindowTestCase {
    Q_OBJECT

private slots:
    void aSeededWalkOverTheVisibleControls_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("mode");
        QTest::newRow("1400x900 light") << QSize(1400, 900) << QStringLiteral("light");
        QTest::newRow("minimum 1180x760 dark") << QSize(1180, 760) << QStringLiteral("dark");
    }

    void aSeededWalkOverTheVisibleControls()
    {
        QFETCH(QSize, size);
        QFETCH(QString, mode);
        bool seeded = false;
        const quint32 chosen = qEnvironmentVariableIntValue("KAVLO_WALK_SEED", &seeded);
        const quint32 seed = (seeded ? chosen : defaultSeed) + quint32(size.width());
        QRandomGenerator random(seed);

        // The file picker answers with a small file, as a person picking one would.
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes\n");
        file.close();
        FilePickerSeam::setFake([&](const FilePickRequest &) {
            return FilePickAnswer { { QUrl::fromLocalFile(file.fileName()) }, std::nullopt };
        });

        KavloThemeObject::instance()->setModeOverride(mode);
        // The walk clicks and types while things slide and fade, as a person does: motion stays on.
        KavloTokensObject::setMotionEnabled(true);
        RealWindow w;
        QVERIFY(w.load(size));
        OverlayEscapeWatch watch(w.window());
        const QRectF bounds(QPointF(0, 0), QSizeF(size));
        // What the walk reached, printed at its end for whoever reads the log.
        static const QStringList screens { QStringLiteral("dashboardScreen"), QStringLiteral("tasksScreen"),
            QStringLiteral("chatView"), QStringLiteral("threadList"), QStringLiteral("settingsView"),
            QStringLiteral("searchPanel"), QStringLiteral("notificationsPopover"), QStringLiteral("newChannelSheet"),
            QStringLiteral("newDirectMessageSheet"), QStringLiteral("taskEditorSheet"),
            QStringLiteral("projectManagementSheet"), QStringLiteral("editChannelSheet"),
            QStringLiteral("inviteManagementView"), QStringLiteral("onboardingSheet") };
        QSet<QString> reached;
        QSet<QQuickItem *> clicked;
        int clicks = 0, keys = 0, phrasesTyped = 0;

        for (int step = 0; step < steps; ++step) {
            const QByteArray where = QStringLiteral("seed %1, step %2").arg(seed).arg(step).toUtf8();
            const quint32 roll = random.bounded(100u);
            // What the step did, for the message of a check that fails after it.
            QString action;
            if (roll < 60) {
                QList<QQuickItem *> targets;
                collectTargets(w.window()->contentItem(), bounds, targets);
                QVERIFY2(!targets.isEmpty(), where.constData());
                QQuickItem *target = targets.at(int(random.bounded(quint32(targets.size()))));
                const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
                const int count = roll < 5 ? 2 : 1;
                const Qt::MouseButton button = roll >= 55 ? Qt::RightButton : Qt::LeftButton;
                action = QStringLiteral("%1 click x%2 on %3 (%4)")
                             .arg(button == Qt::RightButton ? QStringLiteral("right") : QStringLiteral("left"))
                             .arg(count)
                             .arg(QString::fromLatin1(target->metaObject()->className()), target->objectName());
                QVERIFY2(w.input->click(centre, count, button), where.constData());
                clicked.insert(target);
                ++clicks;
            } else if (roll < 90) {
                const Keystroke &stroke = keystrokes.at(random.bounded(quint32(keystrokes.size())));
                action = QKeySequence(int(stroke.modifiers) | int(stroke.key)).toString();
                QVERIFY2(w.input->key(stroke.key, stroke.modifiers), where.constData());
                ++keys;
            } else {
                QVERIFY2(w.input->type(phrases.at(random.bounded(quint32(phrases.size())))), where.constData());
                ++phrasesTyped;
            }
            // The preview backend answers in virtual time.
            w.settle(400ms);
            watch.checkFocus();
            QVERIFY2(watch.violations().isEmpty(),
                (where + ", " + action.toUtf8() + '\n' + watch.violations().join(QLatin1Char('\n')).toUtf8())
                    .constData());
            for (const QString &screen : screens) {
                if (isShown(w.item(screen)))
                    reached.insert(screen);
            }
            if (step % 25 == 24)
                QVERIFY2(w.waitForFrame(), where.constData());
        }
        QVERIFY(w.waitForFrame());
        QVERIFY(w.rendersWithOpenGLOnItsOwnThread());
        QStringList seen(reached.cbegin(), reached.cend());
        seen.sort();
        qInfo("seed %u: %d clicks on %d controls, %d keys, %d phrases; reached %s", seed, clicks, int(clicked.size()),
            keys, phrasesTyped, qPrintable(seen.join(QStringLiteral(", "))));
    }
};

KAVLO_WINDOW_TEST(WindowRandomWalkTest)

} // namespace WindowRandomWalkSuite
#include "WindowRandomWalkTest.moc"
