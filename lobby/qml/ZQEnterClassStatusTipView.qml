import QtQuick 2.9
import "Theme.js" as Theme

// The status tip of entering a lesson (for example: not started yet).
ZQDialogFrame {
    id: view
    objectName: "enterStatusTip"
    property alias text: label.text
    cardWidth: 340
    cardHeight: 170
    title: "进入教室"

    function show(text) { label.text = text; open() }

    Text {
        id: label
        objectName: "enterStatusText"
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.pageMargin
        anchors.topMargin: 56
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontNormal
        color: Theme.secondaryTextColor
    }
    ZQButton {
        text: "知道了"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        onClicked: view.close()
    }
}
