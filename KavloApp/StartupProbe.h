#pragma once
//! Reports start-up milestones on standard output for the start-up benchmark.

#include <QObject>

class QQuickItem;
class QQuickWindow;

namespace kavlo {

class KavloAppModel;

// Enabled by KAVLO_STARTUP_PROBE=1 (the start-up benchmark sets it). On the way it prints a line
// "step <name>" as each step of the start ends (`mark()`, and the probe's own: the window's content
// built, the model ready), which the benchmark times as they come. Once the window has drawn the
// first frame that shows the loaded workspace, it prints "workspace-shown", then "peak-rss-kb <n>"
// (VmHWM from /proc/self/status: the peak, not the resident set of the moment) and quits. The first
// frame itself is not the probe's to mark: the benchmark reads Qt's render-loop log
// (qt.scenegraph.time.renderloop), which the bare window it compares with writes the same way.
//
// It only observes and starts no work of its own: before each frame is drawn it looks at the scene,
// so a frame counts only for what it was drawn from, and the frame is reported once it is swapped.
class StartupProbe final : public QObject {
    Q_OBJECT

public:
    [[nodiscard]] static bool isRequested();
    //! Prints "step <name>" when the probe is requested: a step of the start has ended.
    static void mark(const char *step);
    StartupProbe(QQuickWindow &window, KavloAppModel &model, QObject *parent = nullptr);

    //! The peak resident set size in KiB, or -1 where /proc is not available.
    [[nodiscard]] static qint64 peakResidentSetKiB();
    //! Whether the scene under `root` shows the loaded workspace: the workspace shell (not the one
    //! shown while bootstrapping) with at least one conversation row in its sidebar, and the
    //! dashboard filled from the workspace's data, its recent threads and its tasks (the seeded
    //! preview workspace has open tasks, which arrive after the first install).
    [[nodiscard]] static bool showsLoadedWorkspace(QQuickItem *root);

private Q_SLOTS:
    // The window's content loader has built the content (its `loaded()` signal, connected by name).
    void contentLoaded();

private:
    void frameAboutToBeDrawn();
    void frameDrawn();

    QQuickWindow &m_window;
    KavloAppModel &m_model;
    // Frames prepared and frames swapped, counted alike, so the frame that shows the workspace is
    // known by its number whichever thread swaps it.
    qint64 m_framesPrepared = 0;
    qint64 m_framesDrawn = 0;
    qint64 m_loadedWorkspaceFrame = -1;
    bool m_contentMarked = false;
    bool m_readyMarked = false;
};

} // namespace kavlo
