/*
 * Runs TelemetryPropertySanitizer::sanitize over tables of keys and values, checks how an error
 * turns into a domain, a type name and a code, and checks that CompositeKavloTelemetry passes
 * calls on in order. A slot ending in _data fills a table, and QTest then runs the slot of the
 * same name once per row, where QFETCH reads the columns by name. Keys and values are varied in
 * separate tests, so a failing row points at one rule. The composite test has two recorders write
 * to one shared log.
 */
#include "KavloData/Telemetry/TelemetryPropertySanitizer.h"

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Telemetry/CompositeKavloTelemetry.h"
#include "KavloData/Telemetry/KavloErrorIdentity.h"
#include "tests/support/KavloTest.h"
#include "tests/support/RecordingTelemetry.h"

#include <QTest>

#include <stdexcept>

namespace TelemetryPropertySanitizerSuite {

using namespace kavlo;

using Properties = KavloTelemetryProperties;

} // namespace TelemetryPropertySanitizerSuite

namespace kavlo::test {
// An error of no Kavlo type, to show that any exception has a name and a code.
struct StrangeFailure final : std::runtime_error {
    StrangeFailure()
        : std::runtime_error("strange")
    {
    }
};
} // namespace kavlo::test

namespace TelemetryPropertySanitizerSuite {

using kavlo::test::RecordingTelemetry;

class TelemetryPropertySanitizerTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keys_data()
    {
        // Column names and types must match the QFETCH lines in keys(), since QTest looks them up
        // at run time. An empty "kept" can mean "dropped" because no row expects a property to
        // survive under an empty key.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kept"); // empty: dropped
        QTest::newRow("trimmed, lower-cased, - made _")
            << QStringLiteral(" Workspace-ID ") << QStringLiteral("workspace_id");
        // Of the characters tried here, only the hyphen is rewritten. A point, an inner space, a
        // colon or a non-ASCII letter costs the whole property instead of being replaced.
        QTest::newRow("a point") << QStringLiteral("user.id") << QString();
        QTest::newRow("an inner space") << QStringLiteral("user id") << QString();
        QTest::newRow("a colon") << QStringLiteral("a:b") << QString();
        QTest::newRow("an accented letter") << QStringLiteral("caf\u00e9") << QString();
        QTest::newRow("blank") << QStringLiteral("  ") << QString();
        // A key that is too long is dropped, not shortened, unlike a value. The two rows sit on
        // either side of the limit: 64 is kept, 65 is not.
        QTest::newRow("64 characters") << QString(64, u'k') << QString(64, u'k');
        QTest::newRow("65 characters") << QString(65, u'k') << QString();
        // Keys that look like credentials are dropped whether they are written with hyphens,
        // underscores, capitals or no separator. The match covers part of a key as well:
        // "tokens_left" is dropped although it reads like a plain counter.
        QTest::newRow("refresh-token") << QStringLiteral("refresh-token") << QString();
        QTest::newRow("X-Api-Key") << QStringLiteral("X-Api-Key") << QString();
        QTest::newRow("tokens_left") << QStringLiteral("tokens_left") << QString();
        QTest::newRow("client_secret") << QStringLiteral("client_secret") << QString();
        QTest::newRow("new_password") << QStringLiteral("new_password") << QString();
        QTest::newRow("Authorization") << QStringLiteral("Authorization") << QString();
        QTest::newRow("set_cookie") << QStringLiteral("set_cookie") << QString();
        QTest::newRow("apikey") << QStringLiteral("apikey") << QString();
        QTest::newRow("digits and underscores") << QStringLiteral("step_2") << QStringLiteral("step_2");
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QString, kept);
        // The value is harmless and the same in each row, so only the key can decide whether the
        // property survives.
        const Properties sanitized = TelemetryPropertySanitizer::sanitize({ { key, QStringLiteral("v") } });
        // Comparing the whole key list also catches a property that was kept under its
        // unnormalised spelling.
        QCOMPARE(sanitized.keys(), kept.isEmpty() ? QStringList() : QStringList { kept });
    }

    void values_data()
    {
        // A family of two parents and a child joined by zero-width joiners: one user-perceived
        // character of eight UTF-16 units.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // One visible character of two UTF-16 units, so a limit counted in units would cut these
        // strings at half the length.
        const QString accented = QStringLiteral("e\u0301"); // e and a combining acute accent

        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("kept"); // null: dropped
        QTest::newRow("outer blanks and an inner line feed")
            << QStringLiteral("  first\nsecond \n") << QStringLiteral("first second");
        QTest::newRow("only blanks and line breaks") << QStringLiteral(" \n\t\r\n ") << QString();
        QTest::newRow("empty") << QString() << QString();
        // The limit of 120 counts user-perceived characters, and the excess is cut from the end
        // while the property stays.
        QTest::newRow("120 characters") << QString(120, u'x') << QString(120, u'x');
        QTest::newRow("121 characters") << QString(121, u'x') << QString(120, u'x');
        // The emoji is character 121 and goes as a whole. A cut by UTF-16 units would not show a
        // fault here, which is why the next two rows place it across the limit.
        QTest::newRow("121 characters ending in a joined emoji") << QString(120, u'x') + family << QString(120, u'x');
        // 119 letters and one emoji make 120 characters but 119 + 8 = 127 UTF-16 units. Cutting at
        // 120 units would leave half a surrogate pair.
        QTest::newRow("120 characters, the last a joined emoji")
            << QString(119, u'x') + family << QString(119, u'x') + family;
        QTest::newRow("121 characters, a joined emoji at 120")
            << QString(119, u'x') + family + u'y' << QString(119, u'x') + family;
        // 121 pairs are 242 UTF-16 units; 120 pairs, or 240 units, must remain, with no accent
        // parted from its letter.
        QTest::newRow("120 combined accents") << accented.repeated(121) << accented.repeated(120);
    }
    void values()
    {
        QFETCH(QString, value);
        QFETCH(QString, kept);
        const Properties sanitized = TelemetryPropertySanitizer::sanitize({ { QStringLiteral("key"), value } });
        // QString compares null and empty as equal, so the value check below could not tell a
        // dropped property from one kept with an empty value. Presence is therefore checked on its
        // own.
        QCOMPARE(sanitized.contains(QStringLiteral("key")), !kept.isNull());
        QCOMPARE(sanitized.value(QStringLiteral("key")), kept.isNull() ? QString() : kept);
    }

    void emptyMapsStayEmpty() { QVERIFY(TelemetryPropertySanitizer::sanitize({}).isEmpty()); }

    void errorMetadata_data()
    {
        // An exception_ptr carries the error through the table with its dynamic type intact; a
        // column of std::exception would slice it and lose the type the test asks for.
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("code");
        QTest::newRow("a Kavlo error: its type and case")
            << std::make_exception_ptr(MockAccessError::impersonationDenied())
            << QStringLiteral("kavlo::MockAccessError") << QStringLiteral("2");
        QTest::newRow("the first case is 0") << std::make_exception_ptr(SupabaseLiveError::unauthorized(QString()))
                                             << QStringLiteral("kavlo::SupabaseLiveError") << QStringLiteral("0");
        QTest::newRow("another exception: its type, code 0")
            << std::make_exception_ptr(test::StrangeFailure()) << QStringLiteral("kavlo::test::StrangeFailure")
            << QStringLiteral("0");
        QTest::newRow("a standard exception") << std::make_exception_ptr(std::out_of_range("index"))
                                              << QStringLiteral("std::out_of_range") << QStringLiteral("0");
    }
    void errorMetadata()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, domain);
        QFETCH(QString, code);
        try {
            // Rethrowing gives access to the stored object, and catching by reference keeps its
            // dynamic type, from which the expected names come.
            std::rethrow_exception(error);
        } catch (const std::exception &exception) {
            const Properties expected { { QStringLiteral("error_domain"), domain },
                { QStringLiteral("error_code"), code }, { QStringLiteral("error_type"), domain } };
            QCOMPARE(TelemetryPropertySanitizer::errorMetadata(exception), expected);
        }
        // The same error now goes in as an exception_ptr. Both routes must agree on domain and
        // code, though here the code is a number and in the properties it is text.
        const KavloErrorIdentity identity = errorIdentity(error);
        QCOMPARE(identity.domain, domain);
        QCOMPARE(QString::number(identity.code), code);
    }

    void aThrownValueThatIsNoExceptionIsNamedToo()
    {
        // An int has no std::exception base, so a handler for that type would miss it. The thrown
        // 42 does not become the code, which stays 0.
        const KavloErrorIdentity identity = errorIdentity(std::make_exception_ptr(42));
        QCOMPARE(identity.typeName, QStringLiteral("int"));
        QCOMPARE(identity.code, 0);
    }

    void compositeCallsEveryProviderInOrder()
    {
        // Both recorders append to one list, so the order between providers shows. Separate logs
        // would only show the order within each one.
        const auto log = std::make_shared<QStringList>();
        CompositeKavloTelemetry composite({ std::make_shared<RecordingTelemetry>(QStringLiteral("analytics"), log),
            std::make_shared<RecordingTelemetry>(QStringLiteral("crash"), log) });
        const QUuid user(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"));
        composite.identify(user, std::nullopt);
        composite.track(QStringLiteral("Opened"), { { QStringLiteral("k"), QStringLiteral("v") } });
        composite.capture(std::runtime_error("boom"), QStringLiteral("ctx"), {});
        // Each call reaches both providers before the next call starts, in the order they were
        // given to the constructor.
        QCOMPARE(*log,
            QStringList({
                QStringLiteral("analytics identify {a1b2c3d4-0000-4000-8000-000000000001}"),
                QStringLiteral("crash identify {a1b2c3d4-0000-4000-8000-000000000001}"),
                QStringLiteral("analytics track Opened k=v"),
                QStringLiteral("crash track Opened k=v"),
                QStringLiteral("analytics capture ctx: boom"),
                QStringLiteral("crash capture ctx: boom"),
            }));
    }
};

KAVLO_TEST(TelemetryPropertySanitizerTest)

} // namespace TelemetryPropertySanitizerSuite
#include "TelemetryPropertySanitizerTest.moc"
