import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// "Schlafmodus" in the now-playing bar: a moon, lit while a timer runs, and a
// menu of the choices: minutes, "Ende des Titels" and "Aus". It can be opened
// while something plays, or to turn a running timer off; otherwise it is
// dimmed and says so. The time left is its description (the bar shows it).
ToolButton {
    id: button
    objectName: "sleepTimerButton"

    // The linter of Qt 6.4 cannot resolve the timer singleton as a property type.
    property SleepTimer timer: SleepTimer // qmllint disable property
    readonly property bool available: timer.available
    readonly property alias menu: choices

    enabled: available || activeFocus
    focusPolicy: Qt.StrongFocus
    opacity: available ? 1 : 0.38
    ToolTip.text: "Schlafmodus"
    ToolTip.visible: (hovered || visualFocus) && !choices.visible
    ToolTip.delay: 500
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Schlafmodus"
    Accessible.description: !available ? "nicht verfügbar" : (timer.active ? timer.remainingText : "aus")

    onClicked: {
        if (available)
            choices.open()
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // Hover and press only: the keyboard focus has the ring.
    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 48
        radius: height / 2
        color: button.pressed ? AppTheme.pressOverlay : (button.hovered ? AppTheme.hoverOverlay : "transparent")
    }

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        PlaybackIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: "sleep"
            color: button.timer.active ? AppTheme.primary : AppTheme.onSurface
        }
    }

    FocusRing {
        frame: button
        offset: -2
        frameRadius: button.height / 2
    }

    // A choice of the menu, with a check mark while it is the one in force.
    // It is checked as a control too: a screen reader that starts reading
    // the controls takes their own checked state, not what was set for it.
    component Choice: MenuItem {
        id: choice
        property bool chosen: false
        height: 48
        leftPadding: 44
        checkable: true
        checked: chosen
        Accessible.name: text
        Accessible.checked: chosen
        // A press toggles the item; it stays what the timer says.
        onToggled: checked = Qt.binding(() => choice.chosen)
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        // Without the style's room for its own indicator.
        contentItem: Text {
            text: choice.text
            font: choice.font
            color: choice.Material.foreground
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
        indicator: PlaybackIcon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: "check"
            // The menu's own colours: the check mark stands like its text.
            color: choice.Material.foreground
            visible: choice.chosen
        }
        background: Rectangle {
            color: choice.pressed ? AppTheme.pressOverlay : (choice.hovered ? AppTheme.hoverOverlay : "transparent")
        }
        FocusRing {
            offset: -2
        }
    }

    AppMenu {
        id: choices
        objectName: "sleepTimerMenu"
        title: "Schlafmodus"
        Component.onCompleted: AccessibleName.give(contentItem.parent, title)
        // Above the button: the bar stands at the foot of the window.
        y: -height
        x: button.width - width
        // A closing menu leaves the focus to the window: back to the button.
        onClosed: {
            const focused = button.Window.activeFocusItem
            if (!focused || focused === button.Window.contentItem)
                button.forceActiveFocus(Qt.PopupFocusReason)
        }
        // The keyboard starts on the choice in force.
        onOpened: currentIndex = button.timer.active ? (button.timer.untilTrackEnd ? count - 2 : minuteEntries.indexOf(button.timer.minutes)) : count - 1

        readonly property var minuteEntries: button.timer.minuteChoices

        Repeater {
            model: choices.minuteEntries
            Choice {
                required property int modelData
                text: modelData + " Minuten"
                chosen: button.timer.minutes === modelData
                onTriggered: button.timer.runFor(modelData)
            }
        }
        Choice {
            objectName: "sleepAtTrackEnd"
            text: "Ende des Titels"
            chosen: button.timer.untilTrackEnd
            onTriggered: button.timer.runToTrackEnd()
        }
        Choice {
            objectName: "sleepOff"
            text: "Aus"
            chosen: !button.timer.active
            onTriggered: button.timer.turnOff()
        }
    }
}
