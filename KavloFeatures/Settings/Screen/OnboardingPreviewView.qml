import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Settings
import Kavlo.Model

// The preview of the first-run flow, shown from settings: a hero with the current workspace's live
// counts, the four steps and two detail cards. A presentation only: its fields are its own, it
// changes no model value, and its buttons change its fields or close it.
Item {
    id: preview

    required property SettingsScreenModel screenModel
    readonly property var live: screenModel ? screenModel.onboarding : ({})

    // The sheet's own fields, from the selected workspace when it opens.
    property string workspaceName: live.hasSelectedWorkspace ? live.workspaceName : "Kavlo Studio"
    property string workspaceSlug: live.hasSelectedWorkspace ? live.workspaceSlug : "kavlo-studio"
    property string inviteEmails: "maya@kavlo.app, theo@kavlo.app"
    property string previewStatus: ""

    signal dismissed()

    objectName: "onboardingPreview"
    implicitWidth: 980
    implicitHeight: 760

    Component.onCompleted: {
        // Fixed at opening; later model changes do not rewrite what is being edited.
        workspaceName = workspaceName;
        workspaceSlug = workspaceSlug;
    }

    KavloSceneBackgroundView {
        anchors.fill: parent
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOff
            // Never shown: nothing to announce.
            Accessible.ignored: true
        }

        Column {
            id: content
            x: 20
            y: 20
            width: Math.min(1180, scroller.width - 40)
            spacing: 16

            KavloGlassToolbar {
                width: parent.width
                eyebrow: "Onboarding Preview"
                title: "Liquid Glass first-run flow"
                subtitle: "Preview for account setup, profile completion, workspace creation, and teammate invites."
                role: "header"
                groupsActions: true
                Row {
                    spacing: 8
                    KavloButton {
                        objectName: "useCurrentWorkspace"
                        label: "Use current workspace"
                        variant: "secondary"
                        size: "medium"
                        onAction: {
                            if (preview.live.hasSelectedWorkspace) {
                                preview.workspaceName = preview.live.workspaceName;
                                preview.workspaceSlug = preview.live.workspaceSlug;
                            }
                            preview.previewStatus = "Loaded the current workspace into this preview.";
                        }
                    }
                    KavloButton {
                        objectName: "closeOnboarding"
                        label: "Close"
                        variant: "secondary"
                        size: "medium"
                        onAction: preview.dismissed()
                    }
                }
            }

            // Hero.
            Item {
                width: parent.width
                height: heroRow.implicitHeight + 64
                KavloGlassSurface {
                    anchors.fill: parent
                    role: "elevated"
                    cornerRadius: 30
                }
                Item {
                    id: heroRow
                    x: 32
                    y: 32
                    width: parent.width - 64
                    implicitHeight: Math.max(heroTexts.implicitHeight, membersColumn.implicitHeight)
                    // The members keep a spacer of at least 16 from the texts, with the hero's
                    // spacing of 16 on either side of it.
                    Column {
                        id: heroTexts
                        width: parent.width - 280 - (16 + 16 + 16)
                        spacing: 8
                        KavloText {
                            width: parent.width
                            text: "Start with a clean workspace shell, then invite the first team into chat and tasks together."
                            isHeading: true
                            textStyle: "title2"
                            wrapMode: Text.Wrap
                        }
                        KavloText {
                            width: parent.width
                            text: "The flow stays scenic and glassy end to end, with setup details sitting on the same Liquid Glass system as the surrounding chrome."
                            textStyle: "callout"
                            color: KavloTheme.textSecondary
                            wrapMode: Text.Wrap
                        }
                        KavloText {
                            objectName: "onboardingStatus"
                            visible: preview.previewStatus !== ""
                            width: parent.width
                            text: preview.previewStatus
                            textStyle: "caption1"
                            color: KavloTheme.textSecondary
                            wrapMode: Text.Wrap
                        }
                        // A long workspace name wraps within the width the counters leave it.
                        Row {
                            id: pills
                            spacing: 8
                            OnboardingPill {
                                objectName: "onboardingWorkspacePill"
                                maximumWidth: Math.max(80, heroTexts.width - membersPill.width - channelsPill.width - 2 * pills.spacing)
                                title: "Workspace"
                                value: preview.workspaceName
                            }
                            OnboardingPill {
                                id: membersPill
                                title: "Members"
                                value: String(preview.live.memberCount || 0)
                            }
                            OnboardingPill {
                                id: channelsPill
                                title: "Channels"
                                value: String(preview.live.channelCount || 0)
                            }
                        }
                    }
                    Column {
                        id: membersColumn
                        anchors.right: parent.right
                        width: 280
                        spacing: 8
                        Repeater {
                            model: preview.live.firstMembers || []
                            delegate: Row {
                                id: entry2
                                required property var modelData
                                spacing: 8
                                KavloProfileAvatar {
                                    anchors.verticalCenter: parent.verticalCenter
                                    imageData: entry2.modelData.avatarImageData || null
                                    symbol: entry2.modelData.avatarSymbol || "person.crop.circle"
                                    role: "pill"
                                    size: 32
                                    iconSize: 13
                                }
                                Column {
                                    spacing: 2
                                    width: 240
                                    KavloText {
                                        width: parent.width
                                        text: entry2.modelData.displayName
                                        textStyle: "bodyBold"
                                        wrapMode: Text.Wrap
                                    }
                                    KavloText {
                                        width: parent.width
                                        text: entry2.modelData.statusLine
                                        textStyle: "caption1"
                                        color: KavloTheme.textSecondary
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Step cards: the four side by side when each can be at least 220 wide, else one below
            // the other.
            Grid {
                id: steps
                objectName: "onboardingStepCards"
                width: parent.width
                columns: width >= 4 * 220 + 3 * 16 ? 4 : 1
                columnSpacing: 16
                rowSpacing: 16
                // Whole pixels, so each card's outline stands on them.
                readonly property real cardWidth: Math.floor((width - (columns - 1) * 16) / columns)
                Repeater {
                    model: [
                        { symbol: "person.crop.circle.badge.checkmark", title: "1. Create account", subtitle: "Friendly entry point",
                          detail: "Keep the first step focused on email and password, then move the personal details into a clearer follow-up step." },
                        { symbol: "person.text.rectangle", title: "2. Complete profile", subtitle: "One short profile step",
                          detail: "Collect the display name, handle, role, and headline before the user starts creating or joining a workspace." },
                        { symbol: "rectangle.3.group", title: "3. Create workspace", subtitle: "Scenic but grounded",
                          detail: "The workspace name, slug, and starter context stay readable while remaining fully inside the Liquid Glass system." },
                        { symbol: "person.2.badge.plus", title: "4. Invite teammates", subtitle: "One clear next action",
                          detail: "Invite the first collaborators immediately so the new workspace does not open into an empty shell." }
                    ]
                    delegate: Item {
                        id: entry
                        required property var modelData
                        objectName: "onboardingStepCard"
                        width: steps.cardWidth
                        height: Math.max(220, stepColumn.implicitHeight + 32)
                        KavloGlassSurface {
                            anchors.fill: parent
                            role: "overlay"
                            cornerRadius: 24
                        }
                        Column {
                            id: stepColumn
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 8
                            KavloIcon {
                                symbol: entry.modelData.symbol
                                pointSize: 18
                                color: KavloTheme.textSecondary
                            }
                            KavloText {
                                width: parent.width
                                text: entry.modelData.title
                                textStyle: "headline"
                                wrapMode: Text.Wrap
                            }
                            KavloText {
                                width: parent.width
                                text: entry.modelData.subtitle.toUpperCase()
                                textStyle: "caption1"
                                tracking: 0.4
                                color: KavloTheme.textTertiary
                            }
                            KavloText {
                                width: parent.width
                                text: entry.modelData.detail
                                textStyle: "callout"
                                color: KavloTheme.textSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            // Detail cards: side by side when both fit, else stacked.
            Grid {
                id: details
                width: parent.width
                columns: width >= 2 * 360 + 16 ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                // Whole pixels, so each card's outline stands on them.
                readonly property real cardWidth: Math.floor((width - (columns - 1) * 16) / columns)

                KavloGlassSheet {
                    width: details.cardWidth
                    role: "overlay"
                    title: "Workspace Setup"
                    subtitle: "Preview-only editable fields for the onboarding shell."
                    Column {
                        width: parent ? parent.width : 0
                        spacing: 12
                        KavloTextField {
                            objectName: "onboardingWorkspaceName"
                            width: parent.width
                            placeholder: "Workspace name"
                            icon: "building.2"
                            text: preview.workspaceName
                            onTextChanged: preview.workspaceName = text
                        }
                        KavloTextField {
                            objectName: "onboardingWorkspaceSlug"
                            width: parent.width
                            placeholder: "Workspace URL"
                            icon: "link"
                            text: preview.workspaceSlug
                            onTextChanged: preview.workspaceSlug = text
                        }
                        KavloTextField {
                            width: parent.width
                            placeholder: "Invite emails"
                            icon: "envelope.badge"
                            text: preview.inviteEmails
                            onTextChanged: preview.inviteEmails = text
                        }
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 8
                            KavloButton {
                                objectName: "createWorkspacePreview"
                                label: "Create workspace"
                                variant: "primary"
                                size: "medium"
                                trailingIcon: "arrow.right"
                                onAction: preview.previewStatus = "Preview updated for " + preview.workspaceName
                                    + " at /" + preview.workspaceSlug + "."
                            }
                            KavloButton {
                                label: "Import later"
                                variant: "ghost"
                                size: "medium"
                                onAction: preview.dismissed()
                            }
                        }
                    }
                }
                KavloGlassSheet {
                    width: details.cardWidth
                    role: "overlay"
                    title: "Starter Loop"
                    subtitle: "What the user lands into right after onboarding."
                    Column {
                        width: parent ? parent.width : 0
                        spacing: 8
                        OnboardingSummaryRow {
                            width: parent.width
                            title: preview.workspaceName
                            detail: "Preview workspace at /" + preview.workspaceSlug
                                + " with chat and task coordination in one place."
                            trailing: "#general"
                        }
                        OnboardingSummaryRow {
                            width: parent.width
                            title: "Starter project"
                            detail: preview.live.hasProject ? (preview.live.projectSummary || "")
                                : "A launch project is provisioned for the first team."
                            trailing: preview.live.hasProject ? (preview.live.projectName || "") : "Launch System"
                        }
                        OnboardingSummaryRow {
                            width: parent.width
                            title: "Workspace switcher"
                            detail: "Multi-workspace membership is visible immediately in the sidebar shell."
                            trailing: String(preview.live.workspaceCount || 0) + " spaces"
                        }
                    }
                }
            }
        }
    }
}
