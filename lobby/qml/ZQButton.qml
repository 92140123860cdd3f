import QtQuick 2.9
import "Theme.js" as Theme

// The lobby's button: filled in the main colour, or outlined when secondary.
Rectangle {
    id: button
    property alias text: label.text
    property bool secondary: false
    property alias fontSize: label.font.pixelSize
    signal clicked()

    implicitWidth: Math.max(88, label.implicitWidth + 28)
    implicitHeight: 34
    radius: height / 2
    opacity: enabled ? 1 : 0.45
    color: secondary ? (mouse.pressed ? Theme.mainColorLight : Theme.surfaceColor)
                     : (mouse.pressed ? Theme.mainColorDark : Theme.mainColor)
    border.color: Theme.mainColor
    border.width: secondary ? 1 : 0

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        color: button.secondary ? Theme.mainColor : "white"
        font.pixelSize: Theme.fontNormal
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
