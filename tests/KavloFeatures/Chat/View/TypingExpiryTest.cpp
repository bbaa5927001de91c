// Other people's typing runs out on time, on virtual time, whatever expiry a record carries.

#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <limits>

namespace TypingExpirySuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

class TypingExpiryTest final : public QObject {
    Q_OBJECT

private slots:
    // Ann expires after 1 second, Bob after 2. At 999 ms both are present, at 1000 ms Ann alone is
    // gone, at 2000 ms Bob too, so each leaves exactly at the expiry given and not at the other's.
    void typersLeaveEachAtTheirOwnExpiry()
    {
        ChatViewFixture f;
        const QUuid ann = QUuid::createUuid(), bob = QUuid::createUuid();
        const Timestamp now = f.clock.now();
        f.engine->applyTypingStateChange(f.general.id(), ann, true, now + std::chrono::seconds(1));
        f.engine->applyTypingStateChange(f.general.id(), bob, true, now + std::chrono::seconds(2));
        settle();
        f.clock.advance(std::chrono::milliseconds(999));
        QCOMPARE(f.engine->typingExpirations(f.general.id()).size(), 2);
        f.clock.advance(std::chrono::milliseconds(1));
        settle();
        QCOMPARE(f.engine->typingExpirations(f.general.id()).keys(), QList<QUuid> { bob });
        f.clock.advance(std::chrono::seconds(1));
        settle();
        QVERIFY(f.engine->typingExpirations(f.general.id()).isEmpty());
    }

    // An expiry one hour in the past does not remove the typer at once: the entry is still there
    // at 99 ms and gone at 100 ms.
    void aPastExpiryGoesAfterATenthOfASecond()
    {
        ChatViewFixture f;
        f.engine->applyTypingStateChange(
            f.general.id(), QUuid::createUuid(), true, f.clock.now() - std::chrono::hours(1));
        settle();
        f.clock.advance(std::chrono::milliseconds(99));
        QCOMPARE(f.engine->typingExpirations(f.general.id()).size(), 1);
        f.clock.advance(std::chrono::milliseconds(1));
        settle();
        QVERIFY(f.engine->typingExpirations(f.general.id()).isEmpty());
    }

    // The two ends of the 64-bit range are used because plain arithmetic between such an expiry
    // and the current time can overflow.
    void absurdExpiriesNeitherOverflowNorSleepForCenturies()
    {
        ChatViewFixture f;
        const QUuid ancient = QUuid::createUuid(), endless = QUuid::createUuid();
        f.engine->applyTypingStateChange(f.general.id(), ancient, true,
            Timestamp::fromMicrosecondsSinceEpoch(std::numeric_limits<std::int64_t>::min()));
        f.engine->applyTypingStateChange(f.general.id(), endless, true,
            Timestamp::fromMicrosecondsSinceEpoch(std::numeric_limits<std::int64_t>::max()));
        settle();
        f.clock.advance(std::chrono::milliseconds(100));
        settle();
        // The lowest value is treated like any past expiry and is gone after 100 ms.
        QCOMPARE(f.engine->typingExpirations(f.general.id()).keys(), QList<QUuid> { endless });
        // The far-future typer stays; its timer wakes daily and re-arms.
        f.clock.advance(std::chrono::hours(49));
        settle();
        QCOMPARE(f.engine->typingExpirations(f.general.id()).keys(), QList<QUuid> { endless });
        // An explicit stop needs no expiry and takes effect at once, without advancing the clock.
        f.engine->applyTypingStateChange(f.general.id(), endless, false, std::nullopt);
        QVERIFY(f.engine->typingExpirations(f.general.id()).isEmpty());
    }
};

KAVLO_TEST(TypingExpiryTest)

} // namespace TypingExpirySuite
#include "TypingExpiryTest.moc"
