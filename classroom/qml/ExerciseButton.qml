import QtQuick 2.12
import QtQuick.Controls 2.12
import "Theme.js" as Theme

// A small text button of the exercise, lesson-menu and export views, with an
// optional icon from icons/ and a tooltip.
Rectangle {
    id: root
    property alias text: label.text
    property string icon: ""
    property bool primary: false
    property string tip: ""
    signal clicked()

    implicitWidth: label.text === "" ? 40 : Math.max(row.implicitWidth + 24, 64)
    implicitHeight: 32
    radius: Theme.radiusSmall
    opacity: enabled ? 1 : 0.45
    color: primary ? (mouse.pressed ? Qt.darker(Theme.accentColor, 1.15) : Theme.accentColor)
                   : (mouse.pressed ? Theme.lineColor : mouse.containsMouse ? Theme.accentLight : Theme.popoverColor)
    border.color: primary ? Theme.accentColor : (mouse.containsMouse ? Theme.accentColor : Theme.lineColor)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingTight
        Image {
            visible: root.icon !== ""
            source: root.icon !== "" ? "icons/" + root.icon : ""
            width: 16
            height: 16
            sourceSize: Qt.size(32, 32)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            textFormat: Text.PlainText
            visible: text !== ""
            color: root.primary ? "white" : Theme.textColor
            font.pixelSize: Theme.fontNormal
            font.family: Theme.font(Qt.fontFamilies())
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    ToolTip.visible: root.tip !== "" && mouse.containsMouse
    ToolTip.delay: 500
    ToolTip.text: root.tip
}
