#include "KavloData/Supabase/Session/SupabaseConfirmationLinks.h"
#include "tests/support/KavloTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace DesktopEntrySuite {

// The installed desktop entry is what makes the desktop start `kavlo <link>` for the application's
// links; it must name the scheme the program itself answers to.
class DesktopEntryTest final : public QObject {
    Q_OBJECT

private slots:
    void registersTheProgramsLinkScheme()
    {
        QFile info(QStringLiteral(KAVLO_APP_SOURCE_DIR "/Info.json"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QJsonArray schemes
            = QJsonDocument::fromJson(info.readAll()).object().value(QStringLiteral("CFBundleURLSchemes")).toArray();
        QVERIFY(!schemes.isEmpty());

        QFile entry(QStringLiteral(KAVLO_APP_SOURCE_DIR "/resources/com.tovhal.kavlo.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList mimeTypes;
        QString exec;
        for (const QString &line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
            if (line.startsWith(QStringLiteral("MimeType=")))
                mimeTypes = line.mid(9).split(u';', Qt::SkipEmptyParts);
            if (line.startsWith(QStringLiteral("Exec=")))
                exec = line.mid(5);
        }
        for (const QJsonValue &scheme : schemes)
            QVERIFY(mimeTypes.contains(QStringLiteral("x-scheme-handler/") + scheme.toString()));
        // The scheme the model reads its sign-in and invite links in.
        QVERIFY(mimeTypes.contains(QStringLiteral("x-scheme-handler/") + kavlo::resolvedAppURLScheme()));
        // The link arrives as the program's one argument.
        QCOMPARE(exec, QStringLiteral("kavlo %u"));
    }
};

KAVLO_TEST(DesktopEntryTest)

} // namespace DesktopEntrySuite
#include "DesktopEntryTest.moc"
