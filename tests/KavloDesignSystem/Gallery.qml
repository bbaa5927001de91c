import QtQuick
import Kavlo.DesignSystem

// Every control of the design system on the scene backdrop, for the screenshot test. The two probe
// surfaces at the top right stand alone over the scene so the test can check their pixels.
Item {
    id: gallery

    property var avatarBytes: null

    width: 1360
    height: 1560

    KavloSceneBackgroundView {
        objectName: "scene"
        anchors.fill: parent
    }

    KavloGlassSurface {
        objectName: "probeSurface"
        x: 1190; y: 60; width: 140; height: 100
        role: "content"
        cornerRadius: 24
    }
    KavloGlassSurface {
        objectName: "probeShadow"
        x: 1190; y: 260; width: 140; height: 80
        role: "overlay"
        cornerRadius: 20
    }

    Column {
        x: 32; y: 32
        width: 1120
        spacing: 22

        KavloGlassToolbar {
            width: parent.width
            eyebrow: "Kavlo Studio"
            title: "design-review"
            subtitle: "Liquid Glass shell exploration"
            role: "header"
            KavloButton { variant: "icon"; icon: "pencil"; accessibilityLabel: "Edit channel details" }
            KavloButton { variant: "icon"; icon: "magnifyingglass"; accessibilityLabel: "Search" }
            KavloButton { variant: "secondary"; label: "Open task"; icon: "sidebar.right" }
            KavloButton { variant: "ghost"; label: "Thread"; icon: "text.bubble" }
        }

        Row {
            spacing: 12
            KavloButton { label: "Send"; variant: "primary"; icon: "arrow.right" }
            KavloButton { label: "Save"; variant: "secondary"; icon: "checkmark.circle" }
            KavloButton { label: "Cancel"; variant: "ghost" }
            KavloButton { label: "Delete"; variant: "destructive"; icon: "trash" }
            KavloButton { variant: "icon"; icon: "plus"; accessibilityLabel: "New task" }
            KavloButton { label: "Invite"; variant: "pill"; icon: "person.2.badge.plus" }
            KavloButton { label: "Small"; variant: "secondary"; size: "small"; icon: "paperclip" }
            KavloButton { label: "Large"; variant: "primary"; size: "large"; trailingIcon: "arrow.up.right" }
            KavloButton { label: "Saving"; variant: "secondary"; isLoading: true; icon: "checkmark.circle" }
            KavloButton { label: "Archive"; variant: "secondary"; isEnabled: false; help: "Owner/admin only"; icon: "archivebox" }
        }

        Row {
            spacing: 16
            KavloTextField { width: 250; placeholder: "Email"; icon: "envelope" }
            KavloTextField { width: 250; placeholder: "Workspace URL"; icon: "link"; text: "kavlo-studio"; surfaceStyle: "solid"; helperText: "Lower-case letters, digits and dashes." }
            KavloTextField { width: 250; placeholder: "Handle"; icon: "at"; text: "@tovhal"; error: "That handle is taken." }
            KavloTextField { width: 250; placeholder: "Password"; icon: "key.horizontal"; text: "secret-pass"; isSecure: true }
        }

        Row {
            spacing: 16
            KavloToolbarSegmentedControl {
                width: 380
                title: "View"
                options: ["List", "Board", "Calendar"]
                selection: "Board"
            }
            KavloGlassPill {
                anchors.verticalCenter: parent.verticalCenter
                KavloText { text: "3 members"; textStyle: "caption1"; color: KavloTheme.textSecondary }
            }
            KavloGlassIconBadge { anchors.verticalCenter: parent.verticalCenter; symbol: "number"; size: 34; iconSize: 13; foreground: KavloTheme.textSecondary }
            KavloGlassIconBadge { anchors.verticalCenter: parent.verticalCenter; symbol: "clock.badge.exclamationmark"; size: 32; iconSize: 12 }
            KavloGlassAvatar { anchors.verticalCenter: parent.verticalCenter; symbol: "sparkles.tv"; size: 34; iconSize: 14 }
            KavloProfileAvatar { anchors.verticalCenter: parent.verticalCenter; imageData: gallery.avatarBytes; size: 36; iconSize: 14 }
            KavloProfileAvatar { anchors.verticalCenter: parent.verticalCenter; symbol: "bolt.circle"; size: 36; iconSize: 14 }
            KavloToast { title: "Task deleted"; detail: "Build the Liquid Glass shell"; symbol: "trash" }
        }

        Row {
            spacing: 16
            KavloMessageBubble {
                width: 540
                author: "Lenna Varsk"
                timestamp: "09:41"
                bodySegments: [
                    { text: "The chrome reads well now, ", isMention: false },
                    { text: "@tovhal", isMention: true },
                    { text: ". Next pass: <b>denser</b> timeline & less glass.", isMention: false }
                ]
                attachments: [{ symbol: "photo", title: "shell-v3.png" }, { symbol: "doc.text", title: "beta-checklist.pdf" }]
                linkedTaskTitle: "Build the Liquid Glass shell"
                replyCount: 3
            }
            KavloMessageBubble {
                width: 540
                author: "Pelan Tovhal"
                timestamp: "09:44"
                isCurrentUser: true
                bodyText: "Agreed. Keeping Core, Data, Features and DesignSystem apart."
            }
        }

        Row {
            spacing: 16
            KavloTaskCard {
                width: 300
                title: "Build the Liquid Glass shell"
                detail: "Refactor the design system around semantic chrome surfaces and a real app shell, so every screen shares one look and the inspector reads as part of the window."
                status: "In Progress"
                priority: "urgent"
                dueText: "Dec 14"
                assignee: "Pelan Tovhal"
                attachmentCount: 3
            }
            Column {
                spacing: 12
                KavloTaskRow { width: 380; title: "Invite the first five pilot teams"; meta: "Launch System · Teodor Qel"; trailing: "Dec 16" }
                KavloTaskRow { width: 380; title: "Polish notification states"; meta: "Mac Client · Lenna Varsk"; trailing: "Review" }
                KavloSkeleton { width: 380; rows: 3 }
            }
            KavloEmptyState {
                width: 380
                height: 320
                symbol: "bubble.left.and.bubble.right"
                title: "No conversation selected"
                detail: "Pick a channel or a direct message in the sidebar to start reading."
                actionTitle: "New channel"
                hasAction: true
            }
        }

        Row {
            spacing: 16
            KavloGlassSidebar {
                width: 220
                height: 330
                KavloText { text: "Channels"; textStyle: "caption1"; color: KavloTheme.textTertiary }
                Column {
                    spacing: 6
                    Repeater {
                        model: ["design-review", "engineering", "Lenna Varsk"]
                        Row {
                            id: entry
                            required property string modelData
                            spacing: 8
                            KavloIcon { symbol: entry.modelData === "Lenna Varsk" ? "person.crop.circle" : "number"; pointSize: 13; color: KavloTheme.textSecondary }
                            KavloText { text: entry.modelData; textStyle: "callout" }
                        }
                    }
                }
            }
            KavloInspectorPanel {
                width: 300
                height: 330
                KavloText { text: "Inspector"; textStyle: "headline" }
                KavloText { width: 260; text: "Assignee, due date, attachments and the activity log live here."; textStyle: "callout"; color: KavloTheme.textSecondary; wrapMode: Text.Wrap; lineSpacing: 0 }
                KavloButton { label: "Edit"; variant: "primary"; size: "small"; icon: "pencil" }
            }
            Column {
                spacing: 16
                KavloComposerShell {
                    width: 520
                    Row {
                        spacing: 8
                        KavloButton { variant: "icon"; size: "small"; icon: "paperclip"; accessibilityLabel: "Attach files" }
                        KavloText { anchors.verticalCenter: parent.verticalCenter; width: 400; text: "Message #design-review"; color: KavloTheme.textTertiary }
                        KavloButton { variant: "primary"; size: "small"; label: "Send" }
                    }
                }
                KavloGlassSheet {
                    width: 520
                    role: "elevated"
                    title: "Invite teammates"
                    subtitle: "Share the link or the token."
                    KavloText { text: "kavlo://join?invite=c3e86a1f0b47d29f1a60b3e7d2c4f851"; textStyle: "footnote"; color: KavloTheme.textSecondary }
                }
            }
        }

        KavloSearchPanel {
            resultCount: 4
            query: "launch"
            KavloTaskRow { width: 548; title: "Launch System"; meta: "Project · 4 open tasks"; trailing: "Project" }
        }

        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                // The linter of Qt 6.4 types a string list as a list without JavaScript's array methods.
                model: KavloSymbols.names().concat(["no.such.symbol"]) // qmllint disable type
                KavloIcon {
                    required property string modelData
                    symbol: modelData
                    pointSize: 16
                    color: KavloTheme.textSecondary
                }
            }
        }
    }
}
