#pragma once
//! A telemetry that records every call, for tests that check what was tracked or captured.

#include "KavloCore/Foundation/KavloError.h"
#include "KavloData/Telemetry/KavloTelemetry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace kavlo::test {

// Each call is kept as values (`tracked`, `captured`), by name (`events`, `captures`, the latest
// properties by event or context) and as one line in `lines`: "identify <user id or none>",
// "track <event> k=v,...", "capture <context>: <what()>". Made with a name and a log, it also
// appends each line, after its name and a space, to that log, which several recorders may share to
// show the order in which they were called.
class RecordingTelemetry final : public KavloTelemetry {
public:
    struct Tracked {
        QString event;
        KavloTelemetryProperties properties;
    };
    struct Captured {
        //! A `KavloError`'s description; empty for any other error.
        QString description;
        QString context;
        KavloTelemetryProperties properties;
    };

    RecordingTelemetry() = default;
    RecordingTelemetry(QString name, std::shared_ptr<QStringList> log)
        : m_name(std::move(name))
        , m_log(std::move(log))
    {
    }

    void identify(std::optional<QUuid> userID, std::optional<QUuid>) override
    {
        record(QStringLiteral("identify ") + (userID ? userID->toString() : QStringLiteral("none")));
    }
    void track(const QString &event, const KavloTelemetryProperties &properties) override
    {
        events.append(event);
        tracked.append({ event, properties });
        lastProperties.insert(event, properties);
        record(QStringLiteral("track ") + event + u' ' + joined(properties));
    }
    void capture(
        const std::exception &error, const QString &context, const KavloTelemetryProperties &properties) override
    {
        const auto *kavloError = dynamic_cast<const KavloError *>(&error);
        captures.append(context);
        captured.append({ kavloError ? kavloError->description() : QString(), context, properties });
        lastProperties.insert(context, properties);
        record(QStringLiteral("capture ") + context + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }

    QStringList lines;
    QStringList events;
    QStringList captures;
    QHash<QString, KavloTelemetryProperties> lastProperties;
    QList<Tracked> tracked;
    QList<Captured> captured;

private:
    static QString joined(const KavloTelemetryProperties &properties)
    {
        QStringList pairs;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            pairs.append(it.key() + u'=' + it.value());
        return pairs.join(u',');
    }
    void record(const QString &line)
    {
        lines.append(line);
        if (m_log)
            m_log->append(m_name + u' ' + line);
    }

    QString m_name;
    std::shared_ptr<QStringList> m_log;
};

} // namespace kavlo::test
