#pragma once
//! The program's main window over a broadly seeded preview workspace, started as the program starts,
//! and the actions the breadth benchmark times in it.

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>

#include "benchmarks/support/BroadPreviewSeed.h"

class QAbstractItemModel;
class QQuickItem;
class QQuickWindow;

namespace kavlo {
class Clock;
class KavloAppModel;
class KavloMockStore;
} // namespace kavlo

namespace kavlo::bench {

class TeammateConversationRepository;

// One per process: the process's peak memory is the figure. Every action is timed from the call that
// starts it, as the program's own handler would make it, to the swap of the first frame drawn from a
// scene that shows its outcome (`frameShowing`); every wait is a turn of the event loop. Motion is
// off, as in the window tests: a change lands at once rather than over an animation's frames.
// Everything that fails, a wait past its limit included, throws `std::runtime_error` saying what.
class BroadWorkspaceWindow final {
public:
    explicit BroadWorkspaceWindow(const BroadPreviewSeed::Breadth &breadth);
    ~BroadWorkspaceWindow();
    BroadWorkspaceWindow(const BroadWorkspaceWindow &) = delete;
    BroadWorkspaceWindow &operator=(const BroadWorkspaceWindow &) = delete;

    //! How long a step took, and the processor time the process spent meanwhile (all its threads):
    //! the figure a machine busy with other work disturbs least.
    struct Took {
        double ms = 0;
        double processorMs = 0;
    };

    //! What the start measured; memory in KiB, resident after freed heap went back to the system.
    struct StartUp {
        //! Building the store's seed and the store, which the program does not do: not part of the start.
        Took seeding;
        //! The processor time from the process's start to the frame below, the seeding's left out.
        double processorMs = 0;
        //! The steady clock (in nanoseconds) when the first frame showing the loaded workspace was swapped.
        std::chrono::nanoseconds shownAt {};
        //! The process's peak resident memory (VmHWM) at that frame.
        double peakKiB = 0;
        //! What the store with its seed holds.
        double storeKiB = 0;
        //! The peak at that frame over what was resident once the store (and the benchmark's own copy
        //! of its listing) was made: the client's own.
        double clientKiB = 0;
    };
    //! Seeds the store, makes the application model over it as the program does, settles its first
    //! bootstrap, loads the main window with its content built after the first frame, and waits for
    //! the first frame that shows the loaded workspace (the start-up probe's rule).
    StartUp start();
    //! Waits until the workspace's load has completed in the background (every conversation's first
    //! page, the tasks and the notifications in) and a frame has been drawn since.
    void settle();

    //! A teammate's message in the channel at the bottom of the list, which moves it to the top.
    Took reorderingMessage();
    //! Shows the conversation, its newest message in the timeline.
    Took switchTo(const QUuid &conversationID);
    //! Two conversations from the middle of the list, each with messages held.
    [[nodiscard]] std::pair<QUuid, QUuid> twoConversations() const;
    //! Chooses the Tasks layout (`list`, `board` or `calendar`) and opens Tasks with it.
    Took openTasks(const QString &layout);
    Took openDashboard();
    //! Opens the search panel (not timed).
    void presentSearch();
    //! Runs the search for `query` at once, as the panel does once typing pauses, until its results show.
    Took search(const QString &query);
    void dismissSearch();
    Took openNotifications();
    void closeNotifications();

    struct Burst {
        Took took;
        double residentBeforeKiB = 0;
        double residentAfterKiB = 0;
        //! After the QML engine's garbage collection and the deletions it asked for.
        double residentCollectedKiB = 0;
    };
    //! `count` teammates' messages at once, spread over every conversation, until the last one shows.
    Burst burst(int count);

private:
    //! The shown item of that name in the detail screen beside the sidebar.
    [[nodiscard]] QQuickItem *screen(const QString &name) const;
    [[nodiscard]] QQuickItem *searchPanel() const;
    [[nodiscard]] QQuickItem *root() const;
    //! Runs `action`, then waits for the first frame drawn from a scene where `shows` holds; the time
    //! from the action to that frame's swap. `what` names it in the error.
    Took frameShowing(const char *what, const std::function<void()> &action, const std::function<bool()> &shows);
    //! The conversations of the sidebar's rows of one kind ("channel", "directMessage"), in order.
    [[nodiscard]] QList<QUuid> rowsOfKind(const QString &kind) const;
    [[nodiscard]] QUuid firstRow(const QString &kind) const;

    BroadPreviewSeed::Breadth m_breadth;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<KavloMockStore> m_store;
    std::shared_ptr<TeammateConversationRepository> m_teammates;
    std::unique_ptr<KavloAppModel> m_model;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QPointer<QAbstractItemModel> m_sidebarRows;
    QPointer<QObject> m_notificationsPopup;
    // Found once the workspace shows, so the steps look for their items beneath them only.
    QPointer<QQuickItem> m_currentScreen;
    QPointer<QQuickItem> m_searchOverlay;
};

} // namespace kavlo::bench
