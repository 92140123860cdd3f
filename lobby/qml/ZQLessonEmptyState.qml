import QtQuick 2.9
import "Theme.js" as Theme

// What an empty list shows instead of a blank area.
Column {
    property alias text: label.text
    spacing: 12
    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        source: "icons/empty.svg"
        sourceSize.width: 120
        sourceSize.height: 100
    }
    Text {
        id: label
        objectName: "emptyStateText"
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        font.pixelSize: Theme.fontNormal
        color: Theme.hintTextColor
    }
}
