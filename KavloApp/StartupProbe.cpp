#include "KavloApp/StartupProbe.h"

#include "KavloFeatures/AppModel/KavloAppModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

namespace kavlo {

namespace {

// The first shown item under `item` (itself included) that `matches`, walking the visual tree.
template <typename Matches> QQuickItem *findShownItem(QQuickItem *item, const Matches &matches)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (matches(item))
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findShownItem(child, matches))
            return found;
    }
    return nullptr;
}

QQuickItem *findShownItem(QQuickItem *item, const QString &name)
{
    return findShownItem(item, [&name](const QQuickItem *candidate) { return candidate->objectName() == name; });
}

// A QML `var` property read from C++ holds either the value or a QJSValue wrapping it.
QVariantMap mapProperty(const QObject *object, const char *name)
{
    QVariant value = object->property(name);
    if (value.canConvert<QJSValue>() && value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value.toMap();
}

} // namespace

bool StartupProbe::isRequested()
{
    return qEnvironmentVariable("KAVLO_STARTUP_PROBE") == QStringLiteral("1");
}

void StartupProbe::mark(const char *step)
{
    if (!isRequested())
        return;
    std::printf("step %s\n", step);
    std::fflush(stdout);
}

StartupProbe::StartupProbe(QQuickWindow &window, KavloAppModel &model, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_model(model)
{
    // The content is built after the first frame (or was before the window showed); the model may
    // be ready before the window was built.
    if (QObject *content = m_window.findChild<QObject *>(QStringLiteral("windowContent"))) {
        if (content->property("item").value<QObject *>())
            contentLoaded();
        else
            connect(content, SIGNAL(loaded()), this, SLOT(contentLoaded()));
    }
    const auto markReady = [this] {
        if (!m_readyMarked && m_model.appPhase() == KavloAppPhase::ready) {
            m_readyMarked = true;
            mark("model-ready");
        }
    };
    markReady();
    connect(&m_model, &KavloAppModel::appPhaseChanged, this, markReady);
    // afterAnimating comes on the GUI thread before the frame's scene is synchronised, with every
    // render loop; frameSwapped may come from the render thread, hence the queued connection.
    connect(&m_window, &QQuickWindow::afterAnimating, this, &StartupProbe::frameAboutToBeDrawn);
    connect(&m_window, &QQuickWindow::frameSwapped, this, &StartupProbe::frameDrawn, Qt::QueuedConnection);
}

qint64 StartupProbe::peakResidentSetKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool StartupProbe::showsLoadedWorkspace(QQuickItem *root)
{
    QQuickItem *shell = findShownItem(root, QStringLiteral("workspaceShell"));
    if (!shell)
        return false;
    const QQuickItem *row = findShownItem(shell, [](const QQuickItem *candidate) {
        return candidate->objectName().startsWith(QStringLiteral("conversationRow-"));
    });
    const QQuickItem *dashboard = findShownItem(shell, QStringLiteral("dashboardScreen"));
    if (!row || !dashboard)
        return false;
    const QVariantMap snapshot = mapProperty(dashboard, "snapshot");
    return !snapshot.value(QStringLiteral("recentThreads")).toList().isEmpty()
        && snapshot.contains(QStringLiteral("featuredTask"));
}

void StartupProbe::contentLoaded()
{
    if (m_contentMarked)
        return;
    m_contentMarked = true;
    mark("content-built");
}

void StartupProbe::frameAboutToBeDrawn()
{
    ++m_framesPrepared;
    // The scene is walked only once the model has a workspace to show.
    if (m_loadedWorkspaceFrame < 0 && m_model.appPhase() == KavloAppPhase::ready && m_model.selectedWorkspaceID()
        && showsLoadedWorkspace(m_window.contentItem()))
        m_loadedWorkspaceFrame = m_framesPrepared;
}

void StartupProbe::frameDrawn()
{
    ++m_framesDrawn;
    if (m_loadedWorkspaceFrame < 0 || m_framesDrawn < m_loadedWorkspaceFrame)
        return;
    std::printf("workspace-shown\npeak-rss-kb %lld\n", static_cast<long long>(peakResidentSetKiB()));
    std::fflush(stdout);
    disconnect(&m_window, nullptr, this, nullptr);
    disconnect(&m_model, nullptr, this, nullptr);
    QCoreApplication::quit();
}

} // namespace kavlo
