import QtQuick 2.7
import "Theme.js" as Theme

// The card every tool pop-over sits in: a title and its content below.
Rectangle {
    id: frame
    property string title: ""
    property real heightRates: 1
    default property alias content: body.data
    readonly property real padding: 12 * heightRates

    width: Math.max(body.childrenRect.width, titleText.implicitWidth) + 2 * padding
    height: titleText.height + body.childrenRect.height + 3 * padding
    radius: Theme.radiusLarge
    color: Theme.popoverColor
    border.color: Theme.lineColor
    visible: false

    // Clicks inside never reach the board below.
    MouseArea { anchors.fill: parent }

    Text {
        id: titleText
        textFormat: Text.PlainText
        x: frame.padding
        y: frame.padding
        text: frame.title
        color: Theme.textColor
        font.pixelSize: Theme.fontNormal * frame.heightRates
        font.bold: true
    }
    Item {
        id: body
        x: frame.padding
        y: titleText.y + titleText.height + frame.padding
        width: childrenRect.width
        height: childrenRect.height
    }
}
