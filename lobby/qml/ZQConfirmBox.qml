import QtQuick 2.9
import "Theme.js" as Theme

// A question with a confirming and a cancelling button.
ZQDialogFrame {
    id: box
    property alias text: label.text
    property string confirmText: "确定"
    property string cancelText: "取消"
    signal confirmed()

    cardWidth: 360
    cardHeight: 180

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.pageMargin
        anchors.topMargin: 54
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontNormal
        color: Theme.textColor
    }
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20
        ZQButton { objectName: "confirmCancel"; text: box.cancelText; secondary: true; onClicked: box.close() }
        ZQButton { objectName: "confirmOk"; text: box.confirmText; onClicked: { box.close(); box.confirmed() } }
    }
}
