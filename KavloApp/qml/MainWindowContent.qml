import QtQuick
import QtQuick.Controls.Basic
import Kavlo.DesignSystem
import Kavlo.Shell

// The main window's content: the root view of the model's phase, and the menu bar with the workspace
// commands, which the window shows as its own.
Item {
    id: content

    //! The window's shell model, from the program.
    required property ShellModel shell

    //! The menu bar with the workspace commands; the window shows it.
    readonly property Item menuBar: bar

    // The workspace commands follow the File menu's item for new things, with Ctrl where the Mac has
    // Command. Each is enabled by its rule and runs one model operation. The bar and its menus are
    // set in the app's typeface, and every item shows its key beside its title.
    //
    // While a sheet, an overlay or the popover is up the commands wait: none acts beneath it or
    // stacks another sheet on it (which would drop or hide its unsaved work), and the menus do not
    // open. Closing the sheet is the person's own step (Escape, Cancel).
    MenuBar {
        id: bar
        objectName: "menuBar"
        font: KavloTokens.font("body")
        enabled: bar.KavloModal.frontmost
        // The bar holds the keys after a menu's mnemonic (Alt+F), which a reader hears by this name.
        Accessible.name: "Menu bar"
        // Their keys wait with them: under a sheet, Alt+F would type "f" into its field, and Ctrl+K
        // would delete the rest of the line.
        KavloModal.commandKeys: {
            const keys = [];
            for (let i = 0; i < bar.commandActions.length; ++i)
                keys.push(bar.commandActions[i].shortcut);
            for (let i = 0; i < bar.count; ++i) {
                const mnemonic = /&(\w)/.exec(bar.menuAt(i).title);
                if (mnemonic)
                    keys.push("Alt+" + mnemonic[1].toUpperCase());
            }
            return keys;
        }

        // F10 reaches the menu bar, as on the desktop: it opens the first menu with the keys on its
        // first command, as that menu's mnemonic does, and Escape closes it with the keys back where
        // they were. It waits with the menus under a sheet.
        Shortcut {
            objectName: "menuBarKey"
            sequence: "F10"
            enabled: bar.enabled && bar.count > 0
            // The bar's item opens its menu on its own signal, as a click or its mnemonic makes it. The
            // bar hands its items out as plain items: the linter of Qt 6.4 cannot see the signal.
            onActivated: bar.itemAt(0).triggered() // qmllint disable type
        }

        // The commands are actions of the bar, so their keys work from the start; the menu's items
        // that show them are made when the menu first opens, which many sessions never do. Made at
        // start-up they were about one in fifteen of the window's objects.
        readonly property list<Action> commandActions: [
            CommandAction {
                commandIndex: 0
            },
            CommandAction {
                commandIndex: 1
            },
            CommandAction {
                commandIndex: 2
            },
            CommandAction {
                commandIndex: 3
            },
            CommandAction {
                commandIndex: 4
            },
            CommandAction {
                commandIndex: 5
            },
            CommandAction {
                commandIndex: 6
            },
            CommandAction {
                commandIndex: 7
            },
            Action {
                id: quitAction
                text: "&Quit"
                // Spelled out: the platform's standard Quit key is empty on some platforms.
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        ]

        //! Whether the pointer is opening the menu (a press on its title); else the keys are (F10, the
        //! menu's mnemonic).
        property bool menuOpensFromPointer: false

        // Each menu is read by its title without the mnemonic's mark, as the bar shows it.
        delegate: MenuBarItem {
            id: barItem
            // (A menu bar's item sets its own role, a menu bar, as a reader turns on.)
            KavloAccessible.role: Accessible.MenuItem
            Accessible.name: barItem.text.replace(/&(.)/g, "$1")
            onPressed: bar.menuOpensFromPointer = true
        }

        Menu {
            id: fileMenu
            objectName: "fileMenu"
            title: "&File"
            // Read by its title without the mnemonic's mark, as the bar reads it.
            KavloLayerName {
                popup: fileMenu
                name: "File"
            }
            font: KavloTokens.font("body")
            // As wide as the widest title with its key: Qt Quick's menu keeps a fixed width.
            width: {
                let widest = 200;
                for (let i = 0; i < fileMenu.count; ++i) {
                    const entry = fileMenu.itemAt(i);
                    if (entry)
                        widest = Math.max(widest, entry.implicitWidth + fileMenu.leftPadding + fileMenu.rightPadding);
                }
                return Math.ceil(widest);
            }
            // Before the menu is placed, so it opens at its full size. Each is made inside the menu's
            // list: an item made without a visual parent is warned about.
            onAboutToShow: {
                if (fileMenu.count === 0) {
                    // A list property is not iterable in this Qt's JavaScript: walked by index.
                    for (let i = 0; i < bar.commandActions.length; ++i) {
                        const action = bar.commandActions[i];
                        if (action === quitAction)
                            fileMenu.addItem(separatorComponent.createObject(fileMenu.contentItem));
                        fileMenu.addItem(menuItemComponent.createObject(fileMenu.contentItem, {
                            objectName: "menu-" + (action === quitAction ? "quit" : action.command.id),
                            action: action
                        }));
                    }
                    // Laid out in its list now: an item the list takes in later, holding the keys, hands them
                    // to the list meanwhile, which a reader hears as the unnamed menu bar. The menu's list
                    // is typed as a plain item for the linter of Qt 6.4.
                    fileMenu.contentItem.forceLayout(); // qmllint disable type
                }
                // Opened from the keys (F10, its mnemonic), the keys enter the menu on its first command
                // that acts now, heard once, there: the command and the menu's list hold the focus within
                // the menu before the menu takes it, so it goes straight to the command (marked once the
                // menu is open, which moves the keys no further).
                fileMenu.keysEnterAt = -1;
                for (let i = 0; i < fileMenu.count && fileMenu.keysEnterAt < 0 && !bar.menuOpensFromPointer; ++i) {
                    const entry = fileMenu.itemAt(i);
                    if (entry.objectName.startsWith("menu-") && entry.enabled)
                        fileMenu.keysEnterAt = i;
                }
                if (fileMenu.keysEnterAt >= 0) {
                    fileMenu.itemAt(fileMenu.keysEnterAt).focus = true;
                    fileMenu.contentItem.focus = true;
                }
                bar.menuOpensFromPointer = false;
            }
            // The command the keys enter the menu at, or -1 where F10 did not open it: marked as the menu
            // opens; opened otherwise, it marks nothing.
            property int keysEnterAt: -1
            onOpened: fileMenu.currentIndex = fileMenu.keysEnterAt
        }
        Component {
            id: menuItemComponent
            KeyedMenuItem {}
        }
        Component {
            id: separatorComponent
            MenuSeparator {}
        }
    }

    // A workspace command of the shell's list (its id, title and key), enabled by its rule.
    component CommandAction: Action {
        id: commandAction
        required property int commandIndex
        readonly property var command: content.shell.menuCommands[commandIndex]

        text: command.title
        shortcut: command.shortcut
        enabled: content.shell.menuEnabled[command.id] === true && bar.KavloModal.frontmost
        onTriggered: content.shell.performMenuCommand(commandAction.command.id)
    }

    // A menu item that shows its action's key in the platform's words ("Ctrl+Shift+T") at its
    // trailing edge, as desktop menus do; Qt Quick's own menu item shows the title only.
    component KeyedMenuItem: MenuItem {
        id: keyedItem

        Accessible.name: titleLabel.text
        // The key drawn beside the title is read as the command's key binding.
        KavloAccessible.keyBinding: keyedItem.shortcutText

        readonly property string shortcutText: keyName.nativeText
        // Text and the marked row's fill come from the theme, as the window's palette does: a popup's
        // items do not follow the palette when the theme turns while the program runs, which left
        // dark text on the dark menu. The style's own mark was the palette's white, under white text.
        readonly property color textColor: enabled ? KavloTheme.textPrimary : KavloTheme.textTertiary
        readonly property color markColor: {
            const under = keyedItem.menu && keyedItem.menu.background ? keyedItem.menu.background.color
                                                                      : KavloTheme.surfaceBackdrop("window");
            return KavloTheme.composited(KavloTheme.withOpacity(KavloTheme.textPrimary, down ? 0.14 : 0.08), under);
        }

        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 40
            x: 1
            y: 1
            width: keyedItem.width - 2
            height: keyedItem.height - 2
            visible: keyedItem.down || keyedItem.highlighted
            color: keyedItem.markColor
        }

        // The faint fill marks the row under the pointer as well; the row the keys are on (F10, the
        // arrows) draws the ring every control the keys reach draws, within the row, as the menu's
        // neighbours leave no room outside it. The fill alone, a twelfth of the text's strength over
        // the menu, is too faint to find the keys by.
        KavloFocusRing {
            horizontalInset: 1
            verticalInset: 1
            inside: true
        }

        // Only names the key: a disabled Shortcut takes no key presses (the action has the key).
        Shortcut {
            id: keyName
            sequence: keyedItem.action ? keyedItem.action.shortcut : ""
            enabled: false
        }

        contentItem: Item {
            implicitWidth: titleLabel.implicitWidth + 32 + keyLabel.implicitWidth
            implicitHeight: Math.max(titleLabel.implicitHeight, keyLabel.implicitHeight)

            Text {
                id: titleLabel
                objectName: "menuTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                // "&Quit" marks its mnemonic; the label shows the title without the mark.
                text: keyedItem.text.replace(/&(.)/g, "$1")
                font: keyedItem.font
                color: keyedItem.textColor
                textFormat: Text.PlainText
            }
            Text {
                id: keyLabel
                objectName: "menuShortcut"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: keyedItem.shortcutText
                font: keyedItem.font
                color: keyedItem.textColor
                opacity: 0.7
                textFormat: Text.PlainText
            }
        }
    }

    KavloRootView {
        anchors.fill: parent
        shell: content.shell
    }
}
