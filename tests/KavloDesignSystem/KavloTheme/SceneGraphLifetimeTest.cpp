// The design system's own scene-graph items under Qt Quick's batch renderer, the renderer a user's
// window draws with (the offscreen tests otherwise draw with the software renderer, which never
// compares materials or batches nodes). The null graphics backend runs that renderer without a GPU;
// the sanitizers turn a node pointing at a freed texture into a failure instead of a rare crash.

#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"

#include <QSGRendererInterface>
#include <QTest>

namespace SceneGraphLifetimeSuite {

using kavlo::KavloThemeObject;
using kavlo::test::QuickFixture;
using kavlo::test::waitForFrame;

namespace {

// Shows the fixture's root at `step` 1 to `steps`, one drawn frame each, after a first frame; returns
// the first step whose frame was not drawn, or 0.
int firstStepNotDrawn(QuickFixture &fixture, int steps)
{
    if (!waitForFrame(&fixture.window))
        return -1;
    for (int step = 1; step <= steps; ++step) {
        fixture.root->setProperty("step", step);
        if (!waitForFrame(&fixture.window))
            return step;
    }
    return 0;
}

} // namespace

class SceneGraphLifetimeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Chosen before the process's first window, as Qt Quick requires. A platform without
        // OpenGL (offscreen) otherwise gets the software renderer whatever the API says.
        m_previousBackend = qgetenv("QT_QUICK_BACKEND");
        qputenv("QT_QUICK_BACKEND", "rhi");
        m_previousApi = QQuickWindow::graphicsApi();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Null);
    }
    void cleanupTestCase()
    {
        QQuickWindow::setGraphicsApi(m_previousApi);
        if (m_previousBackend.isNull())
            qunsetenv("QT_QUICK_BACKEND");
        else
            qputenv("QT_QUICK_BACKEND", m_previousBackend);
    }

    // A shadow whose look changes gets a new blurred image, hence a new texture. Its nine slices
    // share that texture, and the renderer compares each changed slice's material with the rest of
    // its batch: the old texture must outlive every slice that still points at it.
    void aShadowChangingItsLookKeepsItsSlicesOnLiveTextures()
    {
        QuickFixture fixture(R"(
            import QtQuick
            import Kavlo.DesignSystem
            Item {
                id: root
                width: 400; height: 300
                property int step: 0
                Repeater {
                    model: 3
                    KavloShadow {
                        required property int index
                        objectName: "shadow" + index
                        x: 40 + index * 110; y: 60
                        width: 90 + (root.step % 4) * 7; height: 60 + (root.step % 3) * 5
                        cornerRadius: 6 + (root.step % 5) * 2
                        blurRadius: 8 + (root.step % 6) * 3
                        color: Qt.rgba(0, 0, 0, 0.1 + (root.step % 7) * 0.05)
                        offsetY: root.step % 2 ? 6 : 3
                    }
                }
            }
        )",
            QSize(400, 300));
        QVERIFY(fixture.root);
        QVERIFY(fixture.exposed);
        QCOMPARE(fixture.window.rendererInterface()->graphicsApi(), QSGRendererInterface::Null);
        QCOMPARE(firstStepNotDrawn(fixture, 24), 0);
        // The window going away takes the nodes and their textures with it, slices first.
        fixture.window.hide();
        fixture.window.releaseResources();
        QVERIFY(::kavlo::test::waitFor([&] { return !fixture.window.isVisible(); }));
    }

    // A highlight stroke paints a new image, hence a new texture, whenever its size or colours change,
    // and replaces the one its node drew while the renderer keeps drawing.
    void aStrokeChangingItsLookReplacesItsTexture()
    {
        QuickFixture fixture(R"(
            import QtQuick
            import Kavlo.DesignSystem
            Item {
                id: root
                width: 400; height: 300
                property int step: 0
                Repeater {
                    model: 3
                    KavloHighlightStrokes {
                        required property int index
                        x: 30 + index * 120; y: 40
                        width: 100 + (root.step % 4) * 6; height: 36 + (root.step % 3) * 4
                        cornerRadius: 10 + (root.step % 2) * 6
                        edgeColors: [Qt.rgba(1, 1, 1, 0.6 + (root.step % 3) * 0.1), Qt.rgba(0, 0, 0, 0.1)]
                        rimColors: root.step % 5 === 4 ? [] : [Qt.rgba(1, 1, 1, 0.7), Qt.rgba(1, 1, 1, 0)]
                    }
                }
            }
        )",
            QSize(400, 300));
        QVERIFY(fixture.root);
        QVERIFY(fixture.exposed);
        QCOMPARE(fixture.window.rendererInterface()->graphicsApi(), QSGRendererInterface::Null);
        QCOMPARE(firstStepNotDrawn(fixture, 15), 0);
    }

    // The backdrop renders its image again for every new size and theme; each replaces the last
    // image's texture while the renderer keeps drawing.
    void theBackdropFollowsSizeAndThemeFrameAfterFrame()
    {
        QuickFixture fixture(R"(
            import QtQuick
            import Kavlo.DesignSystem
            KavloSceneBackgroundView { width: 320; height: 200 }
        )",
            QSize(400, 300));
        QVERIFY(fixture.root);
        QVERIFY(fixture.exposed);
        QCOMPARE(fixture.window.rendererInterface()->graphicsApi(), QSGRendererInterface::Null);
        QVERIFY(waitForFrame(&fixture.window));
        for (int step = 1; step <= 8; ++step) {
            fixture.root->setSize(QSizeF(320 + step * 9, 200 + step * 5));
            KavloThemeObject::instance()->setModeOverride(step % 2 ? QStringLiteral("dark") : QStringLiteral("light"));
            QVERIFY(waitForFrame(&fixture.window));
        }
    }

private:
    QSGRendererInterface::GraphicsApi m_previousApi = QSGRendererInterface::Unknown;
    QByteArray m_previousBackend;
};

KAVLO_TEST(SceneGraphLifetimeTest)

} // namespace SceneGraphLifetimeSuite
#include "SceneGraphLifetimeTest.moc"
