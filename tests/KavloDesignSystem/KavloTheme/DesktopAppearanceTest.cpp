#include "KavloDesignSystem/KavloTheme/KavloDesktopAppearance.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "tests/support/KavloTest.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace DesktopAppearanceSuite {

using namespace kavlo;

namespace {

// A desktop portal's Settings interface with one appearance setting, served on its own connection
// to the test's session bus, as xdg-desktop-portal serves it.
class FakePortalSettings final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QVariant colorScheme = QVariant::fromValue(0u);
    //! Portals before version 2 only know `Read`, which wraps the value in one more variant.
    bool knowsReadOne = true;
    int reads = 0;

public slots:
    QDBusVariant ReadOne(const QString &settingNamespace, const QString &key)
    {
        if (!knowsReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method “ReadOne”"));
            return {};
        }
        return QDBusVariant(value(settingNamespace, key));
    }
    QDBusVariant Read(const QString &settingNamespace, const QString &key)
    {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value(settingNamespace, key))));
    }

signals:
    void SettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    QVariant value(const QString &settingNamespace, const QString &key)
    {
        ++reads;
        if (settingNamespace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        return colorScheme;
    }
};

struct FakePortal {
    QDBusConnection connection
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("kavlo-fake-portal"));
    FakePortalSettings settings;

    bool serve()
    {
        return connection.isConnected()
            && connection.registerObject(QString::fromLatin1(KavloDesktopAppearance::portalPath), &settings,
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
            && connection.registerService(QString::fromLatin1(KavloDesktopAppearance::portalService));
    }

    void change(const QString &settingNamespace, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(KavloDesktopAppearance::portalPath),
            QString::fromLatin1(KavloDesktopAppearance::settingsInterface), QStringLiteral("SettingChanged"));
        signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(connection.send(signal));
    }

    ~FakePortal()
    {
        connection.unregisterService(QString::fromLatin1(KavloDesktopAppearance::portalService));
        connection.unregisterObject(QString::fromLatin1(KavloDesktopAppearance::portalPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("kavlo-fake-portal"));
    }
};

using Mode = std::optional<KavloThemeMode>;

//! Pings the portal's name on the session bus and waits for the answer, or the error when nothing
//! serves the name. Answers to one connection's calls arrive in the order they are sent, and the
//! appearance's calls were made (and, for a portal that counted its read, answered) before this one:
//! by the time this answer is handled, theirs have been.
bool answeredAfterTheAppearancesCalls()
{
    QDBusPendingCallWatcher later(QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(QString::fromLatin1(KavloDesktopAppearance::portalService),
            QString::fromLatin1(KavloDesktopAppearance::portalPath), QStringLiteral("org.freedesktop.DBus.Peer"),
            QStringLiteral("Ping"))));
    QSignalSpy answered(&later, &QDBusPendingCallWatcher::finished);
    return ::kavlo::test::waitFor([&] { return answered.size() == 1; }, 5000);
}

} // namespace

