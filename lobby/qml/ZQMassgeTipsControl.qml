import QtQuick 2.9
import "Theme.js" as Theme

// A short notice at the top of the window that fades out by itself.
Rectangle {
    id: tip
    objectName: "noticeTip"
    property alias text: label.text
    property int showMs: 2500

    function show(text) {
        label.text = text
        fade.stop()
        opacity = 1
        visible = true
        hideTimer.restart()
    }

    visible: false
    z: 120
    width: label.implicitWidth + 40
    height: 38
    radius: 19
    color: "#cc222222"

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: Theme.fontNormal
    }
    Timer { id: hideTimer; interval: tip.showMs; onTriggered: fade.start() }
    NumberAnimation {
        id: fade
        target: tip; property: "opacity"; to: 0; duration: 400
        onStopped: if (tip.opacity === 0) tip.visible = false
    }
}
