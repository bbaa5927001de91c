#pragma once
//! The program entry: parses the command line, hands a link to a running instance or opens the main
//! window.

#include <QString>

class QQmlApplicationEngine;

namespace kavlo {

class KavloAppModel;

//! The version text `--version` prints.
[[nodiscard]] QString kavloVersion();

//! How the main window's content (the root view under the menu bar) is built.
enum class WindowContentLoading {
    //! Before loadMainWindow() returns: the content is there as soon as the window is.
    beforeShown,
    //! In the background once the window is shown: its first frame shows the theme's background and
    //! the menu bar, and the content follows as soon as it is built (the program starts this way).
    inBackground,
};

//! Takes the turns the model's first bootstrap needs before the window is built, as long as it is
//! still bootstrapping: a backend that answers at once (the preview store) settles the phase, so the
//! window is built for it rather than for the bootstrapping shell it would replace before anything is
//! drawn. A backend that has to wait (the network) leaves the phase at `bootstrapping`.
void settleFirstBootstrap(KavloAppModel &model);

//! Makes the design system and shell modules available to `engine` and loads the main window over
//! `appModel` (may be null): the window gets a shell model over it, which lives as long as `engine`
//! (QML never sees the model itself). Returns false (after logging why) when QML fails to load.
[[nodiscard]] bool loadMainWindow(QQmlApplicationEngine &engine, KavloAppModel *appModel = nullptr,
    WindowContentLoading contentLoading = WindowContentLoading::beforeShown);

//! Runs Kavlo: the whole of main().
int runKavlo(int argc, char **argv);

} // namespace kavlo
