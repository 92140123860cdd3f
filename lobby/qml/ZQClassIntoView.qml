import QtQuick 2.9
import "Theme.js" as Theme

// The entering tip: "正在进入教室..." while the live classroom is prepared.
ZQDialogFrame {
    id: view
    objectName: "classIntoView"
    property alias text: label.text
    cardWidth: 300
    cardHeight: 150
    color: "#40000000"

    ZQSpinner {
        id: spin
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 30
        running: view.visible
    }
    Text {
        id: label
        objectName: "classIntoText"
        textFormat: Text.PlainText
        anchors.top: spin.bottom
        anchors.topMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        font.pixelSize: Theme.fontLarge
        color: Theme.textColor
    }
}
