#pragma once
//! The program entry: parses the command line, hands a link to a running instance or opens the main
//! window.

#include <QString>

class QQmlApplicationEngine;
class QObject;

namespace kavlo {

//! The version text `--version` prints.
[[nodiscard]] QString kavloVersion();

//! Makes the design system and shell modules available to `engine` and loads the main window with
//! `appModel` (may be null) as its model; returns false (after logging why) when QML fails to load.
[[nodiscard]] bool loadMainWindow(QQmlApplicationEngine &engine, QObject *appModel = nullptr);

//! Runs Kavlo: the whole of main().
int runKavlo(int argc, char **argv);

} // namespace kavlo
