import QtQuick
import QtQuick.Controls.Basic
import Kavlo.DesignSystem
import Kavlo.Shell

// The main window. Its first frame shows the theme's window colour only; the menu bar and the root
// view of the model's phase (MainWindowContent) are built into it right after.
ApplicationWindow {
    id: window
    objectName: "kavlo-main-window"
    title: "Kavlo"
    minimumWidth: 1180
    minimumHeight: 760
    width: 1280
    height: 820
    visible: true
    color: KavloTheme.isDark ? "#0b0d12" : "#eef1f6"

    // The menu bar, its menus, the pop-up pickers and the help texts (tooltips) take their colours
    // from the theme, so they follow light and dark with the rest of the window.
    palette.window: KavloTheme.isDark ? "#161a21" : "#f4f6fa"
    palette.windowText: KavloTheme.textPrimary
    palette.button: KavloTheme.isDark ? "#161a21" : "#f4f6fa"
    palette.buttonText: KavloTheme.textPrimary
    palette.base: KavloTheme.isDark ? "#1c2028" : "#ffffff"
    palette.text: KavloTheme.textPrimary
    palette.highlight: KavloTheme.accent
    palette.highlightedText: "#ffffff"
    palette.mid: KavloTheme.isDark ? "#2a303a" : "#d9dee7"
    palette.dark: KavloTheme.isDark ? "#2a303a" : "#c9d0db"
    palette.light: KavloTheme.isDark ? "#222731" : "#ffffff"
    palette.midlight: KavloTheme.isDark ? "#222731" : "#eef1f6"
    palette.disabled.windowText: KavloTheme.textTertiary
    palette.disabled.buttonText: KavloTheme.textTertiary
    palette.disabled.text: KavloTheme.textTertiary
    palette.toolTipBase: KavloTheme.isDark ? "#1c2028" : "#ffffff"
    palette.toolTipText: KavloTheme.textPrimary

    //! The window's shell model, which the program makes over its application model; the content
    //! reads the model through it.
    property ShellModel shell: null
    //! Whether the content is built in the background once the window shows (the program), rather
    //! than before the window is shown (tests, which look at it at once). Set before loading.
    property bool loadsContentAsynchronously: false
    //! Whether the content may be built; the program sets it once the first frame is on screen.
    property bool contentAllowed: !loadsContentAsynchronously
    // The menu bar is the content's: it comes with it. The content is loaded by address, so the
    // linter cannot know its type (MainWindowContent).
    menuBar: windowContent.item ? windowContent.item.menuBar : null // qmllint disable type

    // The content is loaded by address, not named here: a document named here is loaded with the
    // window, before its first frame, together with every document it reaches (the root view
    // reaches every screen it may show). In the background, the loader thread reads the content's
    // types while the window draws its first frame; the loader then finds them read and builds the
    // content in one go, which shows it sooner than incubating it a slice per frame would.
    readonly property Component contentTypes: loadsContentAsynchronously
        ? Qt.createComponent(Qt.resolvedUrl("MainWindowContent.qml"), Component.Asynchronous) : null
    Loader {
        id: windowContent
        objectName: "windowContent"
        anchors.fill: parent
        active: window.contentAllowed
        Component.onCompleted: setSource(Qt.resolvedUrl("MainWindowContent.qml"), { shell: window.shell })
    }
}
