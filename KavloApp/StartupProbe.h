#pragma once
//! Reports start-up milestones on standard output for the start-up benchmark.

#include <QObject>

class QQuickWindow;

namespace kavlo {

class KavloAppModel;

// Enabled by KAVLO_STARTUP_PROBE=1. Prints "first-frame" when the window has drawn its first frame,
// then, once the model is ready with a workspace and the frame showing it is drawn, "rss-kb <n>" (the
// resident set from /proc/self/status) and quits. It only observes; it starts no work of its own.
class StartupProbe final : public QObject {
    Q_OBJECT

public:
    [[nodiscard]] static bool isRequested();
    StartupProbe(QQuickWindow &window, KavloAppModel &model, QObject *parent = nullptr);

    //! The resident set size in KiB, or -1 where /proc is not available.
    [[nodiscard]] static qint64 residentSetKiB();

private:
    void frameDrawn();

    QQuickWindow &m_window;
    KavloAppModel &m_model;
    bool m_firstFrameReported = false;
};

} // namespace kavlo
