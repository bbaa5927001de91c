#pragma once
//! The dashboard screen alone, as a window's content, for tests that show it.

#include <QByteArray>

namespace kavlo::testing {

inline const QByteArray dashboardScreen = R"(
import QtQuick
import Kavlo.Dashboard
DashboardView {
    required property DashboardScreenModel model
    dashboardModel: model
}
)";

} // namespace kavlo::testing
