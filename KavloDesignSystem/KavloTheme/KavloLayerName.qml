import QtQuick
import QtQuick.Templates as T

// Names a popup for assistive technology, which Qt Quick reads as a dialog (or a menu) without a name:
// `KavloLayerName { popup: menu; name: "File" }`, among the popup's own objects. The name goes to the
// item that stands for the popup, which holds its content.
QtObject {
    id: layerName

    required property T.Popup popup
    property string name

    readonly property Item layer: popup && popup.contentItem ? popup.contentItem.parent : null
    function apply() {
        if (layerName.layer)
            layerName.layer.Accessible.name = layerName.name;
    }
    onLayerChanged: apply()
    onNameChanged: apply()
    Component.onCompleted: apply()
}