// Light or dark after the desktop's own setting, read through the settings portal on the test's
// private session bus (the tests run under dbus-run-session).
class DesktopAppearanceTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QFAIL("no session bus: run the tests under dbus-run-session");
    }

    void cleanup()
    {
        KavloThemeObject::instance()->setDesktopPreferredMode(std::nullopt);
        KavloThemeObject::instance()->setModeOverride(QString());
    }

    void theStartingValueDecides_data()
    {
        QTest::addColumn<QVariant>("colorScheme");
        QTest::addColumn<bool>("knowsReadOne");
        QTest::addColumn<Mode>("expected");
        QTest::newRow("prefer dark") << QVariant::fromValue(1u) << true << Mode(KavloThemeMode::dark);
        QTest::newRow("prefer light") << QVariant::fromValue(2u) << true << Mode(KavloThemeMode::light);
        QTest::newRow("no preference") << QVariant::fromValue(0u) << true << Mode();
        QTest::newRow("unknown value") << QVariant::fromValue(7u) << true << Mode();
        QTest::newRow("a string is not the setting") << QVariant(QStringLiteral("1")) << true << Mode();
        QTest::newRow("old portal, prefer dark") << QVariant::fromValue(1u) << false << Mode(KavloThemeMode::dark);
        QTest::newRow("old portal, prefer light") << QVariant::fromValue(2u) << false << Mode(KavloThemeMode::light);
    }

    void theStartingValueDecides()
    {
        QFETCH(QVariant, colorScheme);
        QFETCH(bool, knowsReadOne);
        QFETCH(Mode, expected);
        FakePortal portal;
        portal.settings.colorScheme = colorScheme;
        portal.settings.knowsReadOne = knowsReadOne;
        QVERIFY(portal.serve());

        KavloDesktopAppearance appearance;
        QList<Mode> stated;
        QObject::connect(&appearance, &KavloDesktopAppearance::preferredModeChanged, &appearance,
            [&] { stated.append(appearance.preferredMode()); });
        appearance.start();
        QTRY_COMPARE(portal.settings.reads, 1);
        // The answer's arrival is what the value waits for.
        if (expected)
            QTRY_COMPARE(appearance.preferredMode(), expected);
        QCOMPARE(appearance.preferredMode(), expected);
        // Once a later call of ours has been answered, the answer has been read: it stated `expected`
        // or nothing, and nothing else.
        QVERIFY(answeredAfterTheAppearancesCalls());
        QCOMPARE(appearance.preferredMode(), expected);
        QCOMPARE(stated, expected ? QList<Mode> { expected } : QList<Mode>());
    }

    void followsTheChangeSignalForItsOwnSettingOnly()
    {
        FakePortal portal;
        portal.settings.colorScheme = QVariant::fromValue(2u);
        QVERIFY(portal.serve());
        KavloDesktopAppearance appearance;
        QSignalSpy changed(&appearance, &KavloDesktopAppearance::preferredModeChanged);
        appearance.start();
        QTRY_COMPARE(appearance.preferredMode(), Mode(KavloThemeMode::light));
        QCOMPARE(changed.size(), 1);

        // Another setting of the namespace, and the same key in another namespace, change nothing.
        portal.change(
            QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), QVariant::fromValue(1u));
        portal.change(
            QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), QVariant::fromValue(1u));
        portal.change(
            QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant::fromValue(1u));
        QTRY_COMPARE(appearance.preferredMode(), Mode(KavloThemeMode::dark));
        QCOMPARE(changed.size(), 2);

        // Back to "no preference": the palette decides again.
        portal.change(
            QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant::fromValue(0u));
        QTRY_COMPARE(appearance.preferredMode(), Mode());
        QCOMPARE(changed.size(), 3);
    }

    // The first appearance a program starts is the one that matters (Kavlo has just one), and what a
    // process has done with D-Bus before changes what the first subscription finds: so the check
    // above runs once more on its own, in a fresh process of this test program.
    void theFirstAppearanceOfAProgramFollowsTheChangeSignal()
    {
        QProcess alone;
        alone.setProcessChannelMode(QProcess::MergedChannels);
        QSignalSpy finished(&alone, &QProcess::finished);
        alone.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("DesktopAppearanceTest"), QStringLiteral("followsTheChangeSignalForItsOwnSettingOnly") });
        QVERIFY2(alone.waitForStarted(), qPrintable(alone.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        const QByteArray output = alone.readAll();
        QVERIFY2(alone.exitStatus() == QProcess::NormalExit && alone.exitCode() == 0, output.constData());
        QVERIFY2(
            output.contains(
                "PASS   : DesktopAppearanceSuite::DesktopAppearanceTest::followsTheChangeSignalForItsOwnSettingOnly()"),
            output.constData());
    }

    void withoutAPortalThePaletteDecides()
    {
        KavloDesktopAppearance appearance;
        QSignalSpy changed(&appearance, &KavloDesktopAppearance::preferredModeChanged);
        appearance.start();
        // Nothing serves the portal's name: the call fails quickly, and nothing is stated.
        QVERIFY(answeredAfterTheAppearancesCalls());
        QCOMPARE(appearance.preferredMode(), Mode());
        QCOMPARE(changed.size(), 0);

        KavloDesktopAppearance offline(QStringLiteral("no-such-connection"));
        offline.start();
        QCOMPARE(offline.preferredMode(), Mode());
    }

    void theThemeTakesTheDesktopsPreferenceOverThePalette()
    {
        auto *theme = KavloThemeObject::instance();
        // The offscreen platform's palette is light.
        const bool paletteIsDark = kavloPaletteIsDark(
            QGuiApplication::palette().color(QPalette::Window), QGuiApplication::palette().color(QPalette::WindowText));
        QCOMPARE(theme->isDark(), paletteIsDark);

        QSignalSpy changed(theme, &KavloThemeObject::themeChanged);
        const KavloThemeMode opposite = paletteIsDark ? KavloThemeMode::light : KavloThemeMode::dark;
        theme->setDesktopPreferredMode(opposite);
        QCOMPARE(theme->isDark(), !paletteIsDark);
        QCOMPARE(changed.size(), 1);

        // A fixed mode (tests, screenshots) still wins.
        theme->setModeOverride(paletteIsDark ? QStringLiteral("dark") : QStringLiteral("light"));
        QCOMPARE(theme->isDark(), paletteIsDark);
        theme->setModeOverride(QString());
        QCOMPARE(theme->isDark(), !paletteIsDark);

        theme->setDesktopPreferredMode(std::nullopt);
        QCOMPARE(theme->isDark(), paletteIsDark);
    }

    void theProgramsWiringFollowsThePortal()
    {
        FakePortal portal;
        portal.settings.colorScheme = QVariant::fromValue(1u);
        QVERIFY(portal.serve());
        KavloDesktopAppearance appearance;
        auto *theme = KavloThemeObject::instance();
        followDesktopAppearance(appearance, *theme);
        QTRY_VERIFY(theme->isDark());
        portal.change(
            QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant::fromValue(2u));
        QTRY_VERIFY(!theme->isDark());
    }
};

KAVLO_TEST(DesktopAppearanceTest)

} // namespace DesktopAppearanceSuite
#include "DesktopAppearanceTest.moc"
