import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Sheets
import Kavlo.Model

// The search hits of the panel, one tappable row per result in the model's order, in a list that
// grows to at most 360 points and scrolls beyond, its scroll bar beside the rows in the panel's
// margin. A tap opens the result through the model; the list neither closes the panel nor waits for
// the navigation. From the keyboard the panel moves a mark over the rows (`moveCurrent`) and opens
// the marked one (`activateCurrent`).
ListView {
    id: list

    //! The model's search results, roles id, kind, title, subtitle.
    required property QtObject results

    signal resultActivated(int row)

    //! The row the arrow keys marked, or -1 while none is.
    property int markedRow: -1
    //! Whether the field that moves the mark holds the keys: the marked row then stands for them.
    property bool markStandsForTheKeys: true
    //! Moves the mark by `delta` rows (up from the first row clears it); true when the key was used.
    function moveCurrent(delta) {
        if (list.count === 0)
            return false;
        list.markedRow = Math.max(-1, Math.min(list.count - 1, list.markedRow + delta));
        if (list.markedRow >= 0)
            list.positionViewAtIndex(list.markedRow, ListView.Contain);
        return true;
    }
    //! Opens the marked row, or the only row while there is just one and none is marked: nothing
    //! else could be meant. False (the key unused) otherwise.
    function activateCurrent() {
        const row = list.markedRow >= 0 ? list.markedRow : list.count === 1 ? 0 : -1;
        if (row < 0 || row >= list.count)
            return false;
        list.resultActivated(row);
        return true;
    }
    // New results are new rows: the mark starts over, also where as many came (typing moves no mark).
    onCountChanged: markedRow = -1
    Connections {
        target: list.results
        // The results are a list model, which the linter of Qt 6.4 sees as a plain object.
        ignoreUnknownSignals: true
        function onModelReset() { list.markedRow = -1; }
    }
    //! Whether `row` is the one the arrow keys marked: none while none is (a row in the list's pool of
    //! reusable ones has no index, -1 as well).
    function isMarked(row) {
        return list.markedRow >= 0 && row === list.markedRow;
    }

    objectName: "searchResultsList"
    model: list.results
    width: parent ? parent.width : 0
    height: Math.min(contentHeight, 360)
    spacing: 4
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    Controls.ScrollBar.vertical: KavloScrollBar {
        objectName: "searchResultsScrollBar"
        parent: list.parent
        x: list.x + list.width + 3
        y: list.y
        height: list.height
    }

    delegate: Item {
        id: row

        required property int index
        required property string kind
        required property string title
        required property string subtitle

        objectName: "searchResultRow"
        width: ListView.view.width
        height: label.implicitHeight + 16

        Accessible.role: Accessible.Button
        Accessible.name: SheetTexts.searchResultLabel(row.title, row.subtitle)
        Accessible.ignored: !row.visible
        Accessible.description: SheetTexts.searchResultHint(row.kind)
        Accessible.onPressAction: list.resultActivated(row.index)
        // The keys stay in the search field; the row they marked is announced as the focus.
        KavloAccessible.keyCurrent: list.isMarked(row.index) && list.markStandsForTheKeys

        KavloGlassSurface {
            anchors.fill: parent
            role: "elevated"
            cornerRadius: 16
        }
        Rectangle {
            objectName: "searchResultMark"
            anchors.fill: parent
            visible: list.isMarked(row.index)
            radius: 16
            color: KavloTheme.withOpacity(KavloTheme.accentSoftTint, 0.18)
            border.width: KavloTokens.crispWidth(1.5, Screen.devicePixelRatio)
            border.color: KavloTheme.accent
        }
        Row {
            id: label
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 8
            Item {
                width: 18
                height: texts.height
                // In the label's own colour, as the design draws it.
                KavloIcon {
                    objectName: "searchResultSymbol"
                    anchors.centerIn: parent
                    symbol: SheetTexts.searchResultSymbol(row.kind)
                }
            }
            Column {
                id: texts
                width: parent.width - 26
                spacing: 2
                KavloText {
                    // Read in the row's name.
                    readByHolder: true
                    objectName: "searchResultTitle"
                    width: parent.width
                    text: row.title
                    textStyle: "bodyBold"
                    wrapMode: Text.Wrap
                }
                KavloText {
                    // Read in the row's name.
                    readByHolder: true
                    objectName: "searchResultSubtitle"
                    // A result without one says its title alone, on the row's middle.
                    visible: row.subtitle !== ""
                    width: parent.width
                    text: row.subtitle
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
        }
        TapHandler {
            onTapped: list.resultActivated(row.index)
        }
    }
}
