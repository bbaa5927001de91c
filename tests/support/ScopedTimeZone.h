#pragma once
//! Puts a `TZ` value in place for a scope, as containers and remote sessions set it: Qt and the C
//! library read it again on each use, so calendar-day arithmetic follows it and nothing else.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace kavlo::test {

class ScopedTimeZone final {
public:
    explicit ScopedTimeZone(const QByteArray &zone)
        : m_wasSet(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    Q_DISABLE_COPY_MOVE(ScopedTimeZone)

private:
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace kavlo::test
