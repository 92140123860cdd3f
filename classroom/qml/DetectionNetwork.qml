import QtQuick 2.7
import "Theme.js" as Theme

// Network pop-over: the quality of every server line (from the network
// monitor), the choice of line and the choice of audio/video channel.
PopoverFrame {
    id: detection
    objectName: "detectionNetwork"
    title: qsTr("网络检测")
    property var board: null
    property var monitor: null         // the NetworkPanel that measures the lines
    property string aisle: "1"         // the aisle in use; the window keeps it current
    signal aisleChosen(string value)

    readonly property var statusTexts: [qsTr("测速中"), "优", "良", "差"]
    readonly property var statusColors: ["#bbbbbb", Theme.okColor, Theme.warnColor, Theme.errorColor]

    // The board stores the choice; the window switches the media (once the
    // lesson's media runs) and keeps `aisle` current.
    function chooseAisle(value) {
        if (value === aisle)
            return
        if (board)
            board.setAisle(value)
        aisleChosen(value)
    }

    Column {
        spacing: 8 * detection.heightRates
        width: 260 * detection.heightRates

        Row {
            spacing: Theme.spacingNormal
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 10; height: 10; radius: 5
                color: detection.statusColors[detection.monitor ? detection.monitor.status : 0]
            }
            Text {
                textFormat: Text.PlainText
                text: qsTr("当前网络: ") + detection.statusTexts[detection.monitor ? detection.monitor.status : 0]
                color: Theme.textColor
                font.pixelSize: Theme.fontNormal * detection.heightRates
            }
        }
        Text {
            textFormat: Text.PlainText
            text: detection.monitor && detection.monitor.lines.length > 0 ? qsTr("选择线路") : qsTr("正在检测线路...")
            color: Theme.secondaryTextColor
            font.pixelSize: Theme.fontSmall * detection.heightRates
        }
        Column {
            width: parent.width
            spacing: 2
            Repeater {
                model: detection.monitor ? detection.monitor.lines : []
                Rectangle {
                    objectName: "networkLine" + index
                    readonly property var parts: String(modelData).split("=")
                    readonly property bool ticked: parts.length > 3 && parts[3] === parts[0]
                    width: parent.width
                    height: 28 * detection.heightRates
                    radius: Theme.radiusSmall
                    color: ticked ? Theme.accentLight : (lineMouse.containsMouse ? "#f2f4f6" : "transparent")
                    Text {
                        textFormat: Text.PlainText
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: (parent.ticked ? "✔ " : "") + String(parent.parts[1] || parent.parts[0]).replace(/[:：]\s*$/, "")
                        color: Theme.textColor
                        font.pixelSize: Theme.fontNormal * detection.heightRates
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.parts[2] || ""
                        color: parent.parts[2] === "差" ? Theme.errorColor : (parent.parts[2] === "良" ? Theme.warnColor : Theme.okColor)
                        font.pixelSize: Theme.fontNormal * detection.heightRates
                    }
                    MouseArea {
                        id: lineMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: if (detection.monitor && !parent.ticked) detection.monitor.selectLine(parent.parts[0])
                    }
                }
            }
        }
        Text {
            text: qsTr("音视频通道")
            color: Theme.secondaryTextColor
            font.pixelSize: Theme.fontSmall * detection.heightRates
        }
        Row {
            spacing: Theme.spacingNormal
            Repeater {
                model: [{ aisle: "1", label: qsTr("通道 A") }, { aisle: "2", label: qsTr("通道 B") }]
                Rectangle {
                    objectName: "aisle" + modelData.aisle
                    width: 96 * detection.heightRates
                    height: 30 * detection.heightRates
                    radius: Theme.radiusSmall
                    color: detection.aisle === modelData.aisle ? Theme.accentColor : "transparent"
                    border.color: detection.aisle === modelData.aisle ? Theme.accentColor : Theme.lineColor
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: modelData.label
                        color: detection.aisle === modelData.aisle ? "#ffffff" : Theme.textColor
                        font.pixelSize: Theme.fontNormal * detection.heightRates
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: detection.chooseAisle(modelData.aisle)
                    }
                }
            }
        }
    }
}
