import QtQuick 2.9
import WebUrl 1.0
import "Theme.js" as Theme

// The left column: the account's head picture and name, the message count,
// and the entries in their fixed order.
Rectangle {
    id: nav
    objectName: "navigationView"
    property int currentIndex: 0
    property string displayName: ""
    property string headPicture: ""
    property bool isStudentUser: true
    property int messageCount: 0
    readonly property var entries: [
        { "text": "课程表", "icon": "icons/schedule.svg" },
        { "text": "全部课程", "icon": "icons/lessons.svg" },
        { "text": "直播课", "icon": "icons/live.svg" },
        { "text": "小班课", "icon": "icons/mini.svg" },
        { "text": "提醒", "icon": "icons/remind.svg" },
        { "text": "SQ学商", "icon": "icons/sq.svg" },
        { "text": "课程规划", "icon": "icons/plan.svg" }
    ]
    signal entryClicked(int index)
    signal headClicked()

    width: Theme.navigationWidth
    color: "#2f2a27"

    Column {
        id: head
        objectName: "navigationHead"
        anchors.top: parent.top
        width: parent.width
        // The full line where the window is tall enough, a smaller one where the entries need the room.
        height: Math.min(Theme.navigationLineHeight, Math.max(56, nav.height - 12 - nav.entries.length * 40))
        topPadding: height >= 90 ? 12 : 4
        spacing: Theme.spacingSmall
        Item {
            width: Math.min(48, head.height - 8); height: width
            anchors.horizontalCenter: parent.horizontalCenter
            Image {
                id: fallbackHead
                anchors.fill: parent
                source: "icons/head.svg"
                sourceSize.width: 48; sourceSize.height: 48
                visible: headImage.status !== Image.Ready
            }
            Image {
                id: headImage
                objectName: "headImage"
                anchors.fill: parent
                source: WebUrl.orEmpty(nav.headPicture)
                fillMode: Image.PreserveAspectCrop
                visible: status === Image.Ready
                layer.enabled: false
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.color: Theme.surfaceColor
                border.width: 2
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: nav.headClicked() }
        }
        Text {
            objectName: "navigationName"
            textFormat: Text.PlainText
            visible: head.height >= 90
            width: parent.width - 12
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: nav.isStudentUser ? nav.displayName : nav.displayName + "家长"
            font.pixelSize: Theme.fontNormal
            color: "white"
        }
    }

    Column {
        id: list
        anchors.top: head.bottom
        anchors.topMargin: 6
        width: parent.width
        readonly property real lineHeight: Math.max(28, Math.min(64, (nav.height - head.height - 12) / nav.entries.length))
        Repeater {
            model: nav.entries
            delegate: Rectangle {
                objectName: "navEntry" + index
                width: list.width
                height: list.lineHeight
                color: nav.currentIndex === index ? Theme.mainColor : (hover.containsMouse ? "#3d3733" : "transparent")
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    spacing: Theme.spacingNormal
                    Image {
                        source: modelData.icon
                        sourceSize.width: Theme.iconSmall; sourceSize.height: Theme.iconSmall
                        anchors.verticalCenter: parent.verticalCenter
                        opacity: nav.currentIndex === index ? 1 : 0.75
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.text
                        font.pixelSize: Theme.fontNormal
                        color: nav.currentIndex === index ? "white" : "#d9d4d0"
                    }
                }
                Rectangle {
                    objectName: "messageCountBadge"
                    visible: index === 4 && nav.messageCount > 0
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    height: 18
                    width: Math.max(18, badgeText.implicitWidth + 10)
                    radius: 9
                    color: nav.currentIndex === index ? "white" : Theme.errorColor
                    Text {
                        id: badgeText
                        objectName: "messageCountText"
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: nav.messageCount > 99 ? "99+" : nav.messageCount
                        font.pixelSize: 11
                        color: nav.currentIndex === index ? Theme.mainColor : "white"
                    }
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: nav.entryClicked(index)
                }
            }
        }
    }
}
