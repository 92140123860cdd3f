import QtQuick 2.9
import "Theme.js" as Theme

// The error and message box: one text and one button.
ZQDialogFrame {
    id: box
    objectName: "messageBox"
    property alias text: message.text
    property string buttonText: "确定"
    signal accepted()

    cardWidth: 380
    cardHeight: Math.max(180, message.implicitHeight + 130)
    title: "提示"

    function show(text, heading) {
        message.text = text
        box.title = heading || "提示"
        open()
    }

    Text {
        id: message
        objectName: "messageBoxText"
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.pageMargin
        anchors.topMargin: 54
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.fontNormal
        color: Theme.textColor
    }
    ZQButton {
        objectName: "messageBoxButton"
        text: box.buttonText
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        onClicked: { box.close(); box.accepted() }
    }
}
