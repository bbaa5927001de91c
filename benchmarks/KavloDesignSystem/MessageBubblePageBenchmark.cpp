// A page of 50 message bubbles with their shadows, created and drawn to its first frame offscreen:
// once with every blurred shadow image rendered anew (cold) and once with the images cached (warm).

#include "KavloDesignSystem/KavloDesignSystem.h"
#include "KavloDesignSystem/KavloTheme/KavloBlurCache.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>
#include <memory>

#include "benchmarks/support/BenchmarkRun.h"

namespace {

// The Repeater creates all 50 bubbles at once, where a ListView would build just those near the
// view. The moduli mix the content: 17 bubbles are the current user's, 13 have the long text, 10
// an attachment and 8 a linked task, and bubble 0 has all four.
const QByteArray page = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 1100
    height: 50 * 130
    KavloSceneBackgroundView { anchors.fill: parent }
    Column {
        x: 24; y: 24; width: 1052; spacing: 10
        Repeater {
            model: 50
            KavloMessageBubble {
                required property int index
                width: 1052
                author: index % 3 === 0 ? "Pelan Tovhal" : "Lenna Varsk"
                timestamp: "09:" + (10 + index % 50)
                isCurrentUser: index % 3 === 0
                bodySegments: [
                    { text: "Message " + index + ": the chrome reads well now, ", isMention: false },
                    { text: "@teodor", isMention: true },
                    { text: (index % 4 === 0) ? ". Next pass should keep the timeline denser and less glassy than the shell, with room for longer paragraphs that wrap over several lines." : ".", isMention: false }
                ]
                attachments: index % 5 === 0 ? [{ symbol: "photo", title: "shell-v3.png" }] : []
                linkedTaskTitle: index % 7 === 0 ? "Build the Liquid Glass shell" : undefined
                replyCount: index % 6
            }
        }
    }
}
)";

// Engine and window last for a whole benchmark while root is rebuilt for each page. Members are
// destroyed in reverse order, so a remaining root goes before the window and the engine.
struct Page {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Page()
    {
        // Set before any bubble exists, so none is built in another mode first.
        kavlo::KavloThemeObject::instance()->setModeOverride(QStringLiteral("dark"));
        kavlo::initializeKavloDesignSystem(engine);
        // Matches the root item's size, 1100 by 6500; a smaller window would cut bubbles off the
        // frame.
        window.resize(1100, 50 * 130);
    }

    // Builds the page and draws its first frame.
    void buildAndDraw()
    {
        QQmlComponent component(&engine);
        // The QML text is handed over on every call, so processing it is part of each page's time.
        component.setData(page, QUrl(QStringLiteral("qrc:/kavlo/benchmarks/page.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        root->setParentItem(window.contentItem());
        // The window is never shown; grabWindow renders it synchronously, so the frame is complete
        // when the call returns.
        const QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        // Deleting the items leaves the window empty for the next call, and their teardown is
        // timed as well.
        root.reset();
    }
};

void bubblePageCold(benchmark::State &state)
{
    Page page;
    const qint64 before = kavlo::KavloBlurCache::renderCount();
    for (auto _ : state) {
        state.PauseTiming();
        // Cleared with the timer stopped, so the timing covers the new blurs but not the emptying.
        kavlo::KavloBlurCache::clear();
        state.ResumeTiming();
        page.buildAndDraw();
    }
    state.counters["blurredPerPage"]
        = double(kavlo::KavloBlurCache::renderCount() - before) / double(state.iterations());
    state.SetLabel("50 bubbles, shadows blurred anew");
}

void bubblePageWarm(benchmark::State &state)
{
    Page page;
    page.buildAndDraw(); // fills the cache
    // Read after the untimed page, so the renders that filled the cache are not counted and the
    // counter shows just what the timed pages had to blur.
    const qint64 before = kavlo::KavloBlurCache::renderCount();
    for (auto _ : state)
        page.buildAndDraw();
    state.counters["blurredPerPage"]
        = double(kavlo::KavloBlurCache::renderCount() - before) / double(state.iterations());
    state.SetLabel("50 bubbles, shadows from the cache");
}

} // namespace

// The two can run in either order or alone: the cold one empties the cache before each page, and
// the warm one fills it itself.
BENCHMARK(bubblePageCold)->Unit(benchmark::kMillisecond)->Iterations(kavlo::bench::iterations(5));
BENCHMARK(bubblePageWarm)->Unit(benchmark::kMillisecond)->Iterations(kavlo::bench::iterations(5));
