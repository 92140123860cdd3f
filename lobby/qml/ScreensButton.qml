import QtQuick 2.12
import "Theme.js" as Theme

// The screens' push button: filled in the main colour, or outlined when plain.
Rectangle {
    id: button
    property alias text: label.text
    property bool plain: false
    property int fontSize: Theme.fontNormal
    signal clicked()

    implicitWidth: Math.max(88, label.implicitWidth + 32)
    implicitHeight: 34
    radius: height / 2
    opacity: enabled ? 1.0 : 0.45
    color: plain ? (mouse.containsMouse ? Theme.mainColorLight : Theme.surfaceColor)
                 : (mouse.pressed ? Theme.mainColorDark : Theme.mainColor)
    border.width: plain ? 1 : 0
    border.color: Theme.mainColor

    Text {
        id: label
        anchors.centerIn: parent
        font.family: Theme.font(Qt.fontFamilies())
        font.pixelSize: button.fontSize
        color: button.plain ? Theme.mainColor : "#ffffff"
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
