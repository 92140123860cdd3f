import QtQuick 2.7
import QtQuick.Controls 2.2
import "Theme.js" as Theme

// A square tool button with an icon of ours, a tooltip and an "active" look.
Rectangle {
    id: button
    property string icon: ""
    property string tip: ""
    property bool active: false
    property real size: 40
    property color baseColor: "transparent"
    signal clicked()

    width: size
    height: size
    radius: Theme.radiusMedium
    color: active ? Theme.toolActiveColor : (mouse.containsMouse ? Theme.toolHoverColor : baseColor)
    opacity: enabled ? 1 : 0.4

    Image {
        anchors.centerIn: parent
        width: Math.round(button.size * 0.6)
        height: width
        sourceSize: Qt.size(width, height)
        source: button.icon !== "" ? "icons/" + button.icon + ".svg" : ""
        smooth: true
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    ToolTip.visible: tip !== "" && mouse.containsMouse
    ToolTip.delay: 500
    ToolTip.text: tip
}
