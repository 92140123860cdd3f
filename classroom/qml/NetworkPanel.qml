import QtQuick 2.7
import QtQuick.Controls 2.2
import HandlPingInfor 1.0

// The network check of the window: the quality of the line in use (good,
// fair, poor) and, on a click, the list of server lines with their quality,
// where the student moves to another line. The measurements run from the
// moment the window is loaded.
Item {
    id: root
    // The whiteboard item: it sends the reports over the link and changes
    // the line.
    property var board: null
    property real heightRates: 1
    property int status: 0            // "1" good, "2" fair, "3" poor; 0 before the first result
    property var lines: []            // "address=name=quality=marker"
    property bool listVisible: false
    // false: the button only announces a click and another view shows the lines.
    property bool ownList: true
    property color textColor: "#222222"
    signal opened()
    // The student picked another line; sent before the board moves to it.
    signal lineChanging()

    // Moves the link to the line of this address.
    function selectLine(address) { pingInfor.setSelectItemIp(address) }

    width: networkButton.width
    height: networkButton.height

    readonly property var statusColors: ["#bbbbbb", "#2fb44a", "#f5a623", "#e0312f"]
    readonly property var statusTexts: [qsTr("测速中"), "优", "良", "差"]

    HandlPingInfor {
        id: pingInfor
        onSigSendCurrentNetwork: function(status) { root.status = parseInt(status) }
        onSigSendAddressLostDelayStatues: function(list) {
            // A plain array: the list arrives as a wrapped sequence.
            var items = []
            for (var i = 0; i < list.length; ++i)
                items.push(String(list[i]))
            root.lines = items
        }
        onSigSendIpLostDelay: function(strList) {
            if (root.board)
                root.board.setSigSendIpLostDelay(strList)
        }
        onSigChangeOldIpToNew: {
            root.listVisible = false
            root.lineChanging()
            if (root.board)
                root.board.setChangeOldIpToNew()
        }
        Component.onCompleted: startMonitoring()
    }

    Button {
        id: networkButton
        objectName: "networkButton"
        text: qsTr("网络") + " " + root.statusTexts[root.status]
        width: 96 * root.heightRates
        flat: !root.ownList
        leftPadding: 22
        palette.buttonText: root.textColor
        palette.windowText: root.textColor
        onClicked: {
            if (root.ownList)
                root.listVisible = !root.listVisible
            else
                root.opened()
        }
        Rectangle {
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: root.statusColors[root.status]
        }
    }

    Rectangle {
        id: lineList
        objectName: "networkLineList"
        visible: root.listVisible && root.ownList
        anchors.left: networkButton.left
        anchors.bottom: networkButton.top
        anchors.bottomMargin: 6
        width: 260 * root.heightRates
        height: lineColumn.height + 16
        color: "#ffffff"
        border.color: "#d0d4d8"
        radius: 4

        Column {
            id: lineColumn
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 4
            Text {
                textFormat: Text.PlainText
                text: root.lines.length > 0 ? qsTr("网络优化: 选择线路") : qsTr("正在检测线路...")
                font.pixelSize: 14 * root.heightRates
                color: "#555"
            }
            Repeater {
                model: root.lines
                Rectangle {
                    readonly property var parts: modelData.split("=")
                    readonly property bool ticked: parts.length > 3 && parts[3] === parts[0]
                    width: lineColumn.width
                    height: 28 * root.heightRates
                    color: lineArea.containsMouse ? "#eef3f8" : "transparent"
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: (ticked ? "✔ " : "    ") + parent.parts[1] + " " + parent.parts[2]
                        font.pixelSize: 14 * root.heightRates
                        color: parent.parts[2] === "差" ? "#e0312f" : "#222"
                    }
                    MouseArea {
                        id: lineArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: pingInfor.setSelectItemIp(parent.parts[0])
                    }
                }
            }
        }
    }
}
