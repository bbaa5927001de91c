import QtQuick
import Kavlo.Shell

// One counter of the workspace cluster.
DashboardSidebarMetricPill {
}
