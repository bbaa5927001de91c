import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Shell

// The workspace pop-up menu. It shows the model's selected workspace and asks the model to switch on
// a new choice; it never writes the selection itself, so after a choice it shows the model's value
// again until the model commits the switch.
Controls.ComboBox {
    id: picker

    required property ShellModel shell

    model: shell.workspaceItems
    textRole: "name"
    valueRole: "id"
    currentIndex: shell.workspacePickerIndex
    implicitHeight: 32
    font: KavloTokens.font("subheadline")
    Accessible.name: "Workspace"

    onActivated: (index) => {
        const item = picker.shell.workspaceItems[index];
        picker.currentIndex = Qt.binding(() => picker.shell.workspacePickerIndex);
        if (item)
            picker.shell.switchWorkspace(item.id);
    }

    background: KavloGlassSurface {
        role: "pill"
        cornerRadius: 10
    }
    contentItem: KavloText {
        leftPadding: 10
        rightPadding: picker.indicator.width + 6
        text: picker.displayText
        textStyle: "subheadline"
        elide: Text.ElideRight
    }
    indicator: KavloIcon {
        x: picker.width - width - 8
        y: (picker.height - height) / 2
        symbol: "chevron.up.chevron.down"
        pointSize: 11
        color: KavloTheme.textSecondary
    }
}
