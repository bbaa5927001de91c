#pragma once
//! The program entry: parses the command line and opens the main window.

#include <QString>

class QQmlApplicationEngine;

namespace kavlo {

//! The version text `--version` prints.
[[nodiscard]] QString kavloVersion();

//! Loads the main window into `engine`; returns false (after logging why) when QML fails to load.
[[nodiscard]] bool loadMainWindow(QQmlApplicationEngine &engine);

//! Runs Kavlo: the whole of main().
int runKavlo(int argc, char **argv);

} // namespace kavlo
