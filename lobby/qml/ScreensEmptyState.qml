import QtQuick 2.12
import "Theme.js" as Theme

// A picture and a line of text where a list has nothing to show, with an
// optional action (e.g. "重新加载").
Column {
    id: empty
    property alias icon: picture.source
    property alias text: label.text
    property string actionText: ""
    signal actionClicked()

    spacing: 14
    Image {
        id: picture
        anchors.horizontalCenter: parent.horizontalCenter
        width: 120
        height: 96
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        font.family: Theme.font(Qt.fontFamilies())
        font.pixelSize: Theme.fontNormal
        color: Theme.hintTextColor
    }
    ZQButton {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: empty.actionText !== ""
        secondary: true
        text: empty.actionText
        onClicked: empty.actionClicked()
    }
}
