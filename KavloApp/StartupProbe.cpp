#include "KavloApp/StartupProbe.h"

#include "KavloFeatures/AppModel/KavloAppModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>

#include <cstdio>

namespace kavlo {

bool StartupProbe::isRequested()
{
    return qEnvironmentVariable("KAVLO_STARTUP_PROBE") == QStringLiteral("1");
}

StartupProbe::StartupProbe(QQuickWindow &window, KavloAppModel &model, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_model(model)
{
    connect(&m_window, &QQuickWindow::frameSwapped, this, &StartupProbe::frameDrawn, Qt::QueuedConnection);
    connect(&m_model, &KavloAppModel::appPhaseChanged, &m_window, &QQuickWindow::update);
}

qint64 StartupProbe::residentSetKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void StartupProbe::frameDrawn()
{
    if (!m_firstFrameReported) {
        m_firstFrameReported = true;
        std::printf("first-frame\n");
        std::fflush(stdout);
    }
    if (m_model.appPhase() == KavloAppPhase::ready && m_model.selectedWorkspaceID()) {
        std::printf("rss-kb %lld\n", static_cast<long long>(residentSetKiB()));
        std::fflush(stdout);
        disconnect(&m_window, nullptr, this, nullptr);
        QCoreApplication::quit();
    }
}

} // namespace kavlo
