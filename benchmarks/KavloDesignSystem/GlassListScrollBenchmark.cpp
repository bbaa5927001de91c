// Scrolling a window full of glass rows: each iteration moves the list by part of a row and draws the
// frame offscreen. Rows that scroll in reuse the cached shadow images, so no frame blurs anything.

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

// Insets of 24 leave a viewport 852 wide and 752 high. With reuseItems, a row that leaves the view
// is pooled and given a new index when it returns, so title, meta and trailing must stay bindings
// on index. The objectName is the key the C++ side finds the list by.
const QByteArray list = R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 900
    height: 800
    KavloSceneBackgroundView { anchors.fill: parent }
    ListView {
        objectName: "list"
        anchors.fill: parent
        anchors.margins: 24
        spacing: 10
        reuseItems: true
        model: 400
        delegate: KavloTaskRow {
            required property int index
            width: ListView.view.width
            title: "Task " + index + ": invite the first five pilot teams"
            meta: "Launch System · Teodor Qel"
            trailing: "Dec " + (1 + index % 28)
        }
    }
}
)";

void glassListScroll(benchmark::State &state)
{
    // Declared before the window and root, so it is destroyed after both.
    QQmlEngine engine;
    kavlo::KavloThemeObject::instance()->setModeOverride(QStringLiteral("dark"));
    kavlo::initializeKavloDesignSystem(engine);
    QQuickWindow window;
    window.resize(900, 800);
    QQmlComponent component(&engine);
    component.setData(list, QUrl(QStringLiteral("qrc:/kavlo/benchmarks/list.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root)
        qFatal("%s", qPrintable(component.errorString()));
    // This sets only the visual parent; the unique_ptr still owns the item.
    root->setParentItem(window.contentItem());
    auto *view = root->findChild<QQuickItem *>(QStringLiteral("list"));
    (void)window.grabWindow();

    // Read after the first grab, which also keeps the initial rows' blurs out of the count below.
    const double maximum = view->property("contentHeight").toDouble() - view->height();
    double y = 0;
    const qint64 before = kavlo::KavloBlurCache::renderCount();
    for (auto _ : state) {
        // Sixty steps reach 2220. The 399 gaps alone put the maximum at 3238 or more (3990 - 752),
        // so such a run never jumps back to the top.
        y += 37;
        if (y > maximum)
            y = 0;
        view->setProperty("contentY", y);
        const QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
    }
    // Six blurs over 60 frames would show as 0.1; zero means the cache served every row.
    state.counters["blurredPerFrame"]
        = double(kavlo::KavloBlurCache::renderCount() - before) / double(state.iterations());
    state.SetLabel("one frame of 900 x 800 with glass rows");
}

} // namespace

BENCHMARK(glassListScroll)->Unit(benchmark::kMillisecond)->Iterations(kavlo::bench::iterations(60));
