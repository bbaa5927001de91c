import QtQuick
import QtQuick.Templates as T
import Kavlo.DesignSystem

// Names a popup for assistive technology, which Qt Quick reads as a dialog (or a menu) without a name:
// `KavloLayerName { popup: menu; name: "File" }`, among the popup's own objects. The name goes to the
// item that stands for the popup, which holds its content. A popup that is a menu of entries (a context
// menu made of a popup) sets `role: Accessible.PopupMenu`.
QtObject {
    id: layerName

    required property T.Popup popup
    property string name
    //! The role the layer is read in (an `Accessible` role), or -1 for the popup's own (a dialog).
    property int role: -1

    readonly property Item layer: popup && popup.contentItem ? popup.contentItem.parent : null
    function apply() {
        if (!layerName.layer)
            return;
        layerName.layer.Accessible.name = layerName.name;
        KavloAccessibility.setRole(layerName.layer, layerName.role);
    }
    onLayerChanged: apply()
    onNameChanged: apply()
    onRoleChanged: apply()
    Component.onCompleted: apply()
}
