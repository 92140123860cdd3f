import QtQuick 2.9
import "Theme.js" as Theme

// A modal card over the window: dims what is behind it and swallows its
// clicks. Dialogs put their content into the card.
Rectangle {
    id: frame
    default property alias content: card.data
    property alias card: card
    property int cardWidth: 360
    property int cardHeight: 200
    property string title: ""

    anchors.fill: parent
    color: "#80000000"
    visible: false
    z: 100

    function open() { visible = true }
    function close() { visible = false }

    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: wheel.accepted = true }

    Rectangle {
        id: card
        width: Math.min(frame.cardWidth, frame.width - 20)
        height: Math.min(frame.cardHeight, frame.height - 20)
        anchors.centerIn: parent
        radius: Theme.radiusMedium
        color: Theme.surfaceColor

        Text {
            textFormat: Text.PlainText
            visible: frame.title.length > 0
            text: frame.title
            anchors.top: parent.top
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: Theme.fontLarge
            font.bold: true
            color: Theme.textColor
        }
    }
}
